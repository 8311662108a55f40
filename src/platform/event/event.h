#pragma once
// Event<Args...>: an event that content configures. Persistent calls (target, method name,
// optional constant argument; bound by the content loader) run first, then runtime listeners in
// the order added. RemoveAllListeners removes only the runtime listeners.
//
// Member listeners are identified by (owner, method), so removing a binding and adding it again
// leaves exactly one; a listener whose owner object is gone is skipped.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/scene/object.h"

namespace engine {

/// A constant or passed-through argument of a persistent call.
using ArgValue = std::variant<std::monostate, bool, int, float, std::string, RefBase>;

struct PersistentCall {
  RefBase target;
  std::string methodName;
  ArgValue argument;
  /// Set by the content loader: calls the method on the target with the constant argument, or
  /// with the event's own argument when there is no constant.
  void (*invoke)(const PersistentCall& call, const ArgValue& dynamicArgument) = nullptr;
  const void* method = nullptr;
};

class EventBase {
 public:
  int PersistentCount() const { return static_cast<int>(persistent_.size()); }
  const std::vector<PersistentCall>& persistentCalls() const { return persistent_; }
  std::vector<PersistentCall>& persistentCalls() { return persistent_; }

 protected:
  void InvokePersistent(const ArgValue& dynamicArgument) const;

 private:
  std::vector<PersistentCall> persistent_;
};

struct ListenerId {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

template <class... Args>
class Event : public EventBase {
 public:
  using Fn = std::function<void(Args...)>;

  Event() = default;
  // Copies carry the persistent calls (content) but never runtime listeners.
  Event(const Event& other) : EventBase(other) {}
  // Assigned, it becomes such a copy: its own runtime listeners go too.
  Event& operator=(const Event& other) {
    if (this != &other) {
      EventBase::operator=(other);
      RemoveAllListeners();
    }
    return *this;
  }
  // A move is the same event in a new place (a growing list): it keeps its listeners.
  Event(Event&&) noexcept = default;
  Event& operator=(Event&&) noexcept = default;

  ListenerId AddListener(Fn fn) {
    const std::uint64_t id = nextId_++;
    listeners_.push_back({id, std::move(fn), RefBase(), {}, false, false});
    return {id};
  }

  template <class T>
  void AddListener(T* owner, void (T::*method)(Args...)) {
    Entry e{nextId_++,
            [owner, method](Args... a) { (owner->*method)(a...); },
            OwnerRef(owner),
            Key(owner, method),
            true,
            false};
    listeners_.push_back(std::move(e));
  }

  template <class T>
  void RemoveListener(T* owner, void (T::*method)(Args...)) {
    const auto key = Key(owner, method);
    for (auto& e : listeners_) {
      if (e.keyed && e.key == key) e.removed = true;
    }
    Compact();
  }
  void RemoveListener(ListenerId id) {
    for (auto& e : listeners_) {
      if (e.id == id.id) e.removed = true;
    }
    Compact();
  }
  void RemoveAllListeners() {
    for (auto& e : listeners_) e.removed = true;
    Compact();
  }
  int ListenerCount() const {
    int n = 0;
    for (const auto& e : listeners_) n += e.removed ? 0 : 1;
    return n;
  }

  void Invoke(Args... args) {
    InvokePersistent(FirstArg(args...));
    ++invoking_;
    const std::size_t n = listeners_.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (listeners_[i].removed) continue;
      if (!listeners_[i].owner.IsUnset() && !listeners_[i].owner) continue;
      Fn fn = listeners_[i].fn;  // a listener may remove itself
      fn(args...);
    }
    --invoking_;
    Compact();
  }

 private:
  using KeyBytes = std::array<unsigned char, 3 * sizeof(void*)>;
  struct Entry {
    std::uint64_t id;
    Fn fn;
    RefBase owner;
    KeyBytes key;
    bool keyed;
    bool removed;
  };

  template <class T, class M>
  static KeyBytes Key(T* owner, M method) {
    static_assert(sizeof(M) + sizeof(void*) <= sizeof(KeyBytes));
    KeyBytes k{};
    const void* p = owner;
    std::memcpy(k.data(), &p, sizeof(p));
    std::memcpy(k.data() + sizeof(p), &method, sizeof(M));
    return k;
  }
  template <class T>
  static RefBase OwnerRef(T* owner) {
    if constexpr (std::is_base_of_v<Object, T>) {
      return RefBase(owner);
    } else {
      return RefBase();
    }
  }
  static ArgValue FirstArg() { return {}; }
  template <class A, class... Rest>
  static ArgValue FirstArg(const A& a, const Rest&...) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, bool>) {
      return a;
    } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
      return static_cast<int>(a);
    } else if constexpr (std::is_floating_point_v<D>) {
      return static_cast<float>(a);
    } else if constexpr (std::is_convertible_v<D, std::string>) {
      return std::string(a);
    } else {
      return {};
    }
  }
  void Compact() {
    if (invoking_ == 0) std::erase_if(listeners_, [](const Entry& e) { return e.removed; });
  }

  std::vector<Entry> listeners_;
  std::uint64_t nextId_ = 1;
  int invoking_ = 0;
};

}  // namespace engine
