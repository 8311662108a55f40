#pragma once
// GameObject: a named node of the scene graph with one Transform and any number of components.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/component.h"
#include "platform/scene/destroy.h"
#include "platform/scene/transform.h"

namespace engine {

class Scene;
class RootList;

inline constexpr const char* kUntagged = "Untagged";

class GameObject final : public Object {
 public:
  /// A new, active object at the root of the active scene.
  static GameObject* Create(std::string name = "New Game Object");

  std::string tag = kUntagged;
  /// 0..31.
  int layer = 0;

  Transform* transform() const { return transform_; }
  Scene* scene() const { return scene_; }
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool CompareTag(std::string_view t) const { return tag == t; }

  template <class T>
  T* AddComponent();
  /// Adds a component of a registered type; null (with an error) if it cannot be added.
  Component* AddComponent(const TypeInfo& type);

  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  Component* GetComponent(const TypeInfo& type) const;
  const std::vector<Component*>& components() const { return components_; }

  // Finders over every loaded scene (not templates). Active objects only unless told.
  static GameObject* Find(std::string_view nameOrPath);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

  ~GameObject() override;

 private:
  friend class Engine;
  friend class Transform;
  friend class Scene;
  friend class RootList;
  GameObject();
  void Adopt(Component* c, std::uint32_t typeKey, const TypeInfo* info, std::uint8_t hooks);
  template <class T>
  static void Collect(const GameObject& go, bool includeInactive, std::vector<T*>& out);

  std::vector<Component*> components_;
  Transform* transform_ = nullptr;
  Scene* scene_ = nullptr;
  /// The root list holding this object (none while it has a parent) and its slot there.
  const RootList* rootList_ = nullptr;
  std::size_t rootSlot_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool tearingDown_ = false;
};

namespace detail {
/// The content module's type registry as the scene graph sees it. The registry installs these when
/// the program starts, so that the scene graph needs nothing above it; until then no type is known.
struct TypeRegistryHooks {
  /// The registered type of a type key; null when it has none.
  const TypeInfo* (*find)(std::uint32_t typeKey) = nullptr;
  /// Adds a component of a registered type; null (with an error) when it cannot be added.
  Component* (*addComponent)(GameObject& go, const TypeInfo& type) = nullptr;
  bool (*isInstance)(const TypeInfo& type, const Component& c) = nullptr;
};
void InstallTypeRegistryHooks(const TypeRegistryHooks& hooks);
const TypeInfo* RegisteredTypeInfo(std::uint32_t typeKey);
}  // namespace detail

template <class T>
T* GameObject::AddComponent() {
  static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
  static_assert(!std::is_same_v<T, Transform>, "every game object has its Transform already");
  T* c = new T();
  std::uint8_t hooks = 0;
  if constexpr (std::is_base_of_v<Behaviour, T>) hooks = detail::HookMaskOf<T>();
  const std::uint32_t key = detail::TypeKey<T>();
  Adopt(c, key, detail::RegisteredTypeInfo(key), hooks);
  return c;
}

template <class T>
T* GameObject::GetComponent() const {
  for (Component* c : components_) {
    if (auto* t = dynamic_cast<T*>(c)) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (Component* c : components_) {
    if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
  }
  return out;
}

template <class T>
void GameObject::Collect(const GameObject& go, bool includeInactive, std::vector<T*>& out) {
  if (!includeInactive && !go.activeInHierarchy_) return;
  for (Component* c : go.components_) {
    if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
  }
  for (Transform* child : go.transform_->children()) {
    Collect(*child->gameObject(), includeInactive, out);
  }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  // Depth-first, this object first; the object itself counts even when inactive if asked.
  if (includeInactive || activeInHierarchy_) {
    if (T* t = GetComponent<T>()) return t;
  }
  for (Transform* child : transform_->children()) {
    GameObject* go = child->gameObject();
    if (!includeInactive && !go->activeInHierarchy_) continue;
    if (T* t = go->GetComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  Collect(*this, includeInactive, out);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = transform_; t; t = t->parent()) {
    if (T* c = t->gameObject()->GetComponent<T>()) return c;
  }
  return nullptr;
}

// Component conveniences, defined here where GameObject is complete.
inline Transform* Component::transform() const { return gameObject_->transform(); }
inline bool Component::CompareTag(std::string_view tag) const {
  return gameObject_->CompareTag(tag);
}
template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject_->GetComponentInParent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const {
  return gameObject_->GetComponents<T>();
}

}  // namespace engine
