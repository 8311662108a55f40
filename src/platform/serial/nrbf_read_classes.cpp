// Class and array records of an MS-NRBF stream: class metadata (member names and types, the
// library) shared by ClassWithId, the array shapes supported, and the limits each one claims.

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/serial/nrbf_graph_reader.h"

namespace engine::nrbf::reading {

// The code is checked before the cast, so callers get a PrimitiveType that a value can have. It
// serves member types, array elements and boxed primitives alike.
PrimitiveType GraphReader::PrimitiveCode(std::uint8_t code, std::size_t at) {
  if (!format::IsValuePrimitive(code)) Fail(at, "bad primitive type " + std::to_string(code));
  return static_cast<PrimitiveType>(code);
}

// BinaryTypeEnumeration and its additional info.
TypeInfo GraphReader::Type(std::uint8_t code, std::size_t at) {
  // The offset passed in is that of the enclosing record, so a failure points at the record's
  // start and not at the faulty byte.
  TypeInfo t;
  if (code > static_cast<std::uint8_t>(BinaryType::kPrimitiveArray)) {
    Fail(at, "bad binary type " + std::to_string(code));
  }
  t.type = static_cast<BinaryType>(code);
  // What follows the code depends on the type: a primitive type byte, a class name, or a class
  // name and library id. The types under default have nothing after their code, so nothing may be
  // read for them.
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

Node* GraphReader::DefineObject(RecordType record, std::size_t at) {
  const bool shared = record == RecordType::kClassWithId;
  const std::int32_t id = in_.Int32(shared ? "ClassWithId" : "class record");
  const ClassMeta* meta = shared ? SharedClass(at) : DefineClass(record, id, at);
  // Claimed before the slots are allocated, because a ClassWithId record is only a few bytes long
  // yet takes as many slots as its class has members.
  Claim(meta->member_types.size(), at);
  // The node keeps the meta pointer until linking, so metas_ must not move its elements as more
  // classes are added. The slots start empty and FillNext fills them.
  return Define(id, Node{ObjectNode{meta, std::vector<Slot>(meta->member_types.size())}, at});
}

// ClassWithId: an instance of a class whose metadata an earlier record defined.
const ClassMeta* GraphReader::SharedClass(std::size_t at) {
  const std::int32_t meta_id = in_.Int32("ClassWithId");
  // Only records that carry metadata are keys here. If record 5 defines a class and record 9 is a
  // ClassWithId naming 5, a later instance must name 5 too, since 9 is not found.
  auto it = metas_.find(meta_id);
  if (it == metas_.end()) {
    Fail(at, "ClassWithId names class metadata " + std::to_string(meta_id) +
                 ", which is not defined before it");
  }
  return &it->second;
}

// The metadata a class record carries, kept under the record's id for later ClassWithId.
const ClassMeta* GraphReader::DefineClass(RecordType record, std::int32_t id, std::size_t at) {
  ClassMeta m;
  m.name = in_.String("class name");
  m.system = record == RecordType::kSystemClassWithMembers ||
             record == RecordType::kSystemClassWithMembersAndTypes;
  ReadMembers(record, m, at);
  // The library id comes after the members in the stream, so it cannot be read together with the
  // name. Whether it is declared is checked at the end, in CheckLibraries.
  if (!m.system) m.library_id = in_.Int32("library id");
  if (m.name.empty()) Fail(at, "empty class name");
  if (!format::IsClassType(
          format::TypeFor(m.name, m.system ? kSystemLibrary : std::string_view{}))) {
    Fail(at, "class record for built-in or array type " + m.name);
  }
  if (!metas_.emplace(id, std::move(m)).second) {
    Fail(at, "object id " + std::to_string(id) + " defined twice");
  }
  return &metas_.at(id);
}

void GraphReader::ReadMembers(RecordType record, ClassMeta& m, std::size_t at) {
  const std::size_t count = in_.Count("member count");
  // Every member name takes at least a byte.
  in_.Need(count, "member names");
  m.member_names.reserve(count);
  // The views point into the strings of member_names, so the names are checked in a second loop,
  // after the vector has stopped growing.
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
    // The stream holds all the type codes first and then the additional info of each, in the same
    // order. For an Int32 member followed by a class member that is two codes, a primitive type,
    // then a class name and library id, so Type can run only after the whole block of codes is
    // read.
    std::vector<std::uint8_t> codes(count);
    for (auto& c : codes) c = in_.Byte("member type");
    m.member_types.reserve(count);
    for (std::uint8_t c : codes) m.member_types.push_back(Type(c, at));
  } else {
    // No types recorded: every member is a record of its own, as for a field of type object.
    m.member_types.resize(count);
  }
}

Node* GraphReader::DefineArray(RecordType record, std::size_t at) {
  const std::int32_t id = in_.Int32("array record");
  // Left at its default, this means an element of type object, which is why the ArraySingleObject
  // case sets only the length.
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
      // A jagged array of rank 1 is laid out like a single one; its element type just happens to
      // be an array.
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
  // This tests one array alone, and Claim tests the running total. With the default limit of
  // 1048576, an object array of 2000000 items fails here, while two of 600000 both pass and the
  // second fails in Claim.
  if (length > options_.maxValues) {
    Fail(at, "array of " + std::to_string(length) + " items exceeds the limit of " +
                 std::to_string(options_.maxValues));
  }
  // Only runs of nulls take less than a byte an item.
  if (element.type == BinaryType::kPrimitive) in_.Need(length, "array items");
  Claim(length, at);
  ArrayNode node{std::move(element), length, {}};
  // The reservation is capped by the bytes left, since the length may be covered by runs of nulls:
  // 1000000 declared objects with 20 bytes left reserve 20 items. The vector grows later if runs
  // really fill it.
  node.items.reserve(std::min(length, in_.remaining()));
  return Define(id, Node{std::move(node), at});
}

// Used when the graph is checked and linked, not when a class record is read, so a class may name
// a library whose record comes later.
const std::string& GraphReader::LibraryName(std::int32_t id, std::size_t at) const {
  auto it = libraries_.find(id);
  if (it == libraries_.end()) Fail(at, "library id " + std::to_string(id) + " is never defined");
  return it->second;
}

}  // namespace engine::nrbf::reading
