#pragma once
// Inside the MS-NRBF reader, not for use beyond serial/: the checked byte cursor, the nodes that
// records define and the reader that turns them into an object graph.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/serial/nrbf_format.h"
#include "platform/serial/nrbf_reader.h"

namespace engine::nrbf::reading {

using format::BinaryArrayType;
using format::BinaryType;
using format::PrimitiveType;
using format::RecordType;
using format::TypeInfo;

struct Failure {
  std::string message;
};

[[noreturn]] inline void Fail(std::size_t offset, const std::string& message) {
  throw Failure{"offset " + std::to_string(offset) + ": " + message};
}

// The input, read front to back: every read is checked against the bytes left.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t offset() const { return pos_; }
  std::size_t remaining() const { return bytes_.size() - pos_; }

  void Need(std::size_t n, std::string_view what) const {
    if (n > remaining()) Fail(pos_, "truncated " + std::string(what));
  }

  std::uint8_t Byte(std::string_view what) {
    Need(1, what);
    return bytes_[pos_++];
  }

  template <typename T>
  T Little(std::string_view what) {
    Need(sizeof(T), what);
    std::make_unsigned_t<T> u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      u = static_cast<std::make_unsigned_t<T>>(
          u | (std::make_unsigned_t<T>{bytes_[pos_ + i]} << (8 * i)));
    }
    pos_ += sizeof(T);
    return static_cast<T>(u);
  }

  std::int32_t Int32(std::string_view what) { return Little<std::int32_t>(what); }

  // A count that must be non-negative.
  std::size_t Count(std::string_view what) {
    const std::size_t at = pos_;
    const std::int32_t n = Int32(what);
    if (n < 0) Fail(at, "negative " + std::string(what) + " " + std::to_string(n));
    return static_cast<std::size_t>(n);
  }

  // LengthPrefixedString: a byte length in at most five 7-bit groups, then UTF-8.
  std::string String(std::string_view what) {
    const std::size_t at = pos_;
    std::uint32_t length = 0;
    for (int i = 0;; ++i) {
      const std::uint8_t b = Byte(what);
      if (i == 4 && b > 0x07) Fail(at, "length of " + std::string(what) + " exceeds 2^31-1");
      length |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
      if ((b & 0x80) == 0) break;
    }
    if (length > remaining()) {
      Fail(at, "truncated " + std::string(what) + " (" + std::to_string(length) +
                   " bytes declared, " + std::to_string(remaining()) + " left)");
    }
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
    if (!format::IsValidUtf8(s)) Fail(at, std::string(what) + " is not UTF-8");
    pos_ += length;
    return s;
  }

  // System.Char, stored as the UTF-8 encoding of one UTF-16 unit.
  char16_t Char() {
    const std::size_t at = pos_;
    const std::uint8_t b0 = Byte("Char");
    std::uint32_t c = 0;
    if (b0 < 0x80) {
      c = b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      c = ((b0 & 0x1Fu) << 6) | Continuation(at);
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      c = (b0 & 0x0Fu) << 12;
      c |= Continuation(at) << 6;
      c |= Continuation(at);
      if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) Fail(at, "malformed Char");
    } else {
      Fail(at, "malformed Char");
    }
    return static_cast<char16_t>(c);
  }

  Value Primitive(PrimitiveType type) {
    const std::size_t at = pos_;
    switch (type) {
      case PrimitiveType::kBoolean:
        return Value(Byte("Boolean") != 0);
      case PrimitiveType::kByte:
        return Value(Byte("Byte"));
      case PrimitiveType::kChar:
        return Value(Char());
      case PrimitiveType::kDecimal: {
        std::string text = String("Decimal");
        if (!format::IsValidDecimal(text)) Fail(at, "malformed Decimal \"" + text + "\"");
        return Value(Decimal{std::move(text)});
      }
      case PrimitiveType::kDouble:
        return Value(std::bit_cast<double>(Little<std::uint64_t>("Double")));
      case PrimitiveType::kInt16:
        return Value(Little<std::int16_t>("Int16"));
      case PrimitiveType::kInt32:
        return Value(Little<std::int32_t>("Int32"));
      case PrimitiveType::kInt64:
        return Value(Little<std::int64_t>("Int64"));
      case PrimitiveType::kSByte:
        return Value(Little<std::int8_t>("SByte"));
      case PrimitiveType::kSingle:
        return Value(std::bit_cast<float>(Little<std::uint32_t>("Single")));
      case PrimitiveType::kTimeSpan:
        return Value(TimeSpan{Little<std::int64_t>("TimeSpan")});
      case PrimitiveType::kDateTime:
        return Value(DateTime{Little<std::uint64_t>("DateTime")});
      case PrimitiveType::kUInt16:
        return Value(Little<std::uint16_t>("UInt16"));
      case PrimitiveType::kUInt32:
        return Value(Little<std::uint32_t>("UInt32"));
      case PrimitiveType::kUInt64:
        return Value(Little<std::uint64_t>("UInt64"));
      case PrimitiveType::kNull:
      case PrimitiveType::kString:
        break;
    }
    Fail(at, "primitive type " + std::to_string(static_cast<int>(type)) + " has no value");
  }

 private:
  std::uint32_t Continuation(std::size_t at) {
    const std::uint8_t b = Byte("Char");
    if ((b & 0xC0) != 0x80) Fail(at, "malformed Char");
    return b & 0x3Fu;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// What a record defines, for checking it against the type declared where it stands.
enum class Kind { kString, kInstance, kArray };

inline bool Accepts(const TypeInfo& declared, Kind kind) {
  switch (declared.type) {
    case BinaryType::kObject:
      return true;
    case BinaryType::kString:
      return kind == Kind::kString;
    case BinaryType::kPrimitive:
      return false;
    default:
      return kind == (format::IsArrayType(declared) ? Kind::kArray : Kind::kInstance);
  }
}

inline std::string_view KindName(Kind kind) {
  switch (kind) {
    case Kind::kString:
      return "a string";
    case Kind::kInstance:
      return "a class instance";
    case Kind::kArray:
      return "an array";
  }
  return "";
}

struct ClassMeta {
  std::string name;
  bool system = false;
  std::int32_t library_id = 0;
  std::vector<std::string> member_names;
  std::vector<TypeInfo> member_types;
};

// A member or an item: a value read in place, or the id of the record that holds it.
struct Slot {
  Value value;
  std::int32_t ref = 0;
};

struct StringNode {
  std::string text;
};
struct ObjectNode {
  const ClassMeta* meta;
  std::vector<Slot> slots;
};
struct ArrayNode {
  TypeInfo element;
  std::size_t length;
  std::vector<Slot> items;
};
struct Node {
  std::variant<StringNode, ObjectNode, ArrayNode> data;
  std::size_t offset;  // where its record starts, for messages
  std::int32_t id = 0;
};

inline Kind KindOf(const Node& n) {
  if (std::holds_alternative<StringNode>(n.data)) return Kind::kString;
  if (std::holds_alternative<ObjectNode>(n.data)) return Kind::kInstance;
  return Kind::kArray;
}

/// Reads the records of one stream into nodes by id, then checks and links them into the
/// object graph. Any fault throws Failure with the offset of the record at fault.
class GraphReader {
 public:
  GraphReader(std::span<const std::uint8_t> bytes, const ReadOptions& options)
      : in_(bytes), options_(options) {}
  Object Run() {
    const std::int32_t root_id = Header();
    Records();
    return Build(root_id);
  }

 private:
  // A record whose members or items are still to be read.
  struct Frame {
    Node* node;
    std::size_t next;
  };

  // The record stream (nrbf_reader.cpp).
  std::int32_t Header();
  void Records();
  static bool IsObjectRecord(std::uint8_t code);
  static bool IsArrayRecord(std::uint8_t code);
  void Push(Node* node, std::size_t at);
  void FillNext();
  Node* Define(std::int32_t id, Node node);
  void Claim(std::size_t values, std::size_t at);
  void Library(std::size_t at);
  std::int32_t DefineString(std::size_t at);

  // Class and array records with their type metadata (nrbf_read_classes.cpp).
  PrimitiveType PrimitiveCode(std::uint8_t code, std::size_t at);
  TypeInfo Type(std::uint8_t code, std::size_t at);
  Node* DefineObject(RecordType record, std::size_t at);
  const ClassMeta* SharedClass(std::size_t at);
  const ClassMeta* DefineClass(RecordType record, std::int32_t id, std::size_t at);
  void ReadMembers(RecordType record, ClassMeta& m, std::size_t at);
  Node* DefineArray(RecordType record, std::size_t at);
  const std::string& LibraryName(std::int32_t id, std::size_t at) const;

  // Checking references and linking the graph (nrbf_read_links.cpp).
  Object Build(std::int32_t root_id);
  void CheckRoot(std::int32_t root_id) const;
  void CheckLibraries() const;
  void CheckReferences(const Node& node) const;
  Value Link(const Node& node, const std::unordered_map<std::int32_t, Value>& linked);
  Value Resolve(const Slot& s, const std::unordered_map<std::int32_t, Value>& linked);
  std::vector<std::int32_t> Walk(std::int32_t root_id);

  Cursor in_;
  const ReadOptions& options_;
  std::vector<Frame> stack_;
  // Node-based maps: pointers to their values stay valid as they grow.
  std::unordered_map<std::int32_t, Node> nodes_;
  std::unordered_map<std::int32_t, ClassMeta> metas_;
  std::unordered_map<std::int32_t, std::string> libraries_;
  std::size_t values_ = 0;
  std::size_t text_bytes_ = 0;
};

}  // namespace engine::nrbf::reading
