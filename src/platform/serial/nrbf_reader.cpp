#include "platform/serial/nrbf_reader.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "platform/serial/nrbf_format.h"

namespace engine::nrbf {
namespace {

using format::BinaryArrayType;
using format::BinaryType;
using format::PrimitiveType;
using format::RecordType;
using format::TypeInfo;

struct Failure {
  std::string message;
};

[[noreturn]] void Fail(std::size_t offset, const std::string& message) {
  throw Failure{"offset " + std::to_string(offset) + ": " + message};
}

std::string RecordName(std::uint8_t code) {
  static constexpr std::string_view kNames[] = {"SerializationHeader",
                                                "ClassWithId",
                                                "SystemClassWithMembers",
                                                "ClassWithMembers",
                                                "SystemClassWithMembersAndTypes",
                                                "ClassWithMembersAndTypes",
                                                "BinaryObjectString",
                                                "BinaryArray",
                                                "MemberPrimitiveTyped",
                                                "MemberReference",
                                                "ObjectNull",
                                                "MessageEnd",
                                                "BinaryLibrary",
                                                "ObjectNullMultiple256",
                                                "ObjectNullMultiple",
                                                "ArraySinglePrimitive",
                                                "ArraySingleObject",
                                                "ArraySingleString"};
  if (code < std::size(kNames)) return std::string(kNames[code]);
  return "unknown record type " + std::to_string(code);
}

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

bool Accepts(const TypeInfo& declared, Kind kind) {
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

std::string_view KindName(Kind kind) {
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

Kind KindOf(const Node& n) {
  if (std::holds_alternative<StringNode>(n.data)) return Kind::kString;
  if (std::holds_alternative<ObjectNode>(n.data)) return Kind::kInstance;
  return Kind::kArray;
}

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

  std::int32_t Header() {
    const std::uint8_t first = in_.Byte("SerializationHeader");
    if (first != static_cast<std::uint8_t>(RecordType::kSerializedStreamHeader)) {
      Fail(0, "not an MS-NRBF stream: starts with " + RecordName(first));
    }
    const std::int32_t root_id = in_.Int32("SerializationHeader");
    in_.Int32("SerializationHeader");  // header id: .NET writes -1 and ignores it
    const std::size_t at = in_.offset();
    const std::int32_t major = in_.Int32("SerializationHeader");
    const std::int32_t minor = in_.Int32("SerializationHeader");
    if (major != 1 || minor != 0) {
      Fail(at, "unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
    }
    return root_id;
  }

  void Records() {
    for (;;) {
      if (!stack_.empty()) {
        FillNext();
        continue;
      }
      const std::size_t at = in_.offset();
      const std::uint8_t code = in_.Byte("record");
      switch (static_cast<RecordType>(code)) {
        case RecordType::kMessageEnd:
          if (in_.remaining() != 0) Fail(in_.offset(), "trailing bytes after MessageEnd");
          return;
        case RecordType::kBinaryLibrary:
          Library(at);
          break;
        case RecordType::kBinaryObjectString:
          DefineString(at);
          break;
        default:
          if (IsObjectRecord(code)) {
            Push(DefineObject(static_cast<RecordType>(code), at), at);
          } else if (IsArrayRecord(code)) {
            Push(DefineArray(static_cast<RecordType>(code), at), at);
          } else {
            Fail(at, "unexpected " + RecordName(code) + " at top level");
          }
      }
    }
  }

  static bool IsObjectRecord(std::uint8_t code) {
    return code >= static_cast<std::uint8_t>(RecordType::kClassWithId) &&
           code <= static_cast<std::uint8_t>(RecordType::kClassWithMembersAndTypes);
  }
  static bool IsArrayRecord(std::uint8_t code) {
    return code == static_cast<std::uint8_t>(RecordType::kBinaryArray) ||
           (code >= static_cast<std::uint8_t>(RecordType::kArraySinglePrimitive) &&
            code <= static_cast<std::uint8_t>(RecordType::kArraySingleString));
  }

  void Push(Node* node, std::size_t at) {
    const bool empty = std::visit(
        [](const auto& n) {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, ObjectNode>) return n.slots.empty();
          if constexpr (std::is_same_v<T, ArrayNode>) return n.length == 0;
          return true;
        },
        node->data);
    if (empty) return;
    if (stack_.size() >= options_.maxDepth) {
      Fail(at, "records nested deeper than " + std::to_string(options_.maxDepth));
    }
    stack_.push_back(Frame{node, 0});
  }

  // Reads the next member or item of the innermost open record.
  void FillNext() {
    Frame& f = stack_.back();
    auto* object = std::get_if<ObjectNode>(&f.node->data);
    auto* array = object == nullptr ? &std::get<ArrayNode>(f.node->data) : nullptr;
    const std::size_t count = object != nullptr ? object->slots.size() : array->length;
    if (f.next == count) {
      stack_.pop_back();
      return;
    }
    const TypeInfo& declared =
        object != nullptr ? object->meta->member_types[f.next] : array->element;
    auto slot = [&]() -> Slot& {
      if (object != nullptr) return object->slots[f.next++];
      ++f.next;
      return array->items.emplace_back();
    };
    if (declared.type == BinaryType::kPrimitive) {
      slot().value = in_.Primitive(declared.primitive);
      return;
    }

    std::size_t at = in_.offset();
    std::uint8_t code = in_.Byte("record");
    while (code == static_cast<std::uint8_t>(RecordType::kBinaryLibrary)) {
      Library(at);
      at = in_.offset();
      code = in_.Byte("record");
    }
    auto expect = [&](Kind kind) {
      if (!Accepts(declared, kind)) {
        Fail(at,
             std::string(KindName(kind)) + " where " + format::TypeName(declared) + " is declared");
      }
    };
    switch (static_cast<RecordType>(code)) {
      case RecordType::kObjectNull:
        slot();
        return;
      case RecordType::kObjectNullMultiple256:
      case RecordType::kObjectNullMultiple: {
        if (array == nullptr) Fail(at, RecordName(code) + " outside an array");
        const std::size_t run = code == static_cast<std::uint8_t>(RecordType::kObjectNullMultiple)
                                    ? in_.Count("null count")
                                    : in_.Byte("null count");
        if (run == 0 || run > array->length - f.next) {
          Fail(at, "run of " + std::to_string(run) + " nulls does not fit the array");
        }
        array->items.resize(array->items.size() + run);
        f.next += run;
        return;
      }
      case RecordType::kMemberReference: {
        const std::int32_t id = in_.Int32("MemberReference");
        if (id == 0) Fail(at, "reference to id 0");
        slot().ref = id;
        return;
      }
      case RecordType::kMemberPrimitiveTyped: {
        if (declared.type != BinaryType::kObject) {
          Fail(at, "a boxed primitive where " + format::TypeName(declared) + " is declared");
        }
        const PrimitiveType type = PrimitiveCode(in_.Byte("MemberPrimitiveTyped"), at);
        slot().value = in_.Primitive(type);
        return;
      }
      case RecordType::kBinaryObjectString:
        expect(Kind::kString);
        slot().ref = DefineString(at);
        return;
      default:
        break;
    }
    if (IsObjectRecord(code)) {
      expect(Kind::kInstance);
      Slot& s = slot();
      Node* node = DefineObject(static_cast<RecordType>(code), at);
      s.ref = node->id;
      Push(node, at);  // last: it may move the frame f refers to
    } else if (IsArrayRecord(code)) {
      expect(Kind::kArray);
      Slot& s = slot();
      Node* node = DefineArray(static_cast<RecordType>(code), at);
      s.ref = node->id;
      Push(node, at);
    } else {
      Fail(at, "unexpected " + RecordName(code) + " as a member or item");
    }
  }

  Node* Define(std::int32_t id, Node node) {
    if (id == 0) Fail(node.offset, "object id 0");
    node.id = id;
    const std::size_t at = node.offset;
    auto [it, fresh] = nodes_.try_emplace(id, std::move(node));
    if (!fresh) Fail(at, "object id " + std::to_string(id) + " defined twice");
    return &it->second;
  }

  void Claim(std::size_t values, std::size_t at) {
    if (values > options_.maxValues - values_) {
      Fail(at, "more than " + std::to_string(options_.maxValues) + " members and items");
    }
    values_ += values;
  }

  void Library(std::size_t at) {
    const std::int32_t id = in_.Int32("BinaryLibrary");
    std::string name = in_.String("library name");
    if (id == 0) Fail(at, "library id 0");
    if (name.empty()) Fail(at, "empty library name");
    if (!libraries_.emplace(id, std::move(name)).second) {
      Fail(at, "library id " + std::to_string(id) + " defined twice");
    }
  }

  std::int32_t DefineString(std::size_t at) {
    const std::int32_t id = in_.Int32("BinaryObjectString");
    std::string text = in_.String("string");
    Define(id, Node{StringNode{std::move(text)}, at});
    return id;
  }

  PrimitiveType PrimitiveCode(std::uint8_t code, std::size_t at) {
    if (!format::IsValuePrimitive(code)) Fail(at, "bad primitive type " + std::to_string(code));
    return static_cast<PrimitiveType>(code);
  }

  // BinaryTypeEnumeration and its additional info.
  TypeInfo Type(std::uint8_t code, std::size_t at) {
    TypeInfo t;
    if (code > static_cast<std::uint8_t>(BinaryType::kPrimitiveArray)) {
      Fail(at, "bad binary type " + std::to_string(code));
    }
    t.type = static_cast<BinaryType>(code);
    switch (t.type) {
      case BinaryType::kPrimitive:
      case BinaryType::kPrimitiveArray:
        t.primitive = PrimitiveCode(in_.Byte("primitive type"), at);
        break;
      case BinaryType::kSystemClass:
        t.className = in_.String("class name");
        break;
      case BinaryType::kClass:
        t.className = in_.String("class name");
        t.library_id = in_.Int32("library id");
        break;
      default:
        break;
    }
    if (t.type == BinaryType::kSystemClass || t.type == BinaryType::kClass) {
      if (t.className.empty()) Fail(at, "empty class name");
    }
    return t;
  }

  Node* DefineObject(RecordType record, std::size_t at) {
    const ClassMeta* meta = nullptr;
    std::int32_t id = 0;
    if (record == RecordType::kClassWithId) {
      id = in_.Int32("ClassWithId");
      const std::int32_t meta_id = in_.Int32("ClassWithId");
      auto it = metas_.find(meta_id);
      if (it == metas_.end()) {
        Fail(at, "ClassWithId names class metadata " + std::to_string(meta_id) +
                     ", which is not defined before it");
      }
      meta = &it->second;
    } else {
      ClassMeta m;
      id = in_.Int32("class record");
      m.name = in_.String("class name");
      m.system = record == RecordType::kSystemClassWithMembers ||
                 record == RecordType::kSystemClassWithMembersAndTypes;
      const std::size_t count = in_.Count("member count");
      // Every member name takes at least a byte.
      in_.Need(count, "member names");
      m.member_names.reserve(count);
      std::unordered_set<std::string_view> seen;
      for (std::size_t i = 0; i < count; ++i) {
        m.member_names.push_back(in_.String("member name"));
      }
      for (const std::string& n : m.member_names) {
        if (n.empty()) Fail(at, "empty member name in " + m.name);
        if (!seen.insert(n).second) Fail(at, "member " + n + " repeated in " + m.name);
      }
      if (record == RecordType::kClassWithMembersAndTypes ||
          record == RecordType::kSystemClassWithMembersAndTypes) {
        in_.Need(count, "member types");
        std::vector<std::uint8_t> codes(count);
        for (auto& c : codes) c = in_.Byte("member type");
        m.member_types.reserve(count);
        for (std::uint8_t c : codes) m.member_types.push_back(Type(c, at));
      } else {
        // No types recorded: every member is a record of its own, as for a field of type object.
        m.member_types.resize(count);
      }
      if (!m.system) m.library_id = in_.Int32("library id");
      if (m.name.empty()) Fail(at, "empty class name");
      if (!format::IsClassType(
              format::TypeFor(m.name, m.system ? kSystemLibrary : std::string_view{}))) {
        Fail(at, "class record for built-in or array type " + m.name);
      }
      if (!metas_.emplace(id, std::move(m)).second) {
        Fail(at, "object id " + std::to_string(id) + " defined twice");
      }
      meta = &metas_.at(id);
    }
    Claim(meta->member_types.size(), at);
    return Define(id, Node{ObjectNode{meta, std::vector<Slot>(meta->member_types.size())}, at});
  }

  Node* DefineArray(RecordType record, std::size_t at) {
    const std::int32_t id = in_.Int32("array record");
    TypeInfo element;
    std::size_t length = 0;
    switch (record) {
      case RecordType::kArraySingleObject:
        length = in_.Count("array length");
        break;
      case RecordType::kArraySingleString:
        length = in_.Count("array length");
        element.type = BinaryType::kString;
        break;
      case RecordType::kArraySinglePrimitive:
        length = in_.Count("array length");
        element.type = BinaryType::kPrimitive;
        element.primitive = PrimitiveCode(in_.Byte("primitive type"), at);
        break;
      default: {
        const std::uint8_t shape = in_.Byte("BinaryArray");
        if (shape > static_cast<std::uint8_t>(BinaryArrayType::kRectangularOffset)) {
          Fail(at, "bad array shape " + std::to_string(shape));
        }
        const std::int32_t rank = in_.Int32("array rank");
        if ((shape != static_cast<std::uint8_t>(BinaryArrayType::kSingle) &&
             shape != static_cast<std::uint8_t>(BinaryArrayType::kJagged)) ||
            rank != 1) {
          Fail(at, "only single-dimensional arrays with no lower bound are supported");
        }
        length = in_.Count("array length");
        element = Type(in_.Byte("element type"), at);
        break;
      }
    }
    if (length > options_.maxValues) {
      Fail(at, "array of " + std::to_string(length) + " items exceeds the limit of " +
                   std::to_string(options_.maxValues));
    }
    // Only runs of nulls take less than a byte an item.
    if (element.type == BinaryType::kPrimitive) in_.Need(length, "array items");
    Claim(length, at);
    ArrayNode node{std::move(element), length, {}};
    node.items.reserve(std::min(length, in_.remaining()));
    return Define(id, Node{std::move(node), at});
  }

  const std::string& LibraryName(std::int32_t id, std::size_t at) const {
    auto it = libraries_.find(id);
    if (it == libraries_.end()) Fail(at, "library id " + std::to_string(id) + " is never defined");
    return it->second;
  }

  // Checks every reference and declared library, then walks the graph from the root (depth
  // first, on a stack of its own) for cycles and depth, then links the values.
  Object Build(std::int32_t root_id) {
    auto root = nodes_.find(root_id);
    if (root == nodes_.end()) {
      Fail(in_.offset(), "the header's root id " + std::to_string(root_id) + " is never defined");
    }
    if (!std::holds_alternative<ObjectNode>(root->second.data)) {
      Fail(root->second.offset, "the root record is not a class instance");
    }

    for (const auto& [id, meta] : metas_) {
      const std::size_t at = nodes_.at(id).offset;
      if (!meta.system) LibraryName(meta.library_id, at);
      for (const TypeInfo& t : meta.member_types) {
        if (t.type == BinaryType::kClass) LibraryName(t.library_id, at);
      }
    }
    for (const auto& [id, node] : nodes_) {
      const auto* object = std::get_if<ObjectNode>(&node.data);
      const auto* array = std::get_if<ArrayNode>(&node.data);
      if (object == nullptr && array == nullptr) continue;
      if (array != nullptr && array->element.type == BinaryType::kClass) {
        LibraryName(array->element.library_id, node.offset);
      }
      const auto& slots = object != nullptr ? object->slots : array->items;
      for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].ref == 0) continue;
        auto target = nodes_.find(slots[i].ref);
        if (target == nodes_.end()) {
          Fail(node.offset,
               "reference to id " + std::to_string(slots[i].ref) + ", which is never defined");
        }
        const TypeInfo& declared =
            object != nullptr ? object->meta->member_types[i] : array->element;
        if (!Accepts(declared, KindOf(target->second))) {
          Fail(node.offset, "reference to " + std::string(KindName(KindOf(target->second))) +
                                " where " + format::TypeName(declared) + " is declared");
        }
      }
    }

    std::vector<std::int32_t> order = Walk(root_id);

    std::unordered_map<std::int32_t, Value> linked;
    for (std::int32_t id : order) {
      const Node& node = nodes_.at(id);
      if (const auto* o = std::get_if<ObjectNode>(&node.data)) {
        auto object = std::make_shared<Object>();
        object->className = o->meta->name;
        object->library = o->meta->system ? std::string(kSystemLibrary)
                                          : LibraryName(o->meta->library_id, node.offset);
        object->members.reserve(o->slots.size());
        for (std::size_t i = 0; i < o->slots.size(); ++i) {
          object->members.push_back(Member{o->meta->member_names[i], Resolve(o->slots[i], linked)});
        }
        linked.emplace(id, std::move(object));
      } else {
        const auto& a = std::get<ArrayNode>(node.data);
        auto array = std::make_shared<Array>();
        array->elementClass = format::TypeName(a.element);
        array->elementLibrary = a.element.type == BinaryType::kClass
                                    ? LibraryName(a.element.library_id, node.offset)
                                    : std::string(kSystemLibrary);
        array->items.reserve(a.items.size());
        for (const Slot& s : a.items) array->items.push_back(Resolve(s, linked));
        linked.emplace(id, std::move(array));
      }
    }
    Object result = std::move(*std::get<ObjectPtr>(linked.at(root_id).storage()));
    return result;
  }

  Value Resolve(const Slot& s, const std::unordered_map<std::int32_t, Value>& linked) {
    if (s.ref == 0) return s.value;
    const Node& target = nodes_.at(s.ref);
    if (const auto* str = std::get_if<StringNode>(&target.data)) {
      // Each use is a copy: count them before making them.
      if (str->text.size() > options_.maxTextBytes - text_bytes_) {
        Fail(target.offset,
             "more than " + std::to_string(options_.maxTextBytes) + " bytes of strings");
      }
      text_bytes_ += str->text.size();
      return Value(str->text);
    }
    return linked.at(s.ref);
  }

  // The instances and arrays reachable from the root, each after everything it refers to.
  std::vector<std::int32_t> Walk(std::int32_t root_id) {
    struct Step {
      std::int32_t id;
      std::size_t next;
      std::size_t below;
    };
    std::unordered_map<std::int32_t, std::size_t> height;  // 0 while on the stack
    std::vector<std::int32_t> order;
    std::vector<Step> stack;
    auto too_deep = [&](std::int32_t id) {
      Fail(nodes_.at(id).offset,
           "the graph is nested deeper than " + std::to_string(options_.maxDepth));
    };
    height[root_id] = 0;
    stack.push_back(Step{root_id, 0, 0});
    while (!stack.empty()) {
      Step& step = stack.back();
      const Node& node = nodes_.at(step.id);
      const auto* object = std::get_if<ObjectNode>(&node.data);
      const auto& slots = object != nullptr ? object->slots : std::get<ArrayNode>(node.data).items;
      if (step.next == slots.size()) {
        const std::size_t h = step.below + 1;
        if (h > options_.maxDepth) too_deep(step.id);
        height[step.id] = h;
        order.push_back(step.id);
        stack.pop_back();
        if (!stack.empty()) stack.back().below = std::max(stack.back().below, h);
        continue;
      }
      const std::int32_t ref = slots[step.next++].ref;
      if (ref == 0 || std::holds_alternative<StringNode>(nodes_.at(ref).data)) continue;
      if (auto it = height.find(ref); it != height.end()) {
        if (it->second == 0)
          Fail(nodes_.at(ref).offset, "reference cycle through id " + std::to_string(ref));
        step.below = std::max(step.below, it->second);
        continue;
      }
      height[ref] = 0;
      stack.push_back(Step{ref, 0, 0});
      if (stack.size() > options_.maxDepth) too_deep(ref);
    }
    return order;
  }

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

}  // namespace

Result<Object> Read(std::span<const std::uint8_t> bytes, const ReadOptions& options) {
  try {
    return GraphReader(bytes, options).Run();
  } catch (const Failure& f) {
    return Error{"nrbf read: " + f.message};
  } catch (const std::bad_alloc&) {
    return Error{"nrbf read: out of memory"};
  }
}

}  // namespace engine::nrbf
