// The loader of one content file: object entries (plain or template copies) with their
// components, then every field value once all objects exist, so references may point forward.
// Here: the objects of a file and their components; references, events and field values are in
// content_values.cpp, the content state, caches and public entry points in content.cpp.

#include "platform/content/content_loader.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/content/instantiate.h"
#include "platform/content/json_reader.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/engine.h"

namespace engine::content_internal {

// Going through the roots is enough, because BuildObject puts each object either under a parent or
// into roots_.
FileLoader::~FileLoader() {
  // A failed load leaves nothing behind.
  if (!committed_) {
    for (auto& r : roots_)
      if (r) DestroyImmediate(r.Get());
  }
}

// Rethrows parse errors as ContentError, the type the build functions turn into a Result. The
// returned document must outlive FillFields, since pending_ keeps pointers into it.
json FileLoader::Parse(std::string_view text) {
  try {
    return json_reader::ParseJson(text);
  } catch (const json_reader::JsonError& e) {
    throw ContentError(label_ + ": " + e.what());
  }
}

// Depth is 0 for a top-level entry and grows by one per child level, so depth 128 is still built
// and 129 is refused before anything is made. Field values are only queued here; FillFields must
// run after the last entry.
GameObject* FileLoader::BuildObject(const json& entry, Transform* parent,
                                    const std::string& parentPath, int depth) {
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
  // Taken from the object, not the entry, so a template copy without a name of its own appears in
  // errors under the template's name. This is also why the keys are checked only after the object
  // exists.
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

// Runs once after the last BuildObject call, when the ids of the file are registered. Entries are
// handled in queue order, so overrides on a component are decoded after the fields the same entry
// gave it.
void FileLoader::FillFields() {
  for (auto& p : pending_) {
    Component* c = p.component.Get();
    if (!c) continue;
    if (!p.fields->is_object()) Fail(p.path, p.type->name, "fields must be a JSON object");
    for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
      const FieldInfo* f = p.type->FindField(it.key());
      const std::string where = p.type->name + "." + it.key();
      if (!f) Fail(p.path, where, "unknown field");
      void* self = nullptr;
      // The field's access function needs a pointer to the type that declares it, so the chain is
      // searched for the type whose own list holds this very FieldInfo, compared by address. For a
      // field declared in the direct base of p.type, the first pass finds nothing and the second
      // casts the component to that base.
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

/// Counts `n` more objects against the limits before they are made.
void FileLoader::Spend(std::size_t n, const std::string& path, const std::string& templateName) {
  objects_ += n;
  const ContentState& s = State();
  const std::string what =
      templateName.empty() ? "objects" : "objects with template \"" + templateName + "\"";
  if (objects_ > s.limits.objectsPerFile) {
    Fail(path, templateName.empty() ? "" : "prefab",
         "makes more than " + std::to_string(s.limits.objectsPerFile) + " " + what);
  }
  // GetPrefab fills loadingPrefabs while it builds a template, and that template is not yet part
  // of templateObjects, so this file's own count is added. With 499,990 objects cached and a limit
  // of 500,000, a template may make 10 and its 11th fails.
  if (!s.loadingPrefabs.empty() && s.templateObjects + objects_ > s.limits.templateObjects) {
    Fail(path, templateName.empty() ? "" : "prefab",
         "templates would hold more than " + std::to_string(s.limits.templateObjects) + " " + what);
  }
}

// An empty field is left out. Label "a.scene.json", path "Player" and field "tag" give
// "a.scene.json: Player: tag: expected a string". LoadScene relies on the label coming first.
void FileLoader::Fail(const std::string& path, const std::string& field,
                      const std::string& what) const {
  std::string msg = label_ + ": " + (path.empty() ? std::string("(root)") : path);
  if (!field.empty()) msg += ": " + field;
  throw ContentError(msg + ": " + what);
}

// A template copy keeps the template's name unless the entry gives one.
std::string FileLoader::EntryName(const json& entry) {
  if (entry.contains("name") && entry["name"].is_string()) return entry["name"].get<std::string>();
  return entry.contains("prefab") ? "" : "GameObject";
}

GameObject* FileLoader::CopyTemplate(const json& entry, const std::string& parentPath) {
  const json& p = entry["prefab"];
  if (!p.is_string()) Fail(parentPath, "prefab", "expected a template name");
  const std::string templateName = p.get<std::string>();
  // An uncached template is built by a FileLoader of its own, so its ids and object count stay
  // apart from this file's. Null also covers a cycle or a broken file; GetPrefab has then logged
  // the exact cause.
  GameObject* tpl = Content::GetPrefab(templateName);
  if (!tpl) Fail(parentPath, "prefab", "unknown template \"" + templateName + "\"");
  // Must follow GetPrefab, which records the count, and precede the clone, so a copy over the
  // limit is refused before it is made. A template of 40 objects costs 40, not 1.
  Spend(State().prefabObjects[templateName], parentPath, templateName);
  GameObject* go = detail::CloneLoose(*tpl);
  if (std::string name = EntryName(entry); !name.empty()) go->name = std::move(name);
  return go;
}

GameObject* FileLoader::MakePlain(const json& entry, const std::string& parentPath) {
  Spend(1, parentPath, "");
  return Engine::Current().CreateLooseObject(EntryName(entry));
}

void FileLoader::CheckObjectKeys(const json& entry, const std::string& path) const {
  if (auto key =
          json_reader::UnknownKey(entry, {"id", "name", "tag", "layer", "active", "transform",
                                          "components", "children", "prefab", "overrides"})) {
    Fail(path, *key, "unknown key");
  }
}

// Integer ids become text, so 7 and "7" are the same key and the second is refused. For a template
// copy this registers the copy's root, not the objects inside it.
void FileLoader::RegisterId(const json& id, GameObject& go, const std::string& path) {
  if (!id.is_string() && !id.is_number_integer()) Fail(path, "id", "expected a string");
  const std::string key =
      id.is_string() ? id.get<std::string>() : std::to_string(id.get<long long>());
  if (!ids_.emplace(key, Ref<GameObject>(&go)).second) {
    Fail(path, "id", "duplicate id \"" + key + "\"");
  }
}

// A layer number 0..31 or name; -1 for anything else.
int FileLoader::LayerOf(const json& l) {
  std::int64_t layer = -1;  // wide, so 2^32 + 3 is not taken for layer 3
  if (l.is_number_integer()) layer = l.get<std::int64_t>();
  if (l.is_string()) layer = LayerMask::NameToLayer(l.get<std::string>());
  // 31 passes and 32 gives -1; 2.5 is neither integer nor string, so it keeps the initial -1.
  return layer < 0 || layer > 31 ? -1 : static_cast<int>(layer);
}

// tag, layer and active.
void FileLoader::ReadObjectFlags(const json& entry, GameObject& go, const std::string& path) const {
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

void FileLoader::ReadComponents(const json& entry, GameObject& go, const std::string& path) {
  if (!entry.contains("components")) return;
  const json& comps = entry["components"];
  if (!comps.is_array()) Fail(path, "components", "expected a list");
  for (const json& c : comps) AddComponentEntry(c, go, path);
}

// Fields for the template's own components: filled once every object of the file exists.
void FileLoader::ReadOverrides(const json& entry, GameObject& go, const std::string& path) {
  if (!entry.contains("overrides")) return;
  const json& ov = entry["overrides"];
  if (!ov.is_object()) Fail(path, "overrides", "expected an object of Type: {fields}");
  for (auto it = ov.begin(); it != ov.end(); ++it) {
    const TypeInfo* type = FindType(it.key());
    if (!type) Fail(path, "overrides", "unknown type \"" + it.key() + "\"");
    // The entry's own components were added just before, so an override can reach those as well as
    // the template's.
    Component* c = go.GetComponent(*type);
    if (!c) Fail(path, "overrides", "the template has no " + it.key());
    pending_.push_back({Ref<Component>(c), type, &it.value(), path});
  }
}

void FileLoader::ReadChildren(const json& entry, GameObject& go, const std::string& path,
                              int depth) {
  if (!entry.contains("children")) return;
  const json& kids = entry["children"];
  if (!kids.is_array()) Fail(path, "children", "expected a list");
  // The parent already owns each child by the time the call returns, so the returned pointer is
  // not needed.
  for (const json& k : kids) BuildObject(k, go.transform(), path, depth + 1);
}

void FileLoader::ReadTransform(const json& t, GameObject& go, const std::string& path) {
  if (!t.is_object()) Fail(path, "transform", "expected an object");
  float v[3];
  for (auto it = t.begin(); it != t.end(); ++it) {
    // The value is read before the key is matched, so an unknown key with a bad value is reported
    // as a bad vector. Keys left out keep the transform the object already has.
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

void FileLoader::AddComponentEntry(const json& c, GameObject& go, const std::string& path) {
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
    // The enabled flag belongs to Behaviour, so other components refuse the key even when its
    // value is true.
    auto* b = dynamic_cast<Behaviour*>(comp);
    if (!b) Fail(path, typeName + ".enabled", "this component has no enabled flag");
    b->SetEnabled(c["enabled"].get<bool>());
  }
  if (c.contains("fields")) pending_.push_back({Ref<Component>(comp), type, &c["fields"], path});
}

// The scene is touched only once the field values are set: objects stay loose until then, so a
// content error in the last entry leaves it as it was. A file without "objects" succeeds and adds
// nothing.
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
    // Must come after FillFields, whose faults still need the destructor's clean-up, and before
    // AttachToScene, which hands the objects to the scene.
    loader.Commit();
    Engine& e = Engine::Current();
    for (auto& r : loader.roots())
      if (r) e.AttachToScene(*r, into);
    return {};
  } catch (const ContentError& ex) {
    return Error{ex.what()};
  }
}

// The whole document is one object entry, checked by BuildObject itself, so a template may carry a
// "prefab" key and start as a copy of another template. The root is not attached to a scene here;
// GetPrefab caches it, while a direct caller of LoadPrefabText receives it uncached.
Result<GameObject*> BuildTemplateFromText(std::string_view text, const std::string& label) {
  try {
    FileLoader loader{label};
    const json doc = loader.Parse(text);
    GameObject* root = loader.BuildObject(doc, nullptr, "", 0);
    loader.FillFields();
    loader.Commit();
    return root;
  } catch (const ContentError& ex) {
    return Error{ex.what()};
  }
}

}  // namespace engine::content_internal
