#pragma once
// A value or an error message: the engine's one way to report an operation that fails as a matter
// of course (files, untrusted bytes, devices, GL contexts) and whose caller must look.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace engine {

struct Error {
  std::string message;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}      // NOLINT: implicit
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit
  // A result of a convertible type passes on as it is: a loader of textures is a loader of assets.
  template <typename U>
  requires(!std::is_same_v<U, T> && std::is_convertible_v<U, T>) Result(Result<U> other)
      : state_(Take(std::move(other))) {}  // NOLINT: implicit

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Throws std::bad_variant_access when there is no value: check ok() first.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // Throws std::bad_variant_access when there is a value.
  const Error& error() const { return std::get<1>(state_); }

 private:
  using State = std::variant<T, Error>;
  template <typename U>
  static State Take(Result<U>&& other) {
    if (!other.ok()) return State(std::in_place_index<1>, other.error());
    return State(std::in_place_index<0>, std::move(other).value());
  }

  State state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}  // NOLINT: implicit

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }

 private:
  Error error_;
  bool failed_ = false;
};

}  // namespace engine
