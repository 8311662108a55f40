#pragma once
// Object: the base of every scene object and component. Ref<T>: the weak handle everyone holds.
//
// The engine owns objects; a Ref is an index and a generation into the engine's object table
// (slot 0 is null). A Ref reads null once its object has been torn down.

#include <cassert>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

class Object;

namespace detail {

struct ObjectSlot {
  Object* object = nullptr;
  std::uint32_t generation = 1;
};

/// The table behind every Ref. Main thread only.
class ObjectTable {
 public:
  ObjectTable();
  /// Gives `object` a slot; returns {index, generation}.
  void Register(Object& object);
  /// Frees the slot: every Ref to it reads null from now on.
  void Unregister(Object& object);
  Object* Lookup(std::uint32_t index, std::uint32_t generation) const {
    if (index >= slots_.size()) return nullptr;
    const ObjectSlot& s = slots_[index];
    return s.generation == generation ? s.object : nullptr;
  }
  std::size_t LiveCount() const { return slots_.size() - 1 - free_.size(); }

 private:
  std::vector<ObjectSlot> slots_;
  std::vector<std::uint32_t> free_;
};

/// Never destroyed: assets cached in statics may release objects during static destruction.
extern ObjectTable& gObjects;

}  // namespace detail

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  std::string name;

  /// Unique for the whole run; never reused.
  std::int64_t GetInstanceID() const { return instanceId_; }
  /// True from Destroy() until the object is torn down at the end of the frame.
  bool IsDestroyRequested() const { return destroyRequested_; }

 private:
  friend class detail::ObjectTable;
  friend class RefBase;
  friend class Engine;
  std::uint32_t slotIndex_ = 0;
  std::uint32_t slotGeneration_ = 0;
  std::int64_t instanceId_ = 0;
  bool destroyRequested_ = false;
};

/// Untyped weak handle; 8 bytes, trivially copyable, zero is null.
class RefBase {
 public:
  constexpr RefBase() = default;
  explicit RefBase(const Object* object)
      : index_(object ? object->slotIndex_ : 0),
        generation_(object ? object->slotGeneration_ : 0) {}

  Object* GetObject() const { return detail::gObjects.Lookup(index_, generation_); }
  explicit operator bool() const { return GetObject() != nullptr; }
  /// True for a handle that was never set (as opposed to one whose object died).
  bool IsUnset() const { return index_ == 0; }
  friend bool operator==(const RefBase& a, const RefBase& b) {
    return a.index_ == b.index_ && a.generation_ == b.generation_;
  }
  void Reset() { index_ = generation_ = 0; }

 protected:
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;
};

template <class T>
class Ref : public RefBase {
  static_assert(!std::is_pointer_v<T>);

 public:
  constexpr Ref() = default;
  constexpr Ref(std::nullptr_t) {}      // NOLINT(google-explicit-constructor)
  Ref(T* object) : RefBase(object) {}   // NOLINT(google-explicit-constructor)
  Ref(T& object) : RefBase(&object) {}  // NOLINT(google-explicit-constructor)
  template <class U>
  requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) Ref(const Ref<U>& other)
      : RefBase(other) {}  // NOLINT(google-explicit-constructor)

  /// Builds a typed handle from an untyped one; the caller vouches for the type.
  static Ref FromBaseUnchecked(const RefBase& base) {
    Ref r;
    static_cast<RefBase&>(r) = base;
    return r;
  }

  T* Get() const { return static_cast<T*>(GetObject()); }
  T* operator->() const {
    T* p = Get();
    assert(p && "dereferenced a Ref whose object is gone");
    return p;
  }
  T& operator*() const { return *operator->(); }
};

/// Ref<Base> to Ref<Derived> when the object is one; else null.
template <class T, class U>
Ref<T> RefCast(const Ref<U>& ref) {
  return Ref<T>(dynamic_cast<T*>(ref.Get()));
}

}  // namespace engine
