#pragma once
// Component: something attached to a game object. Behaviour: a component with an enabled flag and
// the lifecycle hooks the frame loop calls.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/object.h"

namespace engine {

class GameObject;
class Transform;
class TypeInfo;

namespace detail {
/// A small dense number per C++ type, used to keep update lists per type.
std::uint32_t NextTypeKey();
template <class T>
std::uint32_t TypeKey() {
  static const std::uint32_t key = NextTypeKey();
  return key;
}
}  // namespace detail

class Component : public Object {
 public:
  // Components come from size-class pools, so behaviours created together sit together in
  // memory and the per-frame walks over them stay in cache.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  /// The registered type of this component, or null for unregistered (test-only) types.
  const TypeInfo* GetTypeInfo() const { return typeInfo_; }
  bool CompareTag(std::string_view tag) const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  template <class T>
  std::vector<T*> GetComponents() const;

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* gameObject_ = nullptr;
  const TypeInfo* typeInfo_ = nullptr;
  std::uint32_t typeKey_ = 0;
};

}  // namespace engine
