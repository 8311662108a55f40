#pragma once
// Signal<Args...>: a multicast hook for code (not content). Connect returns a token; Disconnect
// takes it back. Emitting while handlers connect or disconnect is safe: handlers added during an
// emit wait for the next one, handlers removed during it are not called.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

struct Connection {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

template <class... Args>
class Signal {
 public:
  using Handler = std::function<void(Args...)>;

  Connection Connect(Handler handler) {
    const std::uint64_t id = nextId_++;
    handlers_.push_back({id, std::move(handler), false});
    return {id};
  }
  void Disconnect(Connection c) {
    for (auto& h : handlers_) {
      if (h.id == c.id) h.removed = true;
    }
    Compact();
  }
  void DisconnectAll() {
    for (auto& h : handlers_) h.removed = true;
    Compact();
  }
  std::size_t size() const {
    std::size_t n = 0;
    for (const auto& h : handlers_) n += h.removed ? 0 : 1;
    return n;
  }
  bool empty() const { return size() == 0; }

  void Emit(Args... args) {
    ++emitting_;
    const std::size_t n = handlers_.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (handlers_[i].removed) continue;
      Handler fn = handlers_[i].fn;  // the handler may disconnect itself
      fn(args...);
    }
    --emitting_;
    Compact();
  }
  void operator()(Args... args) { Emit(args...); }

 private:
  struct Entry {
    std::uint64_t id;
    Handler fn;
    bool removed;
  };
  void Compact() {
    if (emitting_ == 0) std::erase_if(handlers_, [](const Entry& e) { return e.removed; });
  }
  std::vector<Entry> handlers_;
  std::uint64_t nextId_ = 1;
  int emitting_ = 0;
};

/// Disconnects on destruction.
template <class... Args>
class ScopedConnection {
 public:
  ScopedConnection() = default;
  ScopedConnection(Signal<Args...>& signal, Connection c) : signal_(&signal), c_(c) {}
  ScopedConnection(ScopedConnection&& o) noexcept : signal_(o.signal_), c_(o.c_) {
    o.signal_ = nullptr;
  }
  ScopedConnection& operator=(ScopedConnection&& o) noexcept {
    if (this != &o) {
      Reset();
      signal_ = std::exchange(o.signal_, nullptr);
      c_ = o.c_;
    }
    return *this;
  }
  ~ScopedConnection() { Reset(); }
  void Reset() {
    if (signal_) signal_->Disconnect(c_);
    signal_ = nullptr;
  }

 private:
  Signal<Args...>* signal_ = nullptr;
  Connection c_;
};

/// Connections to signals of any kinds, taken back together (on demand or on destruction).
class Connections {
 public:
  Connections() = default;
  Connections(const Connections&) = delete;
  Connections& operator=(const Connections&) = delete;
  ~Connections() { DisconnectAll(); }

  template <class... Args, class F>
  void Connect(Signal<Args...>& signal, F&& handler) {
    const Connection c = signal.Connect(std::forward<F>(handler));
    undo_.push_back([&signal, c] { signal.Disconnect(c); });
  }
  void DisconnectAll() {
    for (auto& undo : undo_) undo();
    undo_.clear();
  }

 private:
  std::vector<std::function<void()>> undo_;
};

}  // namespace engine
