/*
 * Turns graphs into comparable text and builds raw streams for the tests. Dumper walks a graph
 * depth first, appending lines to one string and keeping one table of labels for instances and
 * arrays together, so a Dumper serves for a single dump. Bytes collects a stream through chained
 * calls, with the record helpers built on the same small steps for bytes, integers and strings.
 * Because the interop tests compare this text with the C# program's output, a change in format has
 * to be made on both sides.
 */
#pragma once
// Helpers for the MS-NRBF tests: a canonical text dump of a graph (the interop program prints the
// same form from .NET objects) and a builder for hand-made byte streams.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/serial/nrbf.h"

namespace engine::nrbf::test_util {

// Callers pass single UTF-16 units, so the result is exactly four upper-case digits.
inline std::string Hex4(std::uint32_t unit) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", unit);
  return buf;
}

// Quoted, escaping by UTF-16 unit everything outside printable ASCII.
inline std::string Quote(std::string_view utf8) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < utf8.size()) {
    // The lead byte gives the length of the sequence and the first bits of the code point; each
    // later byte adds six. For E2 82 AC that is 2, then 0x82, then 0x20AC.
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp = b0;
    std::size_t len = 1;
    if (b0 >= 0xF0) {
      cp = b0 & 0x07u, len = 4;
    } else if (b0 >= 0xE0) {
      cp = b0 & 0x0Fu, len = 3;
    } else if (b0 >= 0xC0) {
      cp = b0 & 0x1Fu, len = 2;
    }
    // The bound on i + k keeps a sequence cut short at the end of the text from being read past
    // it.
    for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    }
    i += len;
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp >= 0x20 && cp <= 0x7E) {
      out += static_cast<char>(cp);
    } else if (cp >= 0x10000) {
      // Above 0xFFFF a character takes two units. U+1F34E less 0x10000 is 0xF34E; its upper bits,
      // 0x3C, give D83C and its low ten, 0x34E, give DF4E.
      out += "\\u" + Hex4(0xD800 + ((cp - 0x10000) >> 10));
      out += "\\u" + Hex4(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += "\\u" + Hex4(cp);
    }
  }
  return out + "\"";
}

// A template so that a float is formatted as a float: to_chars gives the shortest text that reads
// back to the same value of that type, so 0.1f prints as 0.1 and not with the extra digits it
// would show as a double.
template <typename T>
std::string Shortest(T v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

// One line per value, nested by two spaces; instances and arrays are labelled #n in the order
// first met, and met again they print as "-> #n", so the text shows identity as well as content.
class Dumper {
 public:
  std::string Dump(const Object& root) {
    Node("root", &root, nullptr, 0);
    return out_;
  }

 private:
  static std::string Primitive(const Value& v) {
    struct Visitor {
      std::string operator()(std::monostate) const { return "null"; }
      std::string operator()(bool x) const { return x ? "Boolean true" : "Boolean false"; }
      std::string operator()(std::uint8_t x) const { return "Byte " + std::to_string(x); }
      std::string operator()(std::int8_t x) const { return "SByte " + std::to_string(x); }
      std::string operator()(char16_t x) const { return "Char U+" + Hex4(x); }
      std::string operator()(const Decimal& x) const { return "Decimal " + x.text; }
      std::string operator()(double x) const { return "Double " + Shortest(x); }
      std::string operator()(float x) const { return "Single " + Shortest(x); }
      std::string operator()(std::int16_t x) const { return "Int16 " + std::to_string(x); }
      std::string operator()(std::uint16_t x) const { return "UInt16 " + std::to_string(x); }
      std::string operator()(std::int32_t x) const { return "Int32 " + std::to_string(x); }
      std::string operator()(std::uint32_t x) const { return "UInt32 " + std::to_string(x); }
      std::string operator()(std::int64_t x) const { return "Int64 " + std::to_string(x); }
      std::string operator()(std::uint64_t x) const { return "UInt64 " + std::to_string(x); }
      std::string operator()(TimeSpan x) const { return "TimeSpan " + std::to_string(x.ticks); }
      // The low 62 bits are the ticks and the top two the kind, so the raw value (1 << 62) |
      // 637135310450000000 prints as those ticks with kind 1.
      std::string operator()(DateTime x) const {
        // Kinds 2 and 3 are both Local.
        return "DateTime " + std::to_string(x.raw & 0x3FFFFFFFFFFFFFFFull) + " kind " +
               std::to_string(std::min<std::uint64_t>(x.raw >> 62, 2));
      }
      std::string operator()(const std::string& x) const { return "String " + Quote(x); }
      // Item sends pointers that are not null to Node, so only a null pointer gets this far.
      std::string operator()(const ObjectPtr&) const { return "null"; }
      std::string operator()(const ArrayPtr&) const { return "null"; }
    };
    return std::visit(Visitor{}, v.storage());
  }

  void Line(int indent, const std::string& text) {
    out_.append(static_cast<std::size_t>(indent) * 2, ' ');
    out_ += text;
    out_ += '\n';
  }

  // Exactly one of o and a is set. Its address is the identity, which works because the graph
  // stays alive and unchanged during the dump.
  void Node(const std::string& name, const Object* o, const Array* a, int indent) {
    const void* key = o != nullptr ? static_cast<const void*>(o) : static_cast<const void*>(a);
    if (auto it = labels_.find(key); it != labels_.end()) {
      Line(indent, name + ": -> #" + std::to_string(it->second));
      return;
    }
    const int label = static_cast<int>(labels_.size()) + 1;
    // The label is recorded before the children are visited, so a parent is numbered ahead of its
    // children and a reference back to it prints as "-> #n" instead of recursing.
    labels_.emplace(key, label);
    if (o != nullptr) {
      Line(indent, name + ": " + o->className + " #" + std::to_string(label));
      for (const Member& m : o->members) Item(m.name, m.value, indent + 1);
      return;
    }
    Line(indent, name + ": " + a->elementClass + "[] #" + std::to_string(label) + " (" +
                     std::to_string(a->items.size()) + ")");
    for (std::size_t i = 0; i < a->items.size(); ++i) {
      // Finds the end of a run of nulls. With 300 nulls ahead of an instance, j stops at 299, one
      // line "[0..299]: null" is printed, and the loop goes on at 300. A lone null leaves j equal
      // to i and is printed as an ordinary item.
      std::size_t j = i;
      while (a->items[i].isNull() && j + 1 < a->items.size() && a->items[j + 1].isNull()) ++j;
      if (j > i) {
        Line(indent + 1, "[" + std::to_string(i) + ".." + std::to_string(j) + "]: null");
        i = j;
        continue;
      }
      Item("[" + std::to_string(i) + "]", a->items[i], indent + 1);
    }
  }

  void Item(const std::string& name, const Value& v, int indent) {
    if (v.object() != nullptr || v.array() != nullptr) {
      Node(name, v.object(), v.array(), indent);
    } else {
      Line(indent, name + ": " + Primitive(v));
    }
  }

  std::string out_;
  std::unordered_map<const void*, int> labels_;
};

inline std::string Dump(const Object& root) { return Dumper().Dump(root); }

// Little-endian bytes for hand-made streams.
class Bytes {
 public:
  Bytes& U8(std::uint8_t b) {
    data_.push_back(b);
    return *this;
  }
  Bytes& I32(std::int32_t v) {
    // The value is made unsigned before shifting, so negative numbers give their two's complement
    // bytes: -1 becomes FF four times, and 300 becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
      U8(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    return *this;
  }
  // LengthPrefixedString with the 7-bit length prefix.
  Bytes& Str(std::string_view s) {
    auto n = static_cast<std::uint32_t>(s.size());
    // The top bit of a byte says that another follows, and the cast drops the bits above the
    // eighth. A length of 200 gives C8, then 01. The length counts bytes, not characters.
    while (n >= 0x80) {
      U8(static_cast<std::uint8_t>(n | 0x80));
      n >>= 7;
    }
    U8(static_cast<std::uint8_t>(n));
    for (char c : s) U8(static_cast<std::uint8_t>(c));
    return *this;
  }
  Bytes& Raw(std::initializer_list<std::uint8_t> bytes) {
    data_.insert(data_.end(), bytes);
    return *this;
  }
  Bytes& Append(const Bytes& other) {
    data_.insert(data_.end(), other.data_.begin(), other.data_.end());
    return *this;
  }

  // SerializationHeaderRecord as .NET writes it.
  Bytes& Header(std::int32_t root_id = 1) { return U8(0).I32(root_id).I32(-1).I32(1).I32(0); }
  Bytes& Library(std::int32_t id, std::string_view name) { return U8(12).I32(id).Str(name); }
  Bytes& End() { return U8(11); }

  // A reference into the builder. Passing it straight to Read from a temporary Bytes works because
  // the temporary lives until the end of the full expression.
  const std::vector<std::uint8_t>& data() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
};

}  // namespace engine::nrbf::test_util
