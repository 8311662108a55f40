#pragma once
// RegisteredInstance<T>: the one shared component of a type behind a static Instance(). It holds
// a weak handle, so an instance that is gone (destroyed, its scene unloaded, its engine shut
// down) reads as none and the next lookup searches again.
//
// The rule is Lookup(): the registered T, else the first active T of the loaded scenes, which is
// then registered. A type whose lookup must differ says why beside its call of Registered() or
// RegisteredOrFound().

#include "platform/runtime/engine.h"
#include "platform/scene/object.h"

namespace engine {

template <class T>
class RegisteredInstance {
 public:
  /// The registered T, else the first active T found (registered from then on); null when none.
  T* Lookup() {
    if (T* registered = ref_.Get()) return registered;
    T* found = FindObjectOfType<T>();
    ref_ = found;
    return found;
  }

  /// The registered T; never searches.
  T* Registered() const { return ref_.Get(); }

  /// The registered T, else the first active T found, which stays unregistered.
  T* RegisteredOrFound() const {
    if (T* registered = ref_.Get()) return registered;
    return FindObjectOfType<T>();
  }

  /// Registers `candidate` unless another live T is registered; true when `candidate` is the
  /// registered one afterwards.
  bool Register(T& candidate) {
    if (T* registered = ref_.Get(); registered && registered != &candidate) return false;
    ref_ = &candidate;
    return true;
  }

 private:
  Ref<T> ref_;
};

}  // namespace engine
