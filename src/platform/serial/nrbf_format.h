#pragma once
// The numbering of MS-NRBF records, types and primitives, and the rules the reader and the writer
// must agree on (type names, text checks). Internal to src/platform/serial.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/serial/nrbf_value.h"

namespace engine::nrbf::format {

enum class RecordType : std::uint8_t {
  kSerializedStreamHeader = 0,
  kClassWithId = 1,
  kSystemClassWithMembers = 2,
  kClassWithMembers = 3,
  kSystemClassWithMembersAndTypes = 4,
  kClassWithMembersAndTypes = 5,
  kBinaryObjectString = 6,
  kBinaryArray = 7,
  kMemberPrimitiveTyped = 8,
  kMemberReference = 9,
  kObjectNull = 10,
  kMessageEnd = 11,
  kBinaryLibrary = 12,
  kObjectNullMultiple256 = 13,
  kObjectNullMultiple = 14,
  kArraySinglePrimitive = 15,
  kArraySingleObject = 16,
  kArraySingleString = 17,
};

enum class BinaryType : std::uint8_t {
  kPrimitive = 0,
  kString = 1,
  kObject = 2,
  kSystemClass = 3,
  kClass = 4,
  kObjectArray = 5,
  kStringArray = 6,
  kPrimitiveArray = 7,
};

enum class PrimitiveType : std::uint8_t {
  kBoolean = 1,
  kByte = 2,
  kChar = 3,
  kDecimal = 5,
  kDouble = 6,
  kInt16 = 7,
  kInt32 = 8,
  kInt64 = 9,
  kSByte = 10,
  kSingle = 11,
  kTimeSpan = 12,
  kDateTime = 13,
  kUInt16 = 14,
  kUInt32 = 15,
  kUInt64 = 16,
  kNull = 17,
  kString = 18,
};

enum class BinaryArrayType : std::uint8_t {
  kSingle = 0,
  kJagged = 1,
  kRectangular = 2,
  kSingleOffset = 3,
  kJaggedOffset = 4,
  kRectangularOffset = 5,
};

// A member's or an array element's declared type: the BinaryTypeEnumeration and its additional
// info. For kClass the writer fills `library`, the reader `library_id` (the name may come later).
struct TypeInfo {
  BinaryType type = BinaryType::kObject;
  PrimitiveType primitive = PrimitiveType::kNull;
  std::string className;
  std::string library;
  std::int32_t library_id = 0;
};

// A primitive type that may stand in a member or an array (not Null, not String).
bool IsValuePrimitive(std::uint8_t code);
// The primitive a value holds, if it holds one.
std::optional<PrimitiveType> PrimitiveOf(const Value& value);
// "System.Int32" and so on.
std::string_view PrimitiveName(PrimitiveType type);

// The declared type .NET records for a type given by name and assembly.
TypeInfo TypeFor(std::string_view type_name, std::string_view library);
// The inverse of TypeFor: the type's name and assembly.
std::string TypeName(const TypeInfo& info);
std::string TypeLibrary(const TypeInfo& info);
// Whether values of the type are arrays (then BinaryArray writes it as jagged).
bool IsArrayType(const TypeInfo& info);
// Whether the type is a class or struct, recorded by a class record.
bool IsClassType(const TypeInfo& info);

bool IsValidUtf8(std::string_view text);
// The invariant-culture form .NET writes: optional '-', digits, optional '.' and digits, within
// System.Decimal's 29 significant digits.
bool IsValidDecimal(std::string_view text);

}  // namespace engine::nrbf::format
