// The content facility's entry points: mounting a folder, scenes and templates by name (cached
// per engine, bounded in size and nesting) and assets by prefix. Files are built by the loader
// in content_loader.cpp.

#include "platform/content/content.h"

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/content/asset_file.h"
#include "platform/content/content_loader.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/log.h"

namespace engine {

using content_internal::BuildSceneFromText;
using content_internal::BuildTemplateFromText;
using content_internal::ContentError;
using content_internal::ContentState;
using content_internal::State;

namespace content_internal {

// Built on the first call and shared from then on; callers change it in place.
ContentState& State() {
  static ContentState s;
  return s;
}

}  // namespace content_internal

namespace {

using json = nlohmann::json;

// Content files are outside input: cap what a single file may make us do.
constexpr std::size_t kMaxFileBytes = 64u << 20;

// Names from content and callers become file paths: keep them inside the content folder.
bool IsSafeContentName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos ||
      name.find('\\') != std::string_view::npos) {
    return false;
  }
  std::size_t start = 0;
  // Checks each part between slashes. The bound is <= so that a trailing slash yields one last
  // empty part: "ui/" has size 3, the first pass sets start to 3, and the second finds an empty
  // part and refuses. For "ui/menu" start ends at 8, past size 7, and the name passes.
  while (start <= name.size()) {
    const std::size_t slash = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = slash + 1;
  }
  return true;
}

// Counts the root and its descendants, so a lone object gives 1. The explicit stack keeps deep
// hierarchies off the call stack.
std::size_t CountObjects(const GameObject& root) {
  std::size_t n = 0;
  std::vector<const Transform*> stack{root.transform()};
  while (!stack.empty()) {
    const Transform* t = stack.back();
    stack.pop_back();
    ++n;
    for (int i = 0; i < t->childCount(); ++i) stack.push_back(t->GetChild(i));
  }
  return n;
}

}  // namespace

// The root and the scene loader are installed before build.json is read and stay installed when
// this returns false. The build list is replaced only after each scene name proved to be a string,
// so a malformed file leaves the earlier list as it was.
bool Content::Mount(const std::filesystem::path& root) {
  State().root = root;
  SceneManager::SetContentLoader(
      [](const std::string& name, Scene& into) { return Content::LoadScene(name, into); });
  const auto file = root / "build.json";
  const auto text = ReadTextFile(file, kMaxFileBytes);
  if (!text) {
    Log::Error("{}: {}", file.string(), text.error().message);
    return false;
  }
  try {
    const json doc = json::parse(text.value());
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
      throw ContentError("expected {\"scenes\": [names]}");
    }
    std::vector<std::string> scenes;
    for (const json& s : doc["scenes"]) {
      if (!s.is_string()) throw ContentError("scene names are strings");
      scenes.push_back(s.get<std::string>());
    }
    SceneManager::SetBuildList(std::move(scenes));
  } catch (const std::exception& ex) {
    Log::Error("{}: {}", file.string(), ex.what());
    return false;
  }
  return true;
}

const std::filesystem::path& Content::root() { return State().root; }

bool Content::LoadScene(const std::string& name, Scene& into) {
  if (!IsSafeContentName(name)) {
    Log::Error("Scene name \"{}\" is not a plain content name", name);
    return false;
  }
  const auto file = State().root / "scenes" / (name + ".scene.json");
  const auto text = ReadTextFile(file, kMaxFileBytes);
  const Result<void> built =
      text ? BuildSceneFromText(text.value(), file.string(), into) : Result<void>(text.error());
  if (!built) {
    const std::string& error = built.error().message;
    // Build errors already start with the label, which is the file path; read errors may not, so
    // the path is added where it is absent.
    Log::Error("{}", error.rfind(file.string(), 0) == 0 ? error : file.string() + ": " + error);
    return false;
  }
  return true;
}

Result<void> Content::LoadSceneText(std::string_view text, std::string_view label, Scene& into) {
  return BuildSceneFromText(text, std::string(label), into);
}

Result<GameObject*> Content::LoadPrefabText(std::string_view text, std::string_view label) {
  return BuildTemplateFromText(text, std::string(label));
}

// Building a template that contains others re-enters this method through CopyTemplate, so
// loadingPrefabs holds the chain of templates open at this moment. A failed load is not cached,
// and the next request reads the file again.
GameObject* Content::GetPrefab(std::string_view nameView) {
  ContentState& s = State();
  const std::string name(nameView);
  // A cached Ref whose object was destroyed tests false and falls through to a reload.
  if (auto it = s.prefabs.find(name); it != s.prefabs.end() && it->second) return it->second.Get();
  if (std::find(s.loadingPrefabs.begin(), s.loadingPrefabs.end(), name) != s.loadingPrefabs.end()) {
    Log::Error("Template \"{}\" contains itself", name);
    return nullptr;
  }
  if (!IsSafeContentName(name)) {
    Log::Error("Template name \"{}\" is not a plain content name", name);
    return nullptr;
  }
  const auto file = s.root / "prefabs" / (name + ".prefab.json");
  const auto text = ReadTextFile(file, kMaxFileBytes);
  if (!text) {
    Log::Error("{}: {}", file.string(), text.error().message);
    return nullptr;
  }
  // The chain does not hold this name yet: at the default limit of 16, sixteen open templates
  // refuse a seventeenth.
  if (s.loadingPrefabs.size() >= s.limits.templateDepth) {
    std::string chain;
    for (const std::string& t : s.loadingPrefabs) chain += t + " > ";
    Log::Error("{}: template \"{}\" is nested more than {} templates deep ({}{})", file.string(),
               name, s.limits.templateDepth, chain, name);
    return nullptr;
  }
  s.loadingPrefabs.push_back(name);
  const auto built = LoadPrefabText(text.value(), file.string());
  // Popped before the result is examined, so a template that failed is not later mistaken for one
  // that contains itself.
  s.loadingPrefabs.pop_back();
  if (!built) {
    Log::Error("{}", built.error().message);
    return nullptr;
  }
  GameObject* root = built.value();
  s.prefabs[name] = Ref<GameObject>(root);
  const std::size_t objects = CountObjects(*root);
  std::size_t& counted = s.prefabObjects[name];
  // On a first load counted is 0 from operator[] and the total simply grows. If a template of 5
  // objects in a total of 12 reloads with 7, the total becomes 12 - 5 + 7 = 14.
  s.templateObjects = s.templateObjects - counted + objects;  // a destroyed template reloads
  counted = objects;
  return root;
}

void Content::RegisterAssetLoader(const std::string& prefix, AssetLoader loader) {
  State().loaders[prefix] = std::move(loader);
}

Result<std::shared_ptr<void>> Content::LoadAsset(const std::string& prefix,
                                                 const std::string& name) {
  ContentState& s = State();
  auto loader = s.loaders.find(prefix);
  if (loader != s.loaders.end()) return LoadAsset(prefix, name, loader->second);
  return Error{"no loader for \"" + prefix + ":\" assets"};
}

// The cache key is prefix and name alone, so a cached asset is returned whichever loader is
// passed.
Result<std::shared_ptr<void>> Content::LoadAsset(const std::string& prefix, const std::string& name,
                                                 const AssetLoader& loader) {
  ContentState& s = State();
  const std::string key = prefix + ":" + name;
  if (auto it = s.assets.find(key); it != s.assets.end()) return it->second;
  auto asset = loader(name);
  // Errors are not stored, so a failed asset is tried again on the next request. The slot is
  // looked up after the call because the loader may itself load assets into this map.
  if (asset) s.assets[key] = asset.value();
  return asset;
}

const ContentLimits& Content::limits() { return State().limits; }
void Content::SetLimits(const ContentLimits& limits) { State().limits = limits; }

// The counts go together with the templates: a total left behind would count reloaded templates
// twice against the limit. Root, loaders and limits survive.
void Content::ClearCache() {
  State().prefabs.clear();
  State().prefabObjects.clear();
  State().templateObjects = 0;
  State().assets.clear();
}

}  // namespace engine
