#pragma once
// Inside the content facility, not for use beyond platform/content: the content state of the
// running engine (folder, caches, limits) and the builders of one file's objects.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/content/content.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/folders.h"
#include "platform/runtime/result.h"
#include "platform/scene/object.h"

namespace engine {

class GameObject;
class Scene;
class Transform;

namespace content_internal {

using json = nlohmann::json;

// Deeper nesting of objects or values is refused: the builders recurse.
inline constexpr int kMaxDepth = 128;

class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ContentState {
  std::filesystem::path root = Folders::DefaultContentDir();
  std::unordered_map<std::string, Ref<GameObject>> prefabs;
  std::unordered_map<std::string, AssetLoader> loaders;
  std::unordered_map<std::string, std::shared_ptr<void>> assets;
  std::vector<std::string> loadingPrefabs;                     // cycle guard
  std::unordered_map<std::string, std::size_t> prefabObjects;  // objects in each template
  std::size_t templateObjects = 0;                             // in all cached templates
  ContentLimits limits;
};

ContentState& State();

/// Builds the objects of one file as loose objects: each entry (a plain object or a template
/// copy) with its components first, then every field value, so references may point forward. A
/// fault throws ContentError naming the file, the object path and the field; the destructor
/// then destroys whatever the load had made, unless it was committed.
class FileLoader {
 public:
  explicit FileLoader(std::string label) : label_(std::move(label)) {}
  ~FileLoader();
  json Parse(std::string_view text);
  GameObject* BuildObject(const json& entry, Transform* parent, const std::string& parentPath,
                          int depth);
  void FillFields();
  void Commit() { committed_ = true; }
  std::vector<Ref<GameObject>>& roots() { return roots_; }
  void Spend(std::size_t n, const std::string& path, const std::string& templateName);
  [[noreturn]] void Fail(const std::string& path, const std::string& field,
                         const std::string& what) const;

 private:
  // Objects (content_loader.cpp).
  static std::string EntryName(const json& entry);
  GameObject* CopyTemplate(const json& entry, const std::string& parentPath);
  GameObject* MakePlain(const json& entry, const std::string& parentPath);
  void CheckObjectKeys(const json& entry, const std::string& path) const;
  void RegisterId(const json& id, GameObject& go, const std::string& path);
  static int LayerOf(const json& l);
  void ReadObjectFlags(const json& entry, GameObject& go, const std::string& path) const;
  void ReadComponents(const json& entry, GameObject& go, const std::string& path);
  void ReadOverrides(const json& entry, GameObject& go, const std::string& path);
  void ReadChildren(const json& entry, GameObject& go, const std::string& path, int depth);
  void ReadTransform(const json& t, GameObject& go, const std::string& path);
  void AddComponentEntry(const json& c, GameObject& go, const std::string& path);

  // References, events and field values (content_values.cpp).
  Object* ResolveRef(const json& v, const ValueType& type, const std::string& path,
                     const std::string& field);
  void DecodeEvent(const json& v, EventBase& ev, const std::string& path, const std::string& field);
  PersistentCall ReadCall(const json& c, std::size_t index, const std::string& path,
                          const std::string& field);
  ArgValue CallArgument(const json& a, const MethodInfo& m, const std::string& path,
                        const std::string& field);
  int IntArgument(const json& a, const std::string& path, const std::string& field);
  void Decode(const json& v, const ValueType& type, void* dst, const std::string& path,
              const std::string& field, int depth);
  std::int64_t ReadInt(const json& v, const ValueType& type, const std::string& path,
                       const std::string& field) const;
  std::int64_t ReadEnum(const json& v, const ValueType& type, const std::string& path,
                        const std::string& field) const;
  void DecodeVector(const json& v, ValueKind kind, void* dst, const std::string& path,
                    const std::string& field) const;
  void DecodeList(const json& v, const ValueType& type, void* dst, const std::string& path,
                  const std::string& field, int depth);
  void DecodeRecord(const json& v, const ValueType& type, void* dst, const std::string& path,
                    const std::string& field, int depth);
  void DecodeAsset(const json& v, const ValueType& type, void* dst, const std::string& path,
                   const std::string& field) const;
  Color ReadColor(const json& v, const std::string& path, const std::string& field);
  LayerMask ReadMask(const json& v, const std::string& path, const std::string& field);

  struct Pending {
    Ref<Component> component;
    const TypeInfo* type;
    const json* fields;
    std::string path;
  };
  std::string label_;
  std::unordered_map<std::string, Ref<GameObject>> ids_;
  std::vector<Ref<GameObject>> roots_;
  std::size_t objects_ = 0;
  std::vector<Pending> pending_;
  bool committed_ = false;
};

/// Builds the objects of scene text into `into`; a refused file leaves nothing behind.
Result<void> BuildSceneFromText(std::string_view text, const std::string& label, Scene& into);
/// Builds a template (an inactive object outside every scene) from prefab text.
Result<GameObject*> BuildTemplateFromText(std::string_view text, const std::string& label);

}  // namespace content_internal
}  // namespace engine
