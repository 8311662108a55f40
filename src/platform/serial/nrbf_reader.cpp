// Reads an MS-NRBF stream: the header, then the record stream, each record's members and items
// read in place (primitives) or as records of their own. Class and array records with their type
// metadata are read in nrbf_read_classes.cpp; references are checked and the graph linked in
// nrbf_read_links.cpp.

#include "platform/serial/nrbf_reader.h"

#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/serial/nrbf_graph_reader.h"

namespace engine::nrbf {
namespace reading {
namespace {

std::string RecordName(std::uint8_t code) {
  // Indexed by record code, so the order must follow the format's numbering: code 6 gives
  // BinaryObjectString, and 18, one past the end, gives the unknown text.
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

}  // namespace

std::int32_t GraphReader::Header() {
  const std::uint8_t first = in_.Byte("SerializationHeader");
  if (first != static_cast<std::uint8_t>(RecordType::kSerializedStreamHeader)) {
    Fail(0, "not an MS-NRBF stream: starts with " + RecordName(first));
  }
  const std::int32_t root_id = in_.Int32("SerializationHeader");
  in_.Int32("SerializationHeader");  // header id: .NET writes -1 and ignores it
  // Taken after both ids, so that a version failure points at the version fields.
  const std::size_t at = in_.offset();
  const std::int32_t major = in_.Int32("SerializationHeader");
  const std::int32_t minor = in_.Int32("SerializationHeader");
  if (major != 1 || minor != 0) {
    Fail(at, "unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
  }
  // The root id is returned unchecked, because no record has been read yet; CheckRoot looks it up
  // once the graph is complete.
  return root_id;
}

void GraphReader::Records() {
  for (;;) {
    // An open record takes all input until it is full, so the switch below sees only top-level
    // records, and a MessageEnd inside an unfinished instance fails in FillNext. Nesting lives on
    // stack_ rather than in recursive calls.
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

// Relies on the class records having consecutive codes, from ClassWithId to
// ClassWithMembersAndTypes.
bool GraphReader::IsObjectRecord(std::uint8_t code) {
  return code >= static_cast<std::uint8_t>(RecordType::kClassWithId) &&
         code <= static_cast<std::uint8_t>(RecordType::kClassWithMembersAndTypes);
}

bool GraphReader::IsArrayRecord(std::uint8_t code) {
  return code == static_cast<std::uint8_t>(RecordType::kBinaryArray) ||
         (code >= static_cast<std::uint8_t>(RecordType::kArraySinglePrimitive) &&
          code <= static_cast<std::uint8_t>(RecordType::kArraySingleString));
}

// Opens a record for FillNext to fill. One without members or items is already complete and gets
// no frame, so it does not count towards the nesting checked here; Walk measures the depth of the
// linked graph separately.
void GraphReader::Push(Node* node, std::size_t at) {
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
void GraphReader::FillNext() {
  Frame& f = stack_.back();
  auto* object = std::get_if<ObjectNode>(&f.node->data);
  auto* array = object == nullptr ? &std::get<ArrayNode>(f.node->data) : nullptr;
  const std::size_t count = object != nullptr ? object->slots.size() : array->length;
  // A full record is closed on the call after its last item, so a parent stays on the stack while
  // its last member is filled. A chain nested through last members therefore uses a frame per
  // link.
  if (f.next == count) {
    stack_.pop_back();
    return;
  }
  const TypeInfo& declared =
      object != nullptr ? object->meta->member_types[f.next] : array->element;
  // Takes the next place and advances the frame. An instance's slots exist from the start, while
  // an array's items are appended, so items.size() stays equal to f.next.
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
  // Library records may stand before the record that holds the member. They fill no slot, and the
  // offset moves on with each so that errors point at the real record.
  while (code == static_cast<std::uint8_t>(RecordType::kBinaryLibrary)) {
    Library(at);
    at = in_.offset();
    code = in_.Byte("record");
  }
  // Checks a record written in place against the declared type. A reference may point forward, so
  // its target is checked later, in CheckReferences.
  auto expect = [&](Kind kind) {
    if (!Accepts(declared, kind)) {
      Fail(at,
           std::string(KindName(kind)) + " where " + format::TypeName(declared) + " is declared");
    }
  };
  switch (static_cast<RecordType>(code)) {
    case RecordType::kObjectNull:
      // An untouched slot is null, so taking it is enough.
      slot();
      return;
    case RecordType::kObjectNullMultiple256:
    case RecordType::kObjectNullMultiple: {
      if (array == nullptr) Fail(at, RecordName(code) + " outside an array");
      const std::size_t run = code == static_cast<std::uint8_t>(RecordType::kObjectNullMultiple)
                                  ? in_.Count("null count")
                                  : in_.Byte("null count");
      // The frame is not full here, so the subtraction is at least 1. With length 10 and 7 items
      // read, a run of 3 fits and a run of 4 fails.
      if (run == 0 || run > array->length - f.next) {
        Fail(at, "run of " + std::to_string(run) + " nulls does not fit the array");
      }
      array->items.resize(array->items.size() + run);
      f.next += run;
      return;
    }
    case RecordType::kMemberReference: {
      const std::int32_t id = in_.Int32("MemberReference");
      // In a slot, ref 0 means that the value is held in place, so a reference to id 0 would pass
      // for a null.
      if (id == 0) Fail(at, "reference to id 0");
      slot().ref = id;
      return;
    }
    case RecordType::kMemberPrimitiveTyped: {
      // A typed primitive carries its own type and is accepted only where object is declared;
      // members declared primitive were read above without a record byte.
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
    // Taking the slot advances the parent first, so it resumes at the following member once the
    // nested record is closed.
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

// Strings, instances and arrays all register here, so an id is unique across the three. The
// returned pointer is kept in frames while more nodes are added, so nodes_ must not move its
// elements.
Node* GraphReader::Define(std::int32_t id, Node node) {
  if (id == 0) Fail(node.offset, "object id 0");
  node.id = id;
  const std::size_t at = node.offset;
  auto [it, fresh] = nodes_.try_emplace(id, std::move(node));
  if (!fresh) Fail(at, "object id " + std::to_string(id) + " defined twice");
  return &it->second;
}

void GraphReader::Claim(std::size_t values, std::size_t at) {
  // Comparing with what is left avoids the overflow that adding first could cause, and keeps
  // values_ within the limit. With a limit of 1048576 and 1048000 claimed, 576 more pass and 577
  // fail.
  if (values > options_.maxValues - values_) {
    Fail(at, "more than " + std::to_string(options_.maxValues) + " members and items");
  }
  values_ += values;
}

void GraphReader::Library(std::size_t at) {
  const std::int32_t id = in_.Int32("BinaryLibrary");
  std::string name = in_.String("library name");
  if (id == 0) Fail(at, "library id 0");
  if (name.empty()) Fail(at, "empty library name");
  if (!libraries_.emplace(id, std::move(name)).second) {
    Fail(at, "library id " + std::to_string(id) + " defined twice");
  }
}

// Returns the id because a string has nothing left to fill. FillNext stores it as a reference, so
// a string written in place and one referred to elsewhere are both resolved by Resolve.
std::int32_t GraphReader::DefineString(std::size_t at) {
  const std::int32_t id = in_.Int32("BinaryObjectString");
  std::string text = in_.String("string");
  Define(id, Node{StringNode{std::move(text)}, at});
  return id;
}

}  // namespace reading

Result<Object> Read(std::span<const std::uint8_t> bytes, const ReadOptions& options) {
  // A Failure raised at any stage ends the read here and becomes an Error; the partly built graph
  // goes away with the temporary reader.
  try {
    return reading::GraphReader(bytes, options).Run();
  } catch (const reading::Failure& f) {
    return Error{"nrbf read: " + f.message};
  } catch (const std::bad_alloc&) {
    return Error{"nrbf read: out of memory"};
  }
}

}  // namespace engine::nrbf
