#pragma once
// The in-memory form of an MS-NRBF object graph: a value is null, one of the .NET primitive types,
// a string, a class instance or a single-dimensional array. Instances and arrays are shared
// pointers, so one object reached along two paths stays one object through a write and a read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine::nrbf {

struct Object;
struct Array;
using ObjectPtr = std::shared_ptr<Object>;
using ArrayPtr = std::shared_ptr<Array>;

// The library (assembly) that .NET's own types belong to; the format writes no BinaryLibrary for
// it, and its classes use the System* record kinds.
inline constexpr std::string_view kSystemLibrary = "mscorlib";

// System.TimeSpan, in 100 ns ticks.
struct TimeSpan {
  std::int64_t ticks = 0;
  friend bool operator==(const TimeSpan&, const TimeSpan&) = default;
};

// System.DateTime as stored: ticks in the low 62 bits, the DateTimeKind in the top two.
struct DateTime {
  std::uint64_t raw = 0;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// System.Decimal in the invariant-culture text the format stores, e.g. "-12.50".
struct Decimal {
  std::string text;
  friend bool operator==(const Decimal&, const Decimal&) = default;
};

class Value {
 public:
  // The alternatives map one-to-one onto the format's primitive types, in its numbering order;
  // char16_t is System.Char (one UTF-16 code unit).
  using Storage =
      std::variant<std::monostate, bool, std::uint8_t, char16_t, Decimal, double, std::int16_t,
                   std::int32_t, std::int64_t, std::int8_t, float, TimeSpan, DateTime,
                   std::uint16_t, std::uint32_t, std::uint64_t, std::string, ObjectPtr, ArrayPtr>;

  // Implicit on purpose, so that members and items read like the data they hold.
  Value() = default;
  Value(std::nullptr_t) {}                                 // NOLINT
  Value(bool v) : storage_(v) {}                           // NOLINT
  Value(std::uint8_t v) : storage_(v) {}                   // NOLINT
  Value(std::int8_t v) : storage_(v) {}                    // NOLINT
  Value(char16_t v) : storage_(v) {}                       // NOLINT
  Value(std::int16_t v) : storage_(v) {}                   // NOLINT
  Value(std::uint16_t v) : storage_(v) {}                  // NOLINT
  Value(std::int32_t v) : storage_(v) {}                   // NOLINT
  Value(std::uint32_t v) : storage_(v) {}                  // NOLINT
  Value(std::int64_t v) : storage_(v) {}                   // NOLINT
  Value(std::uint64_t v) : storage_(v) {}                  // NOLINT
  Value(float v) : storage_(v) {}                          // NOLINT
  Value(double v) : storage_(v) {}                         // NOLINT
  Value(Decimal v) : storage_(std::move(v)) {}             // NOLINT
  Value(TimeSpan v) : storage_(v) {}                       // NOLINT
  Value(DateTime v) : storage_(v) {}                       // NOLINT
  Value(std::string v) : storage_(std::move(v)) {}         // NOLINT
  Value(std::string_view v) : storage_(std::string(v)) {}  // NOLINT
  Value(const char* v) : storage_(std::string(v)) {}       // NOLINT
  Value(ObjectPtr v) : storage_(std::move(v)) {}           // NOLINT
  Value(ArrayPtr v) : storage_(std::move(v)) {}            // NOLINT
  // A plain char would silently become an Int32; say char16_t or std::string.
  Value(char) = delete;

  const Storage& storage() const { return storage_; }
  // An empty shared pointer counts as null too.
  bool isNull() const;

  template <typename T>
  const T* GetIf() const {
    return std::get_if<T>(&storage_);
  }
  const std::string* string() const { return GetIf<std::string>(); }
  // The instance or array held, or nullptr.
  const Object* object() const;
  const Array* array() const;

 private:
  Storage storage_;
};

struct Member {
  std::string name;
  Value value;
};

struct Object {
  // The .NET full type name, e.g. "Game.Save.Patient".
  std::string className;
  // The assembly's name; empty means the default the writer is given.
  std::string library;
  // In the order the class declares its fields.
  std::vector<Member> members;

  const Value* Find(std::string_view name) const;
  // Appends a member; returns *this for chaining.
  Object& Add(std::string name, Value value);
};

struct Array {
  // The .NET full type name of the element type: a class ("Game.Save.Patient"), or with
  // kSystemLibrary a built-in one ("System.Int32", "System.String", "System.Object") or an array
  // type ("System.Int32[]") for jagged arrays.
  std::string elementClass;
  // As for Object::library.
  std::string elementLibrary;
  std::vector<Value> items;
};

ObjectPtr MakeObject(std::string className, std::string library = {});
ArrayPtr MakeArray(std::string elementClass, std::vector<Value> items,
                   std::string elementLibrary = {});

}  // namespace engine::nrbf
