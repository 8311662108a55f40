#include "platform/content/content.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/content/asset_file.h"
#include "platform/content/instantiate.h"
#include "platform/content/json_reader.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/folders.h"
#include "platform/runtime/log.h"

namespace engine {
namespace {

using json = nlohmann::json;

// Content files are outside input: cap what a single file may make us do.
constexpr std::size_t kMaxFileBytes = 64u << 20;
constexpr int kMaxDepth = 128;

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

ContentState& State() {
  static ContentState s;
  return s;
}

// Names from content and callers become file paths: keep them inside the content folder.
bool IsSafeContentName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos ||
      name.find('\\') != std::string_view::npos) {
    return false;
  }
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t slash = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = slash + 1;
  }
  return true;
}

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

// ---------------------------------------------------------------------------------------------
// The loader of one file
// ---------------------------------------------------------------------------------------------

class FileLoader {
 public:
  explicit FileLoader(std::string label) : label_(std::move(label)) {}

  ~FileLoader() {
    // A failed load leaves nothing behind.
    if (!committed_) {
      for (auto& r : roots_)
        if (r) DestroyImmediate(r.Get());
    }
  }

  json Parse(std::string_view text) {
    try {
      return json_reader::ParseJson(text);
    } catch (const json_reader::JsonError& e) {
      throw ContentError(label_ + ": " + e.what());
    }
  }

  GameObject* BuildObject(const json& entry, Transform* parent, const std::string& parentPath,
                          int depth) {
    if (depth > kMaxDepth) Fail(parentPath, "", "objects are nested too deeply");
    if (!entry.is_object()) Fail(parentPath, "", "an object entry must be a JSON object");
    GameObject* go =
        entry.contains("prefab") ? CopyTemplate(entry, parentPath) : MakePlain(entry, parentPath);
    // Owned from here on: a later fault destroys it with the rest of the load.
    if (parent) {
      go->transform()->SetParent(parent, false);
    } else {
      roots_.emplace_back(go);
    }
    const std::string path = parentPath.empty() ? go->name : parentPath + "/" + go->name;
    CheckObjectKeys(entry, path);
    if (entry.contains("id")) RegisterId(entry["id"], *go, path);
    ReadObjectFlags(entry, *go, path);
    if (entry.contains("transform")) ReadTransform(entry["transform"], *go, path);
    ReadComponents(entry, *go, path);
    ReadOverrides(entry, *go, path);
    ReadChildren(entry, *go, path, depth);
    return go;
  }

  void FillFields() {
    for (auto& p : pending_) {
      Component* c = p.component.Get();
      if (!c) continue;
      if (!p.fields->is_object()) Fail(p.path, p.type->name, "fields must be a JSON object");
      for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
        const FieldInfo* f = p.type->FindField(it.key());
        const std::string where = p.type->name + "." + it.key();
        if (!f) Fail(p.path, where, "unknown field");
        void* self = nullptr;
        for (const TypeInfo* t = p.type; t && !self; t = t->Base()) {
          for (const auto& candidate : t->fields) {
            if (&candidate == f) self = t->cast(c);
          }
        }
        if (!self) Fail(p.path, where, "field cannot be set on this component");
        Decode(it.value(), *f->type, f->access(self), p.path, where, 0);
      }
    }
  }

  void Commit() { committed_ = true; }
  std::vector<Ref<GameObject>>& roots() { return roots_; }

  /// Counts `n` more objects against the limits before they are made.
  void Spend(std::size_t n, const std::string& path, const std::string& templateName) {
    objects_ += n;
    const ContentState& s = State();
    const std::string what =
        templateName.empty() ? "objects" : "objects with template \"" + templateName + "\"";
    if (objects_ > s.limits.objectsPerFile) {
      Fail(path, templateName.empty() ? "" : "prefab",
           "makes more than " + std::to_string(s.limits.objectsPerFile) + " " + what);
    }
    if (!s.loadingPrefabs.empty() && s.templateObjects + objects_ > s.limits.templateObjects) {
      Fail(path, templateName.empty() ? "" : "prefab",
           "templates would hold more than " + std::to_string(s.limits.templateObjects) + " " +
               what);
    }
  }

  [[noreturn]] void Fail(const std::string& path, const std::string& field,
                         const std::string& what) const {
    std::string msg = label_ + ": " + (path.empty() ? std::string("(root)") : path);
    if (!field.empty()) msg += ": " + field;
    throw ContentError(msg + ": " + what);
  }

 private:
  struct Pending {
    Ref<Component> component;
    const TypeInfo* type;
    const json* fields;
    std::string path;
  };

  // A template copy keeps the template's name unless the entry gives one.
  static std::string EntryName(const json& entry) {
    if (entry.contains("name") && entry["name"].is_string())
      return entry["name"].get<std::string>();
    return entry.contains("prefab") ? "" : "GameObject";
  }

  GameObject* CopyTemplate(const json& entry, const std::string& parentPath) {
    const json& p = entry["prefab"];
    if (!p.is_string()) Fail(parentPath, "prefab", "expected a template name");
    const std::string templateName = p.get<std::string>();
    GameObject* tpl = Content::GetPrefab(templateName);
    if (!tpl) Fail(parentPath, "prefab", "unknown template \"" + templateName + "\"");
    Spend(State().prefabObjects[templateName], parentPath, templateName);
    GameObject* go = detail::CloneLoose(*tpl);
    if (std::string name = EntryName(entry); !name.empty()) go->name = std::move(name);
    return go;
  }

  GameObject* MakePlain(const json& entry, const std::string& parentPath) {
    Spend(1, parentPath, "");
    return Engine::Current().CreateLooseObject(EntryName(entry));
  }

  void CheckObjectKeys(const json& entry, const std::string& path) const {
    if (auto key =
            json_reader::UnknownKey(entry, {"id", "name", "tag", "layer", "active", "transform",
                                            "components", "children", "prefab", "overrides"})) {
      Fail(path, *key, "unknown key");
    }
  }

  void RegisterId(const json& id, GameObject& go, const std::string& path) {
    if (!id.is_string() && !id.is_number_integer()) Fail(path, "id", "expected a string");
    const std::string key =
        id.is_string() ? id.get<std::string>() : std::to_string(id.get<long long>());
    if (!ids_.emplace(key, Ref<GameObject>(&go)).second) {
      Fail(path, "id", "duplicate id \"" + key + "\"");
    }
  }

  // A layer number 0..31 or name; -1 for anything else.
  static int LayerOf(const json& l) {
    std::int64_t layer = -1;  // wide, so 2^32 + 3 is not taken for layer 3
    if (l.is_number_integer()) layer = l.get<std::int64_t>();
    if (l.is_string()) layer = LayerMask::NameToLayer(l.get<std::string>());
    return layer < 0 || layer > 31 ? -1 : static_cast<int>(layer);
  }

  // tag, layer and active.
  void ReadObjectFlags(const json& entry, GameObject& go, const std::string& path) const {
    if (entry.contains("tag")) {
      if (!entry["tag"].is_string()) Fail(path, "tag", "expected a string");
      go.tag = entry["tag"].get<std::string>();
    }
    if (entry.contains("layer")) {
      const int layer = LayerOf(entry["layer"]);
      if (layer < 0) Fail(path, "layer", "expected a layer number 0..31 or name");
      go.layer = layer;
    }
    if (entry.contains("active")) {
      if (!entry["active"].is_boolean()) Fail(path, "active", "expected a bool");
      go.SetActive(entry["active"].get<bool>());  // loose: no hooks run yet
    }
  }

  void ReadComponents(const json& entry, GameObject& go, const std::string& path) {
    if (!entry.contains("components")) return;
    const json& comps = entry["components"];
    if (!comps.is_array()) Fail(path, "components", "expected a list");
    for (const json& c : comps) AddComponentEntry(c, go, path);
  }

  // Fields for the template's own components: filled once every object of the file exists.
  void ReadOverrides(const json& entry, GameObject& go, const std::string& path) {
    if (!entry.contains("overrides")) return;
    const json& ov = entry["overrides"];
    if (!ov.is_object()) Fail(path, "overrides", "expected an object of Type: {fields}");
    for (auto it = ov.begin(); it != ov.end(); ++it) {
      const TypeInfo* type = FindType(it.key());
      if (!type) Fail(path, "overrides", "unknown type \"" + it.key() + "\"");
      Component* c = go.GetComponent(*type);
      if (!c) Fail(path, "overrides", "the template has no " + it.key());
      pending_.push_back({Ref<Component>(c), type, &it.value(), path});
    }
  }

  void ReadChildren(const json& entry, GameObject& go, const std::string& path, int depth) {
    if (!entry.contains("children")) return;
    const json& kids = entry["children"];
    if (!kids.is_array()) Fail(path, "children", "expected a list");
    for (const json& k : kids) BuildObject(k, go.transform(), path, depth + 1);
  }

  void ReadTransform(const json& t, GameObject& go, const std::string& path) {
    if (!t.is_object()) Fail(path, "transform", "expected an object");
    float v[3];
    for (auto it = t.begin(); it != t.end(); ++it) {
      if (!json_reader::ReadVector(it.value(), 3, v))
        Fail(path, "transform." + it.key(), "expected [x, y, z]");
      if (it.key() == "position") {
        go.transform()->SetLocalPosition({v[0], v[1], v[2]});
      } else if (it.key() == "rotation") {
        go.transform()->SetLocalRotation(math::Euler({v[0], v[1], v[2]}));
      } else if (it.key() == "scale") {
        go.transform()->SetLocalScale({v[0], v[1], v[2]});
      } else {
        Fail(path, "transform." + it.key(), "unknown key");
      }
    }
  }

  void AddComponentEntry(const json& c, GameObject& go, const std::string& path) {
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
      Fail(path, "components", "each component needs a \"type\"");
    }
    const std::string typeName = c["type"].get<std::string>();
    if (auto key = json_reader::UnknownKey(c, {"type", "enabled", "fields"})) {
      Fail(path, typeName + "." + *key, "unknown key");
    }
    const TypeInfo* type = FindType(typeName);
    if (!type) Fail(path, typeName, "unknown component type");
    if (!type->isComponent || !type->create) Fail(path, typeName, "not a component type");
    Component* comp = type->create(go);
    if (!comp) Fail(path, typeName, "cannot be added");
    if (c.contains("enabled")) {
      if (!c["enabled"].is_boolean()) Fail(path, typeName + ".enabled", "expected a bool");
      auto* b = dynamic_cast<Behaviour*>(comp);
      if (!b) Fail(path, typeName + ".enabled", "this component has no enabled flag");
      b->SetEnabled(c["enabled"].get<bool>());
    }
    if (c.contains("fields")) pending_.push_back({Ref<Component>(comp), type, &c["fields"], path});
  }

  Object* ResolveRef(const json& v, const ValueType& type, const std::string& path,
                     const std::string& field) {
    if (!v.is_string()) Fail(path, field, "expected a reference string or null");
    const std::string s = v.get<std::string>();
    Object* found = nullptr;
    if (s.rfind("prefab:", 0) == 0) {
      GameObject* tpl = Content::GetPrefab(s.substr(7));
      if (!tpl) Fail(path, field, "unknown template \"" + s.substr(7) + "\"");
      found = tpl;
    } else if (!s.empty() && s[0] == '#') {
      const auto colon = s.find(':');
      const std::string id =
          s.substr(1, colon == std::string::npos ? std::string::npos : colon - 1);
      auto it = ids_.find(id);
      if (it == ids_.end() || !it->second) Fail(path, field, "dangling reference \"" + s + "\"");
      found = it->second.Get();
      if (colon != std::string::npos) {
        const std::string typeName = s.substr(colon + 1);
        const TypeInfo* t = FindType(typeName);
        if (!t) Fail(path, field, "unknown type in reference \"" + s + "\"");
        found = it->second->GetComponent(*t);
        if (!found) Fail(path, field, "object \"#" + id + "\" has no " + typeName);
      }
    } else {
      Fail(path, field,
           "a reference is \"#id\", \"#id:Type\" or \"prefab:Name\", not \"" + s + "\"");
    }
    // An object where a component is wanted: take its component of that type.
    if (type.accepts && !type.accepts(found)) {
      if (auto* go = dynamic_cast<GameObject*>(found); go && type.target && type.target()) {
        found = go->GetComponent(*type.target());
      } else if (auto* comp = dynamic_cast<Component*>(found); comp && type.targetIsGameObject) {
        found = comp->gameObject();
      } else {
        found = nullptr;
      }
      if (!found || !type.accepts(found))
        Fail(path, field, "reference \"" + s + "\" has the wrong type");
    }
    return found;
  }

  void DecodeEvent(const json& v, EventBase& ev, const std::string& path,
                   const std::string& field) {
    if (!v.is_array()) Fail(path, field, "expected a list of calls");
    ev.persistentCalls().clear();
    for (std::size_t i = 0; i < v.size(); ++i) {
      const json& c = v[i];
      if (!c.is_object() || !c.contains("target") || !c.contains("method") ||
          !c["method"].is_string()) {
        Fail(path, field, "each call needs \"target\" and \"method\"");
      }
      if (auto key = json_reader::UnknownKey(c, {"target", "method", "arg"})) {
        Fail(path, field + "[" + std::to_string(i) + "]." + *key, "unknown key");
      }
      static const ValueType kAnyRef = [] {
        ValueType t;
        t.kind = ValueKind::ObjectRef;
        t.accepts = [](const Object*) { return true; };
        return t;
      }();
      Object* target = ResolveRef(c["target"], kAnyRef, path, field);
      const TypeInfo* tt = nullptr;
      if (auto* comp = dynamic_cast<Component*>(target)) tt = comp->GetTypeInfo();
      if (dynamic_cast<GameObject*>(target)) tt = TypeInfoOf<GameObject>();
      const std::string method = c["method"].get<std::string>();
      const MethodInfo* m = tt ? tt->FindMethod(method) : nullptr;
      // "#id" names the object; a method it lacks is looked up on its components.
      if (auto* go = dynamic_cast<GameObject*>(target); go && !m) {
        for (Component* comp : go->components()) {
          const TypeInfo* ct = comp->GetTypeInfo();
          if (ct && (m = ct->FindMethod(method))) {
            target = comp;
            break;
          }
        }
      }
      if (!m) Fail(path, field, "no method \"" + method + "\" on the target");
      PersistentCall call;
      call.target = RefBase(target);
      call.methodName = method;
      call.method = m;
      call.invoke = [](const PersistentCall& pc, const ArgValue& dynamicArg) {
        Object* o = pc.target.GetObject();
        if (!o) return;
        const auto* mi = static_cast<const MethodInfo*>(pc.method);
        mi->call(*o,
                 std::holds_alternative<std::monostate>(pc.argument) ? dynamicArg : pc.argument);
      };
      if (c.contains("arg")) {
        const json& a = c["arg"];
        if (a.is_boolean())
          call.argument = a.get<bool>();
        else if (a.is_number_integer())
          call.argument = IntArgument(a, path, field);
        else if (a.is_number())
          call.argument = a.get<float>();
        else if (a.is_string() && m->arg == ArgKind::Object)
          call.argument = RefBase(ResolveRef(a, kAnyRef, path, field));
        else if (a.is_string())
          call.argument = a.get<std::string>();
        else
          Fail(path, field, "a call argument is a bool, number, string or reference");
        if (m->arg == ArgKind::None)
          Fail(path, field, "method \"" + method + "\" takes no argument");
      }
      ev.persistentCalls().push_back(std::move(call));
    }
  }

  int IntArgument(const json& a, const std::string& path, const std::string& field) {
    const bool fits = !(a.is_number_unsigned() && a.get<std::uint64_t>() > INT32_MAX) &&
                      a.get<std::int64_t>() >= INT32_MIN && a.get<std::int64_t>() <= INT32_MAX;
    if (!fits) Fail(path, field, "a call argument is out of the int range");
    return static_cast<int>(a.get<std::int64_t>());
  }

  void Decode(const json& v, const ValueType& type, void* dst, const std::string& path,
              const std::string& field, int depth) {
    if (depth > kMaxDepth) Fail(path, field, "values are nested too deeply");
    float f[4];
    switch (type.kind) {
      case ValueKind::Bool:
        if (!v.is_boolean()) Fail(path, field, "expected a bool");
        type.setInt(dst, v.get<bool>() ? 1 : 0);
        return;
      case ValueKind::Int: {
        if (!v.is_number_integer()) Fail(path, field, "expected an integer");
        // Above every int64 is out of range for all fields (maxInt never exceeds it).
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > 0x7fffffffffffffffULL) {
          Fail(path, field, "integer out of range");
        }
        const auto n = v.get<std::int64_t>();
        if (n < type.minInt || n > type.maxInt) Fail(path, field, "integer out of range");
        type.setInt(dst, n);
        return;
      }
      case ValueKind::Float:
        if (!v.is_number()) Fail(path, field, "expected a number");
        type.setFloat(dst, v.get<double>());
        return;
      case ValueKind::String:
        if (!v.is_string()) Fail(path, field, "expected a string");
        *static_cast<std::string*>(dst) = v.get<std::string>();
        return;
      case ValueKind::Enum: {
        const EnumInfo* info = TypeRegistry::Get().FindEnum(type.enumKey);
        std::int64_t n = 0;
        if (v.is_number_integer()) {
          n = v.get<std::int64_t>();
        } else if (v.is_string()) {
          if (!info || !info->ValueOf(v.get<std::string>(), n)) {
            Fail(path, field, "unknown enum value \"" + v.get<std::string>() + "\"");
          }
        } else {
          Fail(path, field, "expected an enum name or number");
        }
        type.setInt(dst, n);
        return;
      }
      case ValueKind::Vec2:
        if (!json_reader::ReadVector(v, 2, f)) Fail(path, field, "expected [x, y]");
        *static_cast<Vec2*>(dst) = {f[0], f[1]};
        return;
      case ValueKind::Vec3:
        if (!json_reader::ReadVector(v, 3, f)) Fail(path, field, "expected [x, y, z]");
        *static_cast<Vec3*>(dst) = {f[0], f[1], f[2]};
        return;
      case ValueKind::Vec4:
        if (!json_reader::ReadVector(v, 4, f)) Fail(path, field, "expected [x, y, z, w]");
        *static_cast<Vec4*>(dst) = {f[0], f[1], f[2], f[3]};
        return;
      case ValueKind::Quat:
        if (!json_reader::ReadVector(v, 3, f))
          Fail(path, field, "expected Euler degrees [x, y, z]");
        *static_cast<Quat*>(dst) = math::Euler({f[0], f[1], f[2]});
        return;
      case ValueKind::Color:
        *static_cast<Color*>(dst) = ReadColor(v, path, field);
        return;
      case ValueKind::LayerMask:
        *static_cast<LayerMask*>(dst) = ReadMask(v, path, field);
        return;
      case ValueKind::ObjectRef: {
        RefBase* r = type.asRef(dst);
        *r = v.is_null() ? RefBase() : RefBase(ResolveRef(v, type, path, field));
        return;
      }
      case ValueKind::List: {
        if (!v.is_array()) Fail(path, field, "expected a list");
        type.resize(dst, v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
          Decode(v[i], *type.element, type.at(dst, i), path, field + "[" + std::to_string(i) + "]",
                 depth + 1);
        }
        return;
      }
      case ValueKind::Record: {
        if (!v.is_object()) Fail(path, field, "expected an object");
        const TypeInfo* rec = type.record();
        if (!rec) Fail(path, field, "record type is not registered");
        for (auto it = v.begin(); it != v.end(); ++it) {
          if (!rec->FindField(it.key())) Fail(path, field + "." + it.key(), "unknown field");
        }
        rec->ForEachField(dst, [&](const FieldInfo& fi, void* member) {
          if (v.contains(fi.name)) {
            Decode(v[fi.name], *fi.type, member, path, field + "." + fi.name, depth + 1);
          }
        });
        return;
      }
      case ValueKind::Event:
        DecodeEvent(v, *type.asEvent(dst), path, field);
        return;
      case ValueKind::Asset: {
        if (v.is_null()) {
          type.setAsset(dst, nullptr);
          return;
        }
        const std::string prefix = type.assetPrefix + ":";
        if (!v.is_string() || v.get<std::string>().rfind(prefix, 0) != 0) {
          Fail(path, field, "expected \"" + prefix + "Name\"");
        }
        auto asset =
            Content::LoadAsset(type.assetPrefix, v.get<std::string>().substr(prefix.size()));
        if (!asset) Fail(path, field, asset.error().message);
        type.setAsset(dst, std::move(asset.value()));
        return;
      }
    }
  }

  Color ReadColor(const json& v, const std::string& path, const std::string& field) {
    if (auto c = json_reader::ParseColor(v)) return *c;
    Fail(path, field, std::string(json_reader::kColorExpected));
  }

  LayerMask ReadMask(const json& v, const std::string& path, const std::string& field) {
    if (v.is_number_unsigned() && v.get<std::uint64_t>() <= 0xffffffffULL) {
      return LayerMask(static_cast<std::uint32_t>(v.get<std::uint64_t>()));
    }
    if (v.is_number_integer() && v.get<std::int64_t>() == -1) return LayerMask::Everything();
    if (v.is_array()) {
      LayerMask m;
      for (const json& l : v) {
        const int layer = LayerOf(l);
        if (layer < 0) Fail(path, field, "unknown layer in mask");
        m.value |= 1u << layer;
      }
      return m;
    }
    Fail(path, field, "expected a mask number or a list of layers");
  }

  std::string label_;
  std::unordered_map<std::string, Ref<GameObject>> ids_;
  std::vector<Ref<GameObject>> roots_;
  std::size_t objects_ = 0;
  std::vector<Pending> pending_;
  bool committed_ = false;
};

Result<void> BuildSceneFromText(std::string_view text, const std::string& label, Scene& into) {
  try {
    FileLoader loader(label);
    const json doc = loader.Parse(text);
    if (!doc.is_object()) loader.Fail("", "", "a scene file is a JSON object");
    if (auto key = json_reader::UnknownKey(doc, {"name", "objects"})) {
      loader.Fail("", *key, "unknown key");
    }
    if (doc.contains("objects")) {
      const json& objects = doc["objects"];
      if (!objects.is_array()) loader.Fail("", "objects", "expected a list");
      for (const json& o : objects) loader.BuildObject(o, nullptr, "", 0);
    }
    loader.FillFields();
    loader.Commit();
    Engine& e = Engine::Current();
    for (auto& r : loader.roots())
      if (r) e.AttachToScene(*r, into);
    return {};
  } catch (const ContentError& ex) {
    return Error{ex.what()};
  }
}

}  // namespace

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
    Log::Error("{}", error.rfind(file.string(), 0) == 0 ? error : file.string() + ": " + error);
    return false;
  }
  return true;
}

Result<void> Content::LoadSceneText(std::string_view text, std::string_view label, Scene& into) {
  return BuildSceneFromText(text, std::string(label), into);
}

Result<GameObject*> Content::LoadPrefabText(std::string_view text, std::string_view label) {
  try {
    FileLoader loader{std::string(label)};
    const json doc = loader.Parse(text);
    GameObject* root = loader.BuildObject(doc, nullptr, "", 0);
    loader.FillFields();
    loader.Commit();
    return root;
  } catch (const ContentError& ex) {
    return Error{ex.what()};
  }
}

GameObject* Content::GetPrefab(std::string_view nameView) {
  ContentState& s = State();
  const std::string name(nameView);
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
  if (s.loadingPrefabs.size() >= s.limits.templateDepth) {
    std::string chain;
    for (const std::string& t : s.loadingPrefabs) chain += t + " > ";
    Log::Error("{}: template \"{}\" is nested more than {} templates deep ({}{})", file.string(),
               name, s.limits.templateDepth, chain, name);
    return nullptr;
  }
  s.loadingPrefabs.push_back(name);
  const auto built = LoadPrefabText(text.value(), file.string());
  s.loadingPrefabs.pop_back();
  if (!built) {
    Log::Error("{}", built.error().message);
    return nullptr;
  }
  GameObject* root = built.value();
  s.prefabs[name] = Ref<GameObject>(root);
  const std::size_t objects = CountObjects(*root);
  std::size_t& counted = s.prefabObjects[name];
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

Result<std::shared_ptr<void>> Content::LoadAsset(const std::string& prefix, const std::string& name,
                                                 const AssetLoader& loader) {
  ContentState& s = State();
  const std::string key = prefix + ":" + name;
  if (auto it = s.assets.find(key); it != s.assets.end()) return it->second;
  auto asset = loader(name);
  if (asset) s.assets[key] = asset.value();
  return asset;
}

const ContentLimits& Content::limits() { return State().limits; }
void Content::SetLimits(const ContentLimits& limits) { State().limits = limits; }

void Content::ClearCache() {
  State().prefabs.clear();
  State().prefabObjects.clear();
  State().templateObjects = 0;
  State().assets.clear();
}

}  // namespace engine
