/*
 * Type erasure here rests on two plain function pointers instead of a virtual base: one calls the
 * stored callable, the other moves or destroys it. Emplace chooses both while the concrete type is
 * known, and destroying, moving and calling then reach the raw buffer through them. The two are
 * set and cleared together, so an empty object has both null.
 */
#pragma once
// InlineFunction: a move-only callable that keeps small captures in place, so that setting a
// tween callback does not touch the heap. Larger captures fall back to one heap block.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace engine::tween {

template <class Signature, std::size_t Capacity = 48>
class InlineFunction;

template <class R, class... A, std::size_t Capacity>
class InlineFunction<R(A...), Capacity> {
 public:
  InlineFunction() = default;
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, InlineFunction> &&
           std::is_invocable_r_v<R, std::remove_cvref_t<F>&, A...>)
      InlineFunction(F&& f) {  // NOLINT(google-explicit-constructor)
    Emplace(std::forward<F>(f));
  }
  InlineFunction(InlineFunction&& other) noexcept { MoveFrom(other); }
  InlineFunction& operator=(InlineFunction&& other) noexcept {
    if (this != &other) {
      // MoveFrom writes over the buffer without destroying what is there, so the old callable has
      // to go first.
      Reset();
      MoveFrom(other);
    }
    return *this;
  }
  InlineFunction(const InlineFunction&) = delete;
  InlineFunction& operator=(const InlineFunction&) = delete;
  ~InlineFunction() { Reset(); }

  template <class F>
  void Emplace(F&& f) {
    using D = std::remove_cvref_t<F>;
    Reset();
    // Moving this class is noexcept, so a type whose own move may throw goes to the heap, where a
    // move copies just the pointer. With the default capacity a 64-byte closure goes there too.
    if constexpr (sizeof(D) <= Capacity && alignof(D) <= alignof(std::max_align_t) &&
                  std::is_nothrow_move_constructible_v<D>) {
      ::new (static_cast<void*>(buffer_)) D(std::forward<F>(f));
      call_ = [](void* p, A... a) -> R { return (*static_cast<D*>(p))(std::forward<A>(a)...); };
      manage_ = [](void* dst, void* src) {
        if (dst) ::new (dst) D(std::move(*static_cast<D*>(src)));
        static_cast<D*>(src)->~D();
      };
    } else {
      *reinterpret_cast<D**>(buffer_) = new D(std::forward<F>(f));
      call_ = [](void* p, A... a) -> R { return (**static_cast<D**>(p))(std::forward<A>(a)...); };
      manage_ = [](void* dst, void* src) {
        if (dst) {
          *static_cast<D**>(dst) = *static_cast<D**>(src);
        } else {
          delete *static_cast<D**>(src);
        }
      };
    }
  }

  void Reset() {
    if (manage_) manage_(nullptr, buffer_);
    call_ = nullptr;
    manage_ = nullptr;
  }
  explicit operator bool() const { return call_ != nullptr; }
  // Must not be called while empty, as call_ is null then; test with operator bool first.
  R operator()(A... a) { return call_(buffer_, std::forward<A>(a)...); }

 private:
  void MoveFrom(InlineFunction& other) {
    if (!other.manage_) return;
    other.manage_(buffer_, other.buffer_);
    call_ = other.call_;
    manage_ = other.manage_;
    // Without this the source's destructor would destroy the callable again, or delete the same
    // heap block.
    other.call_ = nullptr;
    other.manage_ = nullptr;
  }

  alignas(std::max_align_t) unsigned char buffer_[Capacity];
  R (*call_)(void*, A...) = nullptr;
  // dst null: destroy src; else move src into dst and destroy src.
  void (*manage_)(void* dst, void* src) = nullptr;
};

}  // namespace engine::tween
