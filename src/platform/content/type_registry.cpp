/*
 * Keeps one description per registered type and enum, and answers lookups by name or key against
 * it. Registrars fill the single registry as their static objects are constructed; later queries
 * climb from a type to its base by key. A call by name picks the target's description, finds the
 * method along that chain and runs its stored callable, which converts the argument itself. The
 * engine's own scene types are registered at the end, together with the hooks the scene graph uses
 * to get in here.
 */
#include "platform/content/type_registry.h"

#include "platform/runtime/log.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"

namespace engine {

// With values {A, 0} and {B, 0}, 0 gives A: the first listed name wins. The pointer refers into
// the values vector, so it lasts only while that is unchanged.
const std::string* EnumInfo::NameOf(std::int64_t v) const {
  for (const auto& [n, value] : values) {
    if (value == v) return &n;
  }
  return nullptr;
}

// On failure, out keeps its old value.
bool EnumInfo::ValueOf(std::string_view n, std::int64_t& out) const {
  for (const auto& [name, value] : values) {
    if (name == n) {
      out = value;
      return true;
    }
  }
  return false;
}

// Looked up by key on each call, so a base may register after its derived types; until it does,
// the chain simply ends here.
const TypeInfo* TypeInfo::Base() const {
  return baseKey ? TypeRegistry::Get().FindByKey(baseKey) : nullptr;
}

// The nearest type is searched first, so a derived field hides a base field of the same name.
const FieldInfo* TypeInfo::FindField(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->Base()) {
    for (const auto& f : t->fields) {
      if (f.name == n) return &f;
    }
  }
  return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->Base()) {
    for (const auto& m : t->methods) {
      if (m.name == n) return &m;
    }
  }
  return nullptr;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->Base()) {
    // Comparing addresses is enough because the registry holds one TypeInfo per key.
    if (t == &other) return true;
  }
  return false;
}

void TypeInfo::ForEachField(Object& self,
                            const std::function<void(const FieldInfo&, void*)>& fn) const {
  if (const TypeInfo* b = Base()) b->ForEachField(self, fn);
  // Each level casts from the original object, so accessors get a pointer to their own declaring
  // type. A failed cast skips this level's fields only; the base's have already been visited.
  void* p = cast ? cast(&self) : nullptr;
  if (!p) return;
  for (const auto& f : fields) fn(f, f.access(p));
}

void TypeInfo::ForEachField(void* self,
                            const std::function<void(const FieldInfo&, void*)>& fn) const {
  // Records have no cast to check them, so self must point to exactly this type; toBase shifts it
  // to the base part.
  if (const TypeInfo* b = Base()) b->ForEachField(toBase ? toBase(self) : self, fn);
  for (const auto& f : fields) fn(f, f.access(self));
}

TypeRegistry& TypeRegistry::Get() {
  // Built on first call, so registrars in other source files can run in any order during static
  // initialisation.
  static TypeRegistry registry;
  return registry;
}

TypeInfo& TypeRegistry::Add(std::string name, std::uint32_t typeKey) {
  // A repeated key returns the existing entry and ignores the new name.
  if (auto it = byKey_.find(typeKey); it != byKey_.end()) return *it->second;
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->typeKey = typeKey;
  TypeInfo* raw = info.get();
  // Held by unique_ptr so that the raw pointers in both maps survive growth of the vector.
  types_.push_back(std::move(info));
  byKey_[typeKey] = raw;
  byName_[std::move(name)] = raw;
  return *raw;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::FindByKey(std::uint32_t typeKey) const {
  auto it = byKey_.find(typeKey);
  return it == byKey_.end() ? nullptr : it->second;
}

void TypeRegistry::AddEnum(std::uint32_t enumKey, EnumInfo info) {
  // Unlike Add, a repeated key replaces the earlier description.
  enums_[enumKey] = std::move(info);
}

const EnumInfo* TypeRegistry::FindEnum(std::uint32_t enumKey) const {
  auto it = enums_.find(enumKey);
  return it == enums_.end() ? nullptr : &it->second;
}

const TypeInfo* FindType(std::string_view name) { return TypeRegistry::Get().Find(name); }

bool CallMethod(Object& target, std::string_view method, const ArgValue& arg) {
  const TypeInfo* type = nullptr;
  if (auto* c = dynamic_cast<Component*>(&target)) {
    type = c->GetTypeInfo();
  } else if (dynamic_cast<GameObject*>(&target)) {
    type = TypeInfoOf<GameObject>();
  }
  const MethodInfo* m = type ? type->FindMethod(method) : nullptr;
  if (!m) return false;
  m->call(target, arg);
  // True means the method was found, not that it ran: a rejected argument is only logged.
  return true;
}

namespace detail {

TypeInfo& RegisterType(std::string name, std::uint32_t typeKey) {
  return TypeRegistry::Get().Add(std::move(name), typeKey);
}

// Reached when a method called by name returns a Routine; without a behaviour the routine is
// dropped.
void StartReturnedRoutine(Object& self, Routine routine) {
  if (auto* b = dynamic_cast<Behaviour*>(&self)) {
    b->StartRoutine(std::move(routine));
  } else {
    Log::Error("A routine returned by a method of '{}' has no behaviour to run on", self.name);
  }
}

void ReportBadArgument(const Object& self, std::string_view method) {
  // Components carry no name of their own; their object's name is what a reader can find.
  const auto* c = dynamic_cast<const Component*>(&self);
  const std::string& name = c && c->gameObject() ? c->gameObject()->name : self.name;
  Log::Error("Method {} on '{}' was called with an argument of the wrong kind", method, name);
}

}  // namespace detail

// The engine's own scene-graph types, so content can reference and call them, and the scene
// graph's way into this registry.
namespace {

Component* AddRegisteredComponent(GameObject& go, const TypeInfo& type) {
  // BuildTypeInfo leaves create null for Transform and for types that are abstract or not default
  // constructible.
  if (!type.create) {
    Log::Error("Type {} cannot be added as a component", type.name);
    return nullptr;
  }
  return type.create(go);
}

struct BuiltInTypes {
  BuiltInTypes() {
    detail::InstallTypeRegistryHooks(
        {.find = [](std::uint32_t key) { return TypeRegistry::Get().FindByKey(key); },
         .addComponent = &AddRegisteredComponent,
         .isInstance = [](const TypeInfo& type,
                          const Component& c) { return type.IsInstance(c); }});
    TypeInfo& go = detail::BuildTypeInfo<GameObject>("GameObject");
    Reflector<GameObject> r(go);
    r.Method("SetActive", &GameObject::SetActive);
    detail::BuildTypeInfo<Transform>("Transform");
    TypeInfo& beh = detail::BuildTypeInfo<Behaviour>("Behaviour");
    Reflector<Behaviour> b(beh);
    // Found on derived behaviours too, through the base key BuildTypeInfo gives them.
    b.Method("SetEnabled", &Behaviour::SetEnabled);
  }
};
const BuiltInTypes gBuiltIns;

}  // namespace
}  // namespace engine
