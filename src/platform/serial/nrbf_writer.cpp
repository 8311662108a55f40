/*
 * Turns an object graph into a byte stream in two passes. The first walks the whole graph and
 * checks it, collecting along the way the types that null members will be declared with; the
 * second writes records from a queue, starting at the root. Writing a reference only assigns an id
 * and queues the target, whose own record follows later. Objects, arrays, strings and libraries
 * draw ids from one counter, so the order of calls decides the bytes. A broken rule throws a
 * Failure, which the entry point turns into an error result.
 */
#include "platform/serial/nrbf_writer.h"

#include <algorithm>
#include <bit>
#include <deque>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/serial/nrbf_format.h"

// Sections: output and value checks / the graph writer, then the entry point.

namespace engine::nrbf {
namespace {

using format::BinaryArrayType;
using format::BinaryType;
using format::PrimitiveType;
using format::RecordType;
using format::TypeInfo;

// ---------------------------------------------------------------------------------------------
// Output and value checks
// ---------------------------------------------------------------------------------------------

struct Failure {
  std::string message;
};

[[noreturn]] void Fail(std::string message) { throw Failure{std::move(message)}; }

class Output {
 public:
  void Byte(std::uint8_t b) { bytes_.push_back(b); }
  void Record(RecordType r) { Byte(static_cast<std::uint8_t>(r)); }
  template <typename T>
  void Little(T v) {
    // The unsigned copy keeps the two's complement bits, so -2 as an int32 comes out as FE FF FF
    // FF.
    auto u = static_cast<std::make_unsigned_t<T>>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      bytes_.push_back(static_cast<std::uint8_t>(u & 0xFF));
      u = static_cast<std::make_unsigned_t<T>>(u >> 8);
    }
  }
  void Int32(std::int32_t v) { Little(v); }
  // Narrows without a test: member and item counts have been through CheckCount, and a run of
  // nulls is no longer than its array.
  void Int32(std::size_t v) { Little(static_cast<std::int32_t>(v)); }

  // LengthPrefixedString: the UTF-8 byte count in 7-bit groups, low group first.
  void String(std::string_view s) {
    auto n = static_cast<std::uint32_t>(s.size());
    // The top bit says that another group follows. For 300 bytes, 0xAC goes out first, n becomes
    // 2, and 0x02 ends the prefix.
    while (n >= 0x80) {
      Byte(static_cast<std::uint8_t>(n | 0x80));
      n >>= 7;
    }
    Byte(static_cast<std::uint8_t>(n));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
  }

  // System.Char is written as its UTF-8 encoding.
  void Char(char16_t c) {
    if (c < 0x80) {
      Byte(static_cast<std::uint8_t>(c));
    } else if (c < 0x800) {
      Byte(static_cast<std::uint8_t>(0xC0 | (c >> 6)));
      Byte(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    } else {
      // A char16_t never needs more than three bytes, and CheckLeaf has refused surrogates, which
      // have no UTF-8 form. U+20AC becomes E2 82 AC.
      Byte(static_cast<std::uint8_t>(0xE0 | (c >> 12)));
      Byte(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
      Byte(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    }
  }

  // Writes the bare value with no type tag; a reader learns the type from the class layout, the
  // array header or the type byte the caller has just written.
  void Primitive(const Value& v) {
    struct Visitor {
      Output& out;
      void operator()(bool b) const { out.Byte(b ? 1 : 0); }
      void operator()(std::uint8_t x) const { out.Byte(x); }
      void operator()(std::int8_t x) const { out.Little(x); }
      void operator()(char16_t x) const { out.Char(x); }
      void operator()(const Decimal& x) const { out.String(x.text); }
      void operator()(double x) const { out.Little(std::bit_cast<std::uint64_t>(x)); }
      void operator()(float x) const { out.Little(std::bit_cast<std::uint32_t>(x)); }
      void operator()(std::int16_t x) const { out.Little(x); }
      void operator()(std::uint16_t x) const { out.Little(x); }
      void operator()(std::int32_t x) const { out.Little(x); }
      void operator()(std::uint32_t x) const { out.Little(x); }
      void operator()(std::int64_t x) const { out.Little(x); }
      void operator()(std::uint64_t x) const { out.Little(x); }
      void operator()(TimeSpan x) const { out.Little(x.ticks); }
      void operator()(DateTime x) const { out.Little(x.raw); }
      // std::visit needs an overload for each alternative. These have records of their own, so the
      // callers route them elsewhere.
      void operator()(std::monostate) const {}
      void operator()(const std::string&) const {}
      void operator()(const ObjectPtr&) const {}
      void operator()(const ArrayPtr&) const {}
    };
    std::visit(Visitor{*this}, v.storage());
  }

  // Kept apart from AdditionalInfo because a class record lists the codes of all its members
  // before the extra data of the first.
  void TypeCode(const TypeInfo& t) { Byte(static_cast<std::uint8_t>(t.type)); }
  void AdditionalInfo(const TypeInfo& t, std::int32_t library_id) {
    switch (t.type) {
      case BinaryType::kPrimitive:
      case BinaryType::kPrimitiveArray:
        Byte(static_cast<std::uint8_t>(t.primitive));
        break;
      case BinaryType::kSystemClass:
        String(t.className);
        break;
      case BinaryType::kClass:
        String(t.className);
        Int32(library_id);
        break;
      default:
        break;
    }
  }

  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Length-prefixed, so that no choice of names makes two different keys equal.
void AppendKey(std::string& key, std::string_view field) {
  // "ab", "c" gives 2:ab1:c, while "a", "bc" gives 1:a2:bc.
  key += std::to_string(field.size());
  key += ':';
  key += field;
}

void CheckText(std::string_view text, std::string_view what) {
  if (text.empty()) Fail(std::string(what) + " is empty");
  if (!format::IsValidUtf8(text)) Fail(std::string(what) + " is not UTF-8");
}

// Counts are written as signed 32-bit numbers, so this must pass before Int32 narrows one.
void CheckCount(std::size_t n, std::string_view what) {
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    Fail(std::string(what) + " has more entries than the format can count");
  }
}

// The per-value rules a primitive or a string must meet wherever it stands.
void CheckLeaf(const Value& v) {
  if (const auto* s = v.string()) {
    if (!format::IsValidUtf8(*s)) Fail("a string is not UTF-8");
  } else if (const auto* c = v.GetIf<char16_t>()) {
    // .NET refuses to write half of a surrogate pair as a Char.
    if (*c >= 0xD800 && *c <= 0xDFFF) Fail("a Char holds a lone UTF-16 surrogate");
  } else if (const auto* d = v.GetIf<Decimal>()) {
    if (!format::IsValidDecimal(d->text)) Fail("malformed Decimal \"" + d->text + "\"");
  }
}

// Whether an array of the element type can hold the value.
bool Fits(const TypeInfo& element, const Value& v) {
  switch (element.type) {
    case BinaryType::kObject:
      return true;
    case BinaryType::kPrimitive:
      // An empty optional equals no type, so values that are not primitives are refused; a
      // primitive array has no way to mark a null item.
      return format::PrimitiveOf(v) == element.primitive;
    case BinaryType::kString:
      return v.isNull() || v.string() != nullptr;
    default:
      if (v.isNull()) return true;
      return format::IsArrayType(element) ? v.array() != nullptr : v.object() != nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// The graph writer and the entry point
// ---------------------------------------------------------------------------------------------

class GraphWriter {
 public:
  explicit GraphWriter(const WriteOptions& options) : options_(options) {}

  std::vector<std::uint8_t> Run(const Object& root) {
    if (options_.library.empty()) Fail("no library name given");
    // Must finish before any record is written: WriteObject reads the null hints gathered here,
    // and the writing code relies on counts, texts and item types having been checked.
    Check(root);

    out_.Record(RecordType::kSerializedStreamHeader);
    out_.Int32(std::int32_t{1});   // root id
    out_.Int32(std::int32_t{-1});  // header id, as .NET writes it
    out_.Int32(std::int32_t{1});   // major version
    out_.Int32(std::int32_t{0});   // minor version
    // Holds the last id given out, so the first NewId returns 2.
    next_id_ = 1;
    ids_[&root] = 1;
    queue_.push_back(Pending{&root, nullptr, 1});
    while (!queue_.empty()) {
      // A copy, since pop_front destroys the element; writing p can then append to the queue.
      const Pending p = queue_.front();
      queue_.pop_front();
      if (p.object != nullptr) {
        WriteObject(*p.object, p.id);
      } else {
        WriteArray(*p.array, p.id);
      }
    }
    out_.Record(RecordType::kMessageEnd);
    return out_.Take();
  }

 private:
  // Exactly one of the two pointers is set. They borrow from the caller's graph.
  struct Pending {
    const Object* object;
    const Array* array;
    std::int32_t id;
  };

  const std::string& LibraryOf(const std::string& library) const {
    return library.empty() ? options_.library : library;
  }

  // Built from the resolved library, so an instance with an empty library and one that spells out
  // the default share hints and layouts.
  std::string ClassKey(const Object& o) const {
    std::string key;
    AppendKey(key, LibraryOf(o.library));
    AppendKey(key, o.className);
    return key;
  }

  // The declared type .NET records for a member holding the value; nullopt for null.
  std::optional<TypeInfo> TypeOfValue(const Value& v) const {
    if (auto p = format::PrimitiveOf(v)) {
      TypeInfo t;
      t.type = BinaryType::kPrimitive;
      t.primitive = *p;
      return t;
    }
    if (v.string() != nullptr)
      return TypeInfo{BinaryType::kString, PrimitiveType::kNull, {}, {}, 0};
    if (const Object* o = v.object()) return format::TypeFor(o->className, LibraryOf(o->library));
    if (const Array* a = v.array()) {
      return format::TypeFor(a->elementClass + "[]", LibraryOf(a->elementLibrary));
    }
    return std::nullopt;
  }

  void CheckObject(const Object& o) {
    CheckText(o.className, "a class name");
    CheckText(LibraryOf(o.library), "the library of " + o.className);
    // TypeFor also declares the members that hold this instance, so a name it takes for another
    // kind would give them the wrong type code.
    if (!format::IsClassType(format::TypeFor(o.className, LibraryOf(o.library)))) {
      Fail("class name " + o.className + " names a built-in or array type");
    }
    CheckCount(o.members.size(), o.className);
    std::unordered_set<std::string_view> names;
    auto& hints = null_hints_[ClassKey(o)];
    for (const Member& m : o.members) {
      CheckText(m.name, "a member name of " + o.className);
      if (!names.insert(m.name).second) Fail("member " + m.name + " repeated in " + o.className);
      // A null member takes the type the same member has in another instance of the class, as
      // .NET records the declared type; a primitive can never be null, so only references count.
      if (auto t = TypeOfValue(m.value); t && t->type != BinaryType::kPrimitive) {
        // emplace keeps the first type found, in the order Check visits the instances; later ones
        // do not replace it.
        hints.emplace(m.name, *t);
      }
    }
  }

  void CheckArray(const Array& a) {
    CheckText(a.elementClass, "an array element type");
    CheckText(LibraryOf(a.elementLibrary), "the library of " + a.elementClass);
    CheckCount(a.items.size(), a.elementClass + "[]");
    const TypeInfo element = format::TypeFor(a.elementClass, LibraryOf(a.elementLibrary));
    for (const Value& v : a.items) {
      if (!Fits(element, v)) Fail("an item does not fit an array of " + a.elementClass);
    }
  }

  // Depth-first over instances and arrays, with a stack of its own so that no input can exhaust
  // the thread's: validates each once, finds cycles, and measures the longest chain.
  void Check(const Object& root) {
    struct Frame {
      const void* key;
      const Object* object;
      const Array* array;
      std::size_t next;
      // The greatest height among the children finished so far.
      std::size_t below;
    };
    std::unordered_map<const void*, std::size_t> height;  // 0 while on the stack
    std::vector<Frame> stack;
    auto enter = [&](const Object* o, const Array* a) {
      const void* key = o != nullptr ? static_cast<const void*>(o) : static_cast<const void*>(a);
      if (o != nullptr) {
        CheckObject(*o);
      } else {
        CheckArray(*a);
      }
      height[key] = 0;
      stack.push_back(Frame{key, o, a, 0, 0});
      if (stack.size() > options_.maxDepth) {
        Fail("the graph is nested deeper than " + std::to_string(options_.maxDepth));
      }
    };
    enter(&root, nullptr);
    while (!stack.empty()) {
      Frame& f = stack.back();
      const std::size_t count =
          f.object != nullptr ? f.object->members.size() : f.array->items.size();
      if (f.next == count) {
        const std::size_t h = f.below + 1;
        // The stack test alone misses chains that run through shared nodes, which are walked once.
        // Take a limit of 3, where root leads to B, B to C, then root to A, and A to B. The stack
        // never exceeds 3, but C, B, A and root get heights 1, 2, 3 and 4, so root fails here.
        if (h > options_.maxDepth) {
          Fail("the graph is nested deeper than " + std::to_string(options_.maxDepth));
        }
        height[f.key] = h;
        stack.pop_back();
        if (!stack.empty()) stack.back().below = std::max(stack.back().below, h);
        continue;
      }
      const Value& v =
          f.object != nullptr ? f.object->members[f.next].value : f.array->items[f.next];
      // Advanced before enter, whose push can reallocate the stack and leave f dangling.
      ++f.next;
      CheckLeaf(v);
      const Object* o = v.object();
      const Array* a = v.array();
      if (o == nullptr && a == nullptr) continue;
      const void* key = o != nullptr ? static_cast<const void*>(o) : static_cast<const void*>(a);
      if (auto it = height.find(key); it != height.end()) {
        // An open node is an ancestor of this one or the node itself; finished nodes have a height
        // of at least 1.
        if (it->second == 0) Fail("the graph has a reference cycle");
        // A shared node adds its known height without a second walk, so the work stays linear in
        // the references.
        f.below = std::max(f.below, it->second);
        continue;
      }
      enter(o, a);
    }
  }

  std::int32_t NewId() {
    // Tested before the increment, which would overflow; ids stay positive.
    if (next_id_ == std::numeric_limits<std::int32_t>::max()) Fail("too many records");
    return ++next_id_;
  }

  // Emits the library record on first use, so it must be called between records, never inside one.
  // Later calls write nothing and return the same id.
  std::int32_t Library(const std::string& name) {
    if (auto it = libraries_.find(name); it != libraries_.end()) return it->second;
    const std::int32_t id = NewId();
    libraries_.emplace(name, id);
    out_.Record(RecordType::kBinaryLibrary);
    out_.Int32(id);
    out_.String(name);
    return id;
  }

  std::int32_t LibraryIdOf(const TypeInfo& t) {
    return t.type == BinaryType::kClass ? Library(t.library) : 0;
  }

  // Mono's writer spends an id on every array item that is an instance, an array or a string,
  // even one it has seen; doing the same keeps our output byte-identical to it.
  void String(const std::string& s, bool in_array) {
    if (auto it = strings_.find(s); it != strings_.end()) {
      // For items "a", "a", "b" with next_id_ at 5, "a" gets 6, the repeat uses up 7 and refers to
      // 6, and "b" gets 8.
      if (in_array) NewId();
      out_.Record(RecordType::kMemberReference);
      out_.Int32(it->second);
      return;
    }
    const std::int32_t id = NewId();
    strings_.emplace(s, id);
    out_.Record(RecordType::kBinaryObjectString);
    out_.Int32(id);
    out_.String(s);
  }

  void Reference(const Value& v, bool in_array) {
    const Object* o = v.object();
    const Array* a = v.array();
    const void* key = o != nullptr ? static_cast<const void*>(o) : static_cast<const void*>(a);
    std::int32_t id = 0;
    if (auto it = ids_.find(key); it != ids_.end()) {
      if (in_array) NewId();
      id = it->second;
    } else {
      id = NewId();
      ids_.emplace(key, id);
      // The id is fixed now and the record comes later, when Run reaches it, so references may
      // point forward in the stream.
      queue_.push_back(Pending{o, a, id});
    }
    out_.Record(RecordType::kMemberReference);
    out_.Int32(id);
  }

  void WriteObject(const Object& o, std::int32_t id) {
    const std::string& library = LibraryOf(o.library);
    const bool system = library == kSystemLibrary;
    const auto& hints = null_hints_[ClassKey(o)];
    std::vector<TypeInfo> types;
    types.reserve(o.members.size());
    for (const Member& m : o.members) {
      if (auto t = TypeOfValue(m.value)) {
        types.push_back(std::move(*t));
      } else if (auto h = hints.find(m.name); h != hints.end()) {
        // In a list of two nodes the tail's null link takes the node type seen in the head's link.
        // Both then have the same layout, and the tail can refer to the head's description.
        types.push_back(h->second);
      } else {
        types.push_back(TypeInfo{});
      }
    }

    const std::int32_t library_id = system ? 0 : Library(library);
    // Covers names and declared types as well as the class, because a description can be reused
    // only when all of them match.
    std::string layout = ClassKey(o);
    for (std::size_t i = 0; i < types.size(); ++i) {
      // Called for its effect: libraries of member types must be out before the class record
      // begins, and the calls further down then only look ids up.
      LibraryIdOf(types[i]);
      AppendKey(layout, o.members[i].name);
      layout += static_cast<char>(types[i].type);
      layout += static_cast<char>(types[i].primitive);
      AppendKey(layout, types[i].className);
      AppendKey(layout, types[i].library);
    }

    if (auto it = layouts_.find(layout); it != layouts_.end()) {
      out_.Record(RecordType::kClassWithId);
      out_.Int32(id);
      // The second id is that of the first object written with this layout, whose record holds the
      // names and types.
      out_.Int32(it->second);
    } else {
      layouts_.emplace(std::move(layout), id);
      out_.Record(system ? RecordType::kSystemClassWithMembersAndTypes
                         : RecordType::kClassWithMembersAndTypes);
      out_.Int32(id);
      out_.String(o.className);
      out_.Int32(o.members.size());
      for (const Member& m : o.members) out_.String(m.name);
      for (const TypeInfo& t : types) out_.TypeCode(t);
      for (const TypeInfo& t : types) out_.AdditionalInfo(t, LibraryIdOf(t));
      if (!system) out_.Int32(library_id);
    }

    for (std::size_t i = 0; i < types.size(); ++i) {
      const Value& v = o.members[i].value;
      if (types[i].type == BinaryType::kPrimitive) {
        out_.Primitive(v);
      } else if (v.isNull()) {
        out_.Record(RecordType::kObjectNull);
      } else if (const auto* s = v.string()) {
        String(*s, false);
      } else {
        Reference(v, false);
      }
    }
  }

  // run must be at least 1, which WriteArray tests. The record takes 1 byte for a single null, 2
  // bytes for runs up to 255, and 5 from 256 on.
  void Nulls(std::size_t run) {
    if (run == 1) {
      out_.Record(RecordType::kObjectNull);
    } else if (run < 256) {
      out_.Record(RecordType::kObjectNullMultiple256);
      out_.Byte(static_cast<std::uint8_t>(run));
    } else {
      out_.Record(RecordType::kObjectNullMultiple);
      out_.Int32(run);
    }
  }

  void WriteArray(const Array& a, std::int32_t id) {
    const TypeInfo element = format::TypeFor(a.elementClass, LibraryOf(a.elementLibrary));
    // Resolved before the array record is opened, since it may write a library record first.
    const std::int32_t library_id = LibraryIdOf(element);
    switch (element.type) {
      case BinaryType::kObject:
        out_.Record(RecordType::kArraySingleObject);
        out_.Int32(id);
        out_.Int32(a.items.size());
        break;
      case BinaryType::kString:
        out_.Record(RecordType::kArraySingleString);
        out_.Int32(id);
        out_.Int32(a.items.size());
        break;
      case BinaryType::kPrimitive:
        out_.Record(RecordType::kArraySinglePrimitive);
        out_.Int32(id);
        out_.Int32(a.items.size());
        out_.Byte(static_cast<std::uint8_t>(element.primitive));
        // Fits has ruled out nulls here, so the values follow back to back with no records between
        // them.
        for (const Value& v : a.items) out_.Primitive(v);
        return;
      default:
        out_.Record(RecordType::kBinaryArray);
        out_.Int32(id);
        out_.Byte(static_cast<std::uint8_t>(
            format::IsArrayType(element) ? BinaryArrayType::kJagged : BinaryArrayType::kSingle));
        out_.Int32(std::int32_t{1});  // rank
        out_.Int32(a.items.size());
        out_.TypeCode(element);
        out_.AdditionalInfo(element, library_id);
        break;
    }

    // Nulls waiting to be written. Items null, null, "x", null come out as a run of 2, the string,
    // and a run of 1.
    std::size_t run = 0;
    for (const Value& v : a.items) {
      if (v.isNull()) {
        ++run;
        continue;
      }
      if (run > 0) Nulls(run);
      run = 0;
      // Only an object[] can hold a primitive at this point, and its header names no item type, so
      // the type byte goes with the value.
      if (auto p = format::PrimitiveOf(v)) {
        out_.Record(RecordType::kMemberPrimitiveTyped);
        out_.Byte(static_cast<std::uint8_t>(*p));
        out_.Primitive(v);
      } else if (const auto* s = v.string()) {
        String(*s, true);
      } else {
        Reference(v, true);
      }
    }
    if (run > 0) Nulls(run);
  }

  const WriteOptions& options_;
  Output out_;
  std::int32_t next_id_ = 0;
  // Keyed by address: equal but separate instances stay separate, and the graph must not change
  // during Run.
  std::unordered_map<const void*, std::int32_t> ids_;
  std::unordered_map<std::string, std::int32_t> strings_;
  std::unordered_map<std::string, std::int32_t> libraries_;
  std::unordered_map<std::string, std::int32_t> layouts_;
  // Class key, then member name, to the first reference type seen there.
  std::unordered_map<std::string, std::unordered_map<std::string, TypeInfo>> null_hints_;
  std::deque<Pending> queue_;
};

}  // namespace

// Catches Failure alone; other exceptions, such as std::bad_alloc, pass through to the caller.
Result<std::vector<std::uint8_t>> Write(const Object& root, const WriteOptions& options) {
  try {
    return GraphWriter(options).Run(root);
  } catch (const Failure& f) {
    return Error{"nrbf write: " + f.message};
  }
}

}  // namespace engine::nrbf
