#pragma once
// Instantiate deep-copies a hierarchy (a template or a live object) through the type registry.
// References that point inside the copied hierarchy are remapped to the copies; references
// outside it are kept. Awake/OnEnable of the copy run before it returns (if it is active).

#include "platform/scene/game_object.h"
#include "platform/scene/math.h"

namespace engine {

GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr);

template <class T>
requires std::is_base_of_v<Component, T> T* Instantiate(const T& component,
                                                        Transform* parent = nullptr) {
  const GameObject* src = component.gameObject();
  const auto all = src->template GetComponents<T>();
  std::size_t index = 0;
  while (index < all.size() && all[index] != &component) ++index;
  GameObject* copy = Instantiate(*src, parent);
  auto mine = copy->template GetComponents<T>();
  return index < mine.size() ? mine[index] : nullptr;
}

namespace detail {
/// Copies without attaching: the copy is a loose, inactive object outside every scene.
GameObject* CloneLoose(const GameObject& original);
}  // namespace detail

}  // namespace engine
