/*
 * Builds game objects, attaches components to them and searches the scenes by name or tag. The
 * constructor gives each object its Transform as first component, and Create then places the
 * object in the active scene. Components added by C++ type go through Adopt, while work by
 * registered type goes through a table of function pointers that has to be installed beforehand.
 */
#include "platform/scene/game_object.h"

#include "platform/runtime/engine.h"

namespace engine {
namespace {
detail::TypeRegistryHooks gTypeRegistry;
}  // namespace

void detail::InstallTypeRegistryHooks(const TypeRegistryHooks& hooks) { gTypeRegistry = hooks; }

const TypeInfo* detail::RegisteredTypeInfo(std::uint32_t typeKey) {
  // Before the table is installed this gives null, so components made by then carry no type info.
  return gTypeRegistry.find ? gTypeRegistry.find(typeKey) : nullptr;
}

GameObject::GameObject() {
  // Wired up by hand instead of through Adopt, so OnComponentAdded is not called for the
  // Transform.
  transform_ = new Transform();
  transform_->gameObject_ = this;
  transform_->typeKey_ = detail::TypeKey<Transform>();
  transform_->typeInfo_ = detail::RegisteredTypeInfo(transform_->typeKey_);
  components_.push_back(transform_);
}

GameObject::~GameObject() {
  // Normally the engine frees components during teardown; this covers objects never attached.
  for (auto it = components_.rbegin(); it != components_.rend(); ++it) delete *it;
}

GameObject* GameObject::Create(std::string name) {
  Engine& e = Engine::Current();
  GameObject* go = e.CreateLooseObject(std::move(name));
  e.AttachToScene(*go, e.ActiveScene());
  return go;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // Without a current engine only the flag changes and the hierarchy state is not refreshed.
  if (Engine::HasCurrent()) Engine::Current().RefreshActive(*this);
}

void GameObject::Adopt(Component* c, std::uint32_t typeKey, const TypeInfo* info,
                       std::uint8_t hooks) {
  c->gameObject_ = this;
  c->typeKey_ = typeKey;
  c->typeInfo_ = info;
  if (auto* b = dynamic_cast<Behaviour*>(c)) b->hooks_ = hooks;
  components_.push_back(c);
  // Comes last, so the engine is handed a component that already knows its object, type and hooks.
  Engine::Current().OnComponentAdded(*c);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
  // A TypeInfo comes from the registry, so its hooks are installed.
  return gTypeRegistry.addComponent(*this, type);
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
  for (Component* c : components_) {
    if (gTypeRegistry.isInstance(type, *c)) return c;
  }
  return nullptr;
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
  const auto slash = nameOrPath.find('/');
  // For "Hud/Bar/Fill" this is "Hud", and "Bar/Fill" is looked up from there; without a slash it
  // is the whole name.
  const std::string_view first = nameOrPath.substr(0, slash);
  GameObject* found = nullptr;
  Engine::Current().ForEachObject(
      [&](GameObject& go) {
        if (go.name != first) return false;
        if (slash == std::string_view::npos) {
          found = &go;
          return true;
        }
        Transform* t = go.transform_->Find(nameOrPath.substr(slash + 1));
        // An inactive or absent target does not end the search, as another object with the same
        // first name may still match.
        if (t && t->gameObject()->activeInHierarchy()) {
          found = t->gameObject();
          return true;
        }
        return false;
      },
      false);
  return found;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  GameObject* found = nullptr;
  Engine::Current().ForEachObject(
      [&](GameObject& go) {
        if (go.tag != tag) return false;
        found = &go;
        return true;
      },
      false);
  return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  Engine::Current().ForEachObject(
      [&](GameObject& go) {
        if (go.tag == tag) out.push_back(&go);
        // Returning false each time keeps the walk going, so every match is collected.
        return false;
      },
      false);
  return out;
}

}  // namespace engine
