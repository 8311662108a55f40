/*
 * Translates between the numeric type codes of the format, .NET type names and the C++
 * alternatives of Value, and checks text before it is accepted as a string or decimal. One table
 * of primitives serves the lookups by code, by name and by type. TypeFor turns a name and library
 * into a TypeInfo, and TypeName and TypeLibrary turn it back. The functions keep no state, so they
 * can be called in any order.
 */
#include "platform/serial/nrbf_format.h"

#include <array>
#include <utility>

namespace engine::nrbf::format {
namespace {

struct PrimitiveEntry {
  PrimitiveType type;
  std::string_view name;
};

// Null and String are left out on purpose of the lookups: neither has a value that can stand in
// place. The size must match the rows, because a surplus entry would be zeroed and would match
// code 0 and an empty name.
constexpr std::array<PrimitiveEntry, 15> kPrimitives = {{
    {PrimitiveType::kBoolean, "System.Boolean"},
    {PrimitiveType::kByte, "System.Byte"},
    {PrimitiveType::kChar, "System.Char"},
    {PrimitiveType::kDecimal, "System.Decimal"},
    {PrimitiveType::kDouble, "System.Double"},
    {PrimitiveType::kInt16, "System.Int16"},
    {PrimitiveType::kInt32, "System.Int32"},
    {PrimitiveType::kInt64, "System.Int64"},
    {PrimitiveType::kSByte, "System.SByte"},
    {PrimitiveType::kSingle, "System.Single"},
    {PrimitiveType::kTimeSpan, "System.TimeSpan"},
    {PrimitiveType::kDateTime, "System.DateTime"},
    {PrimitiveType::kUInt16, "System.UInt16"},
    {PrimitiveType::kUInt32, "System.UInt32"},
    {PrimitiveType::kUInt64, "System.UInt64"},
}};

std::optional<PrimitiveType> PrimitiveNamed(std::string_view name) {
  for (const PrimitiveEntry& e : kPrimitives) {
    if (e.name == name) return e.type;
  }
  return std::nullopt;
}

constexpr std::string_view kArraySuffix = "[]";

bool EndsWithArraySuffix(std::string_view name) {
  // Strictly longer, so that a bare "[]" without an element name is not taken for an array.
  return name.size() > kArraySuffix.size() &&
         name.substr(name.size() - kArraySuffix.size()) == kArraySuffix;
}

}  // namespace

// Works on the raw byte, so codes outside the enum can be tested before they are cast: 8 passes,
// while 0, 4, 17 and 18 do not.
bool IsValuePrimitive(std::uint8_t code) {
  for (const PrimitiveEntry& e : kPrimitives) {
    if (static_cast<std::uint8_t>(e.type) == code) return true;
  }
  return false;
}

std::optional<PrimitiveType> PrimitiveOf(const Value& value) {
  // Each alternative needs its own exact overload. Without the one for float, for example, a float
  // would silently promote to double and be reported as kDouble.
  struct Visitor {
    std::optional<PrimitiveType> operator()(std::monostate) const { return std::nullopt; }
    std::optional<PrimitiveType> operator()(bool) const { return PrimitiveType::kBoolean; }
    std::optional<PrimitiveType> operator()(std::uint8_t) const { return PrimitiveType::kByte; }
    std::optional<PrimitiveType> operator()(char16_t) const { return PrimitiveType::kChar; }
    std::optional<PrimitiveType> operator()(const Decimal&) const {
      return PrimitiveType::kDecimal;
    }
    std::optional<PrimitiveType> operator()(double) const { return PrimitiveType::kDouble; }
    std::optional<PrimitiveType> operator()(std::int16_t) const { return PrimitiveType::kInt16; }
    std::optional<PrimitiveType> operator()(std::int32_t) const { return PrimitiveType::kInt32; }
    std::optional<PrimitiveType> operator()(std::int64_t) const { return PrimitiveType::kInt64; }
    std::optional<PrimitiveType> operator()(std::int8_t) const { return PrimitiveType::kSByte; }
    std::optional<PrimitiveType> operator()(float) const { return PrimitiveType::kSingle; }
    std::optional<PrimitiveType> operator()(TimeSpan) const { return PrimitiveType::kTimeSpan; }
    std::optional<PrimitiveType> operator()(DateTime) const { return PrimitiveType::kDateTime; }
    std::optional<PrimitiveType> operator()(std::uint16_t) const { return PrimitiveType::kUInt16; }
    std::optional<PrimitiveType> operator()(std::uint32_t) const { return PrimitiveType::kUInt32; }
    std::optional<PrimitiveType> operator()(std::uint64_t) const { return PrimitiveType::kUInt64; }
    // Strings, objects and arrays are not primitives here, and neither is the empty value; they
    // all give nullopt.
    std::optional<PrimitiveType> operator()(const std::string&) const { return std::nullopt; }
    std::optional<PrimitiveType> operator()(const ObjectPtr&) const { return std::nullopt; }
    std::optional<PrimitiveType> operator()(const ArrayPtr&) const { return std::nullopt; }
  };
  return std::visit(Visitor{}, value.storage());
}

std::string_view PrimitiveName(PrimitiveType type) {
  for (const PrimitiveEntry& e : kPrimitives) {
    if (e.type == type) return e.name;
  }
  // Reached for types missing from the table, such as kNull and kString.
  return "System.Object";
}

TypeInfo TypeFor(std::string_view type_name, std::string_view library) {
  TypeInfo info;
  // The library is tested before the name, so even a type called "System.Int32" becomes kClass
  // when it comes from another library. Array names from such a library, like "Game.Item[]", take
  // this path too and keep their suffix in className.
  if (library != kSystemLibrary) {
    info.type = BinaryType::kClass;
    info.className = std::string(type_name);
    info.library = std::string(library);
    return info;
  }
  if (type_name == "System.Object") {
    info.type = BinaryType::kObject;
  } else if (type_name == "System.String") {
    info.type = BinaryType::kString;
  } else if (type_name == "System.Object[]") {
    info.type = BinaryType::kObjectArray;
  } else if (type_name == "System.String[]") {
    info.type = BinaryType::kStringArray;
  } else if (auto p = PrimitiveNamed(type_name)) {
    info.type = BinaryType::kPrimitive;
    info.primitive = *p;
  } else if (auto e = EndsWithArraySuffix(type_name)
                          ? PrimitiveNamed(type_name.substr(0, type_name.size() - 2))
                          : std::nullopt) {
    // "System.Int32[]" loses its last two characters, is found as System.Int32 and ends up here
    // with kInt32. "System.Int32[][]" is cut to "System.Int32[]", which is not in the table, so it
    // falls through to kSystemClass.
    info.type = BinaryType::kPrimitiveArray;
    info.primitive = *e;
  } else {
    // `library` stays empty here, since TypeLibrary supplies the system library for every type but
    // kClass.
    info.type = BinaryType::kSystemClass;
    info.className = std::string(type_name);
  }
  return info;
}

std::string TypeName(const TypeInfo& info) {
  switch (info.type) {
    case BinaryType::kPrimitive:
      return std::string(PrimitiveName(info.primitive));
    case BinaryType::kString:
      return "System.String";
    case BinaryType::kObject:
      return "System.Object";
    case BinaryType::kSystemClass:
    case BinaryType::kClass:
      return info.className;
    case BinaryType::kObjectArray:
      return "System.Object[]";
    case BinaryType::kStringArray:
      return "System.String[]";
    case BinaryType::kPrimitiveArray:
      // Puts back the suffix that TypeFor cut off, so kInt32 gives "System.Int32[]" again.
      return std::string(PrimitiveName(info.primitive)) + std::string(kArraySuffix);
  }
  return "System.Object";
}

std::string TypeLibrary(const TypeInfo& info) {
  // Uses only `library`; a TypeInfo that carries just a `library_id` gives an empty string for
  // kClass.
  return info.type == BinaryType::kClass ? info.library : std::string(kSystemLibrary);
}

bool IsArrayType(const TypeInfo& info) {
  switch (info.type) {
    case BinaryType::kObjectArray:
    case BinaryType::kStringArray:
    case BinaryType::kPrimitiveArray:
      return true;
    case BinaryType::kSystemClass:
    case BinaryType::kClass:
      // Arrays without a code of their own are recorded as classes, so only the name tells them
      // apart.
      return EndsWithArraySuffix(info.className);
    default:
      return false;
  }
}

bool IsClassType(const TypeInfo& info) {
  // Not the plain opposite of IsArrayType: primitives, strings and System.Object are neither.
  return (info.type == BinaryType::kSystemClass || info.type == BinaryType::kClass) &&
         !EndsWithArraySuffix(info.className);
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    std::uint32_t cp = 0;
    // The smallest code point that needs this length. It exposes overlong forms: C0 80 decodes to
    // 0, which is below 0x80.
    std::uint32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
      len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
      // A continuation byte in the lead position, or a lead of F8 and above, ends up here.
      return false;
    }
    // Checked before the loop reads ahead, and by subtraction, so that the sum i + len is not
    // needed.
    if (text.size() - i < len) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and then
      // 0x20AC, which is above the minimum of 0x800.
      cp = (cp << 6) | (b & 0x3F);
    }
    // Surrogates are refused even when well formed as bytes, such as ED A0 80 for U+D800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

bool IsValidDecimal(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  std::size_t int_digits = 0;
  std::size_t significant = 0;
  bool leading = true;
  // Counts significant digits across both parts. `leading` is not reset at the point, so "0.001"
  // has one significant digit, while "1.00" has three because zeros after the first nonzero digit
  // count.
  auto digit = [&](char c) {
    if (c < '0' || c > '9') return false;
    if (c != '0') leading = false;
    if (!leading) ++significant;
    return true;
  };
  while (i < text.size() && digit(text[i])) ++i, ++int_digits;
  // At least one digit must come before the point, so "-", ".5" and empty text fail.
  if (int_digits == 0) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    std::size_t frac_digits = 0;
    while (i < text.size() && digit(text[i])) ++i, ++frac_digits;
    // A point needs digits after it, and 28 is the largest scale that System.Decimal can hold.
    if (frac_digits == 0 || frac_digits > 28) return false;
  }
  // Anything left over fails the text: "1e5" stops at the "e" with i = 1 of 3.
  return i == text.size() && significant <= 29;
}

}  // namespace engine::nrbf::format
