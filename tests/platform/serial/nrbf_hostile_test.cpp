/*
 * Feeds the MS-NRBF reader malformed, oversized and cut-off streams and checks that each is
 * refused with a fitting message. Small builders append records to a Bytes object, and a table
 * pairs the resulting streams with the text the error must contain; the test after it stays just
 * inside the limits. ValidFile() goes through Write() instead and supplies the last two tests,
 * which cut the file short or change one byte at a time.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/serial/nrbf.h"
#include "platform/serial/nrbf_test_util.h"

namespace engine::nrbf {
namespace {

using test_util::Bytes;

const std::string kSys(kSystemLibrary);

// A root class A.R in library 2 with the given member names and type codes (no additional
// info: the caller appends it, then the library id and the values).
Bytes Root(std::initializer_list<const char*> names, std::initializer_list<std::uint8_t> types) {
  Bytes b;
  // Record type 5 is a class that carries its own member names and types. Its object id 1 is the
  // root id that Header() announces when given no argument.
  b.Header().Library(2, "L").U8(5).I32(1).Str("A.R").I32(static_cast<std::int32_t>(names.size()));
  for (const char* n : names) b.Str(n);
  // The format puts all names first, then all type codes, then the extra type information in
  // member order. For example, Root({"n"}, {0}).U8(8).I32(2).I32(5) declares n as primitive type 8
  // (Int32), names library 2 and gives n the value 5.
  b.Raw(types);
  return b;
}

// A root whose single member `o` is declared Object; the caller appends its value.
Bytes ObjectMember() { return Root({"o"}, {2}).I32(2); }

// A root holding `a`, an ArraySingleObject (id 3) of `length` items; the caller appends them.
Bytes ObjectArray(std::int32_t length) {
  // Type code 5 declares an object array and I32(2) is the root's library id. The member's value
  // is a reference (9) to id 3, and the array record itself (16) follows at top level with that id
  // and its length.
  return Root({"a"}, {5}).I32(2).U8(9).I32(3).U8(16).I32(3).I32(length);
}

// A linked list of `length` A.N instances, each record nested inside the one before.
Bytes InlineChain(int length) {
  // Type code 4 (a class) needs a class name and a library id as extra information; the second
  // I32(2) is the root's own library id.
  Bytes b = Root({"next"}, {4}).Str("A.N").I32(2).I32(2);
  for (int i = 0; i < length; ++i) {
    if (i == 0) {
      // The first node spells out the layout of A.N under id 10, so that later nodes can borrow
      // it.
      b.U8(5).I32(10).Str("A.N").I32(1).Str("next").U8(4).Str("A.N").I32(2).I32(2);
    } else {
      // Record type 1 takes its layout from an earlier object: node i has id 10 + i and uses the
      // metadata of id 10. With length 3 the ids are 10, 11 and 12.
      b.U8(1).I32(10 + i).I32(10);
    }
  }
  // Each node is the `next` value of the one before, so a single null closes the innermost one and
  // thereby the whole chain.
  return b.U8(10).End();
}

// The same list as top-level records joined by references.
Bytes ReferenceChain(int length) {
  // The root refers to id 10 whatever the length, so `length` must be at least 1 for the stream to
  // be valid.
  Bytes b = Root({"next"}, {4}).Str("A.N").I32(2).I32(2).U8(9).I32(10);
  for (int i = 0; i < length; ++i) {
    if (i == 0) {
      b.U8(5).I32(10).Str("A.N").I32(1).Str("next").U8(4).Str("A.N").I32(2).I32(2);
    } else {
      b.U8(1).I32(10 + i).I32(10);
    }
    if (i + 1 < length) {
      // Node i has id 10 + i, so 11 + i is the node after it, whose record has not been read yet.
      // The reader therefore has to resolve references forward, and depth comes from the graph,
      // not from nested records.
      b.U8(9).I32(11 + i);
    } else {
      b.U8(10);
    }
  }
  return b.End();
}

// An array holding one string of 1000 bytes and three references to it.
Bytes LongStringFourTimes() {
  // The text is stored once but counts for each use: 4 x 1000 = 4000 bytes. A limit of 3500
  // therefore refuses a stream that holds little more than 1000 bytes.
  Bytes b = ObjectArray(4).U8(6).I32(4).Str(std::string(1000, 's'));
  for (int i = 0; i < 3; ++i) b.U8(9).I32(4);
  return b.End();
}

struct Hostile {
  const char* name;
  Bytes bytes;
  // Only a part of the message: the test searches for it, so the reader may add further detail
  // around it.
  const char* error;
  ReadOptions options = {};
};

// A stream without End() stops at its fault, so the reader must report that fault before it runs
// out of bytes, or the message would speak of truncation. Undefined ids used by references,
// libraries or the root can only be judged after the whole stream, so those cases do call End().
// String lengths are stored 7 bits to a byte, lowest first: 0x90 0x4E is 16 + 78 x 128 = 10000,
// and FF FF FF FF 0F is 2^32-1, above the permitted 2^31-1.
TEST(NrbfHostile, MalformedInputIsAnErrorNamingTheFault) {
  // Byte streams keep one record to a line.
  // clang-format off
  const Hostile cases[] = {
      {"empty input", Bytes(), "truncated SerializationHeader"},
      {"not a header", Bytes().U8(12).I32(1), "not an MS-NRBF stream"},
      {"version 2.0", Bytes().U8(0).I32(1).I32(-1).I32(2).I32(0), "unsupported format version"},
      {"no MessageEnd", Root({"n"}, {0}).U8(8).I32(2).I32(5), "truncated record"},
      {"trailing bytes", Root({"n"}, {0}).U8(8).I32(2).I32(5).End().U8(0),
       "trailing bytes after MessageEnd"},
      {"unknown record type", Bytes().Header().U8(0x30), "unknown record type 48"},
      {"remoting record", Bytes().Header().U8(21), "unknown record type 21"},
      {"MessageEnd as a member", ObjectMember().U8(11), "unexpected MessageEnd as a member"},
      {"header as a member", ObjectMember().U8(0), "unexpected SerializationHeader"},
      {"member reference at top level", Bytes().Header().U8(9).I32(1),
       "unexpected MemberReference at top level"},

      {"negative member count", Bytes().Header().U8(5).I32(1).Str("A.R").I32(-1),
       "negative member count"},
      {"member count past the end", Bytes().Header().U8(5).I32(1).Str("A.R").I32(0x7FFFFFFF),
       "truncated member names"},
      {"string longer than the input", Bytes().Header().U8(6).I32(1).Raw({0x90, 0x4E}).Raw({'a'}),
       "truncated string (10000 bytes declared, 1 left)"},
      {"length prefix over 2^31-1",
       Bytes().Header().U8(6).I32(1).Raw({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), "exceeds 2^31-1"},
      {"length prefix of six bytes",
       Bytes().Header().U8(6).I32(1).Raw({0x80, 0x80, 0x80, 0x80, 0x80, 0x00}), "exceeds 2^31-1"},
      {"string not UTF-8", Bytes().Header().U8(6).I32(1).Str("\xC0\xAF"), "not UTF-8"},
      {"class name not UTF-8", Bytes().Header().U8(5).I32(1).Str("\xED\xA0\x80").I32(0),
       "class name is not UTF-8"},

      {"negative array length", ObjectArray(-3), "negative array length -3"},
      {"absurd array length", ObjectArray(0x7FFFFFFF), "exceeds the limit of 1048576"},
      {"primitive items past the end",
       Root({"a"}, {7}).U8(8).I32(2).U8(9).I32(3).U8(15).I32(3).I32(1000).U8(8).I32(1),
       "truncated array items"},
      {"values over the limit", ObjectArray(5).U8(14).I32(5).End(),
       "more than 5 members and items", ReadOptions{.maxValues = 5}},
      {"one long string referred to many times",
       LongStringFourTimes(),
       "more than 3500 bytes of strings", ReadOptions{.maxTextBytes = 3500}},
      {"null run past the array", ObjectArray(3).U8(13).U8(4), "run of 4 nulls does not fit"},
      {"long null run past the array", ObjectArray(3).U8(10).U8(14).I32(3),
       "run of 3 nulls does not fit"},
      {"empty null run", ObjectArray(3).U8(13).U8(0), "run of 0 nulls"},
      {"negative null run", ObjectArray(3).U8(14).I32(-1), "negative null count"},
      {"null run as a member", ObjectMember().U8(13).U8(1),
       "ObjectNullMultiple256 outside an array"},
      {"rectangular array", Root({"a"}, {2}).I32(2).U8(7).I32(3).U8(2).I32(2).I32(1).I32(1),
       "only single-dimensional arrays"},
      {"array with lower bound", Root({"a"}, {2}).I32(2).U8(7).I32(3).U8(3).I32(1).I32(1),
       "only single-dimensional arrays"},
      {"bad array shape", Root({"a"}, {2}).I32(2).U8(7).I32(3).U8(6), "bad array shape 6"},

      {"reference never defined", ObjectMember().U8(9).I32(77).End(),
       "reference to id 77, which is never defined"},
      {"reference to id 0", ObjectMember().U8(9).I32(0), "reference to id 0"},
      {"root never defined", Bytes().Header(7).Library(2, "L").End(),
       "root id 7 is never defined"},
      {"root is a string", Bytes().Header().U8(6).I32(1).Str("s").End(),
       "root record is not a class instance"},
      {"root is an array", Bytes().Header().U8(16).I32(1).I32(0).End(),
       "root record is not a class instance"},
      {"object id 0", Bytes().Header().U8(6).I32(0).Str("s"), "object id 0"},
      {"id defined twice", Bytes().Header().U8(6).I32(4).Str("s").U8(6).I32(4).Str("t"),
       "object id 4 defined twice"},
      {"library defined twice", Bytes().Header().Library(2, "L").Library(2, "M"),
       "library id 2 defined twice"},
      {"empty library name", Bytes().Header().Library(2, ""), "empty library name"},
      {"library never defined", Bytes().Header().U8(5).I32(1).Str("A.R").I32(0).I32(9).End(),
       "library id 9 is never defined"},
      {"member type library never defined",
       Root({"c"}, {4}).Str("A.C").I32(8).I32(2).U8(10).End(), "library id 8 is never defined"},
      {"class metadata never defined", ObjectMember().U8(1).I32(3).I32(42),
       "class metadata 42, which is not defined before it"},
      {"cycle through two instances",
       Root({"a"}, {4}).Str("A.C").I32(2).I32(2).U8(9).I32(3)
           .U8(5).I32(3).Str("A.C").I32(1).Str("b").U8(4).Str("A.C").I32(2).I32(2).U8(9).I32(4)
           .U8(1).I32(4).I32(3).U8(9).I32(3)
           .End(),
       "reference cycle"},
      {"instance referring to itself",
       Root({"a"}, {4}).Str("A.C").I32(2).I32(2).U8(9).I32(3)
           .U8(5).I32(3).Str("A.C").I32(1).Str("b").U8(4).Str("A.C").I32(2).I32(2).U8(9).I32(3)
           .End(),
       "reference cycle"},
      {"root referred to from below",
       Root({"a"}, {2}).I32(2).U8(16).I32(3).I32(1).U8(9).I32(1).End(), "reference cycle"},
      {"records nested too deep", InlineChain(100), "records nested deeper than 64"},
      {"references chained too deep", ReferenceChain(100), "the graph is nested deeper than 64"},

      {"bad binary type", Root({"x"}, {8}), "bad binary type 8"},
      {"unused primitive type 4", Root({"x"}, {0}).U8(4), "bad primitive type 4"},
      {"primitive type Null", Root({"x"}, {0}).U8(17), "bad primitive type 17"},
      {"primitive type String", Root({"x"}, {7}).U8(18), "bad primitive type 18"},
      {"boxed String", ObjectMember().U8(8).U8(18), "bad primitive type 18"},
      {"empty class name", Bytes().Header().U8(5).I32(1).Str("").I32(0).I32(2),
       "empty class name"},
      {"empty member name", Root({""}, {0}).U8(8).I32(2), "empty member name"},
      {"repeated member name", Root({"a", "a"}, {0, 0}).U8(8).U8(8).I32(2),
       "member a repeated in A.R"},
      {"class record for a built-in type",
       Bytes().Header().U8(4).I32(1).Str("System.String").I32(0), "built-in or array type"},

      {"string where an Int32 array is declared",
       Root({"a"}, {7}).U8(8).I32(2).U8(6).I32(3).Str("s"),
       "a string where System.Int32[] is declared"},
      {"array where a class is declared",
       Root({"c"}, {4}).Str("A.C").I32(2).I32(2).U8(16).I32(3).I32(0),
       "an array where A.C is declared"},
      {"instance where a string is declared",
       Root({"s"}, {1}).I32(2).U8(4).I32(3).Str("System.Version").I32(0),
       "a class instance where System.String is declared"},
      {"boxed primitive where a class is declared",
       Root({"c"}, {4}).Str("A.C").I32(2).I32(2).U8(8).U8(8).I32(1),
       "a boxed primitive where A.C is declared"},
      {"reference to a string where a class is declared",
       Root({"s", "c"}, {1, 4}).Str("A.C").I32(2).I32(2).U8(6).I32(3).Str("x").U8(9).I32(3).End(),
       "reference to a string where A.C is declared"},
      {"reference to an instance where a string is declared",
       Root({"s", "c"}, {1, 2}).I32(2).U8(9).I32(4).U8(9).I32(4)
           .U8(4).I32(4).Str("System.Version").I32(0).End(),
       "reference to a class instance where System.String is declared"},

      {"Char not UTF-8", Root({"c"}, {0}).U8(3).I32(2).U8(0xFF), "malformed Char"},
      {"Char a surrogate", Root({"c"}, {0}).U8(3).I32(2).Raw({0xED, 0xA0, 0x80}), "malformed Char"},
      {"Char overlong", Root({"c"}, {0}).U8(3).I32(2).Raw({0xC1, 0x81}), "malformed Char"},
      {"Char of four bytes", Root({"c"}, {0}).U8(3).I32(2).Raw({0xF0, 0x9F, 0x8D, 0x8E}),
       "malformed Char"},
      {"Decimal with exponent", Root({"m"}, {0}).U8(5).I32(2).Str("1e5"), "malformed Decimal"},
      {"Decimal empty", Root({"m"}, {0}).U8(5).I32(2).Str(""), "malformed Decimal"},
      {"Decimal trailing dot", Root({"m"}, {0}).U8(5).I32(2).Str("1."), "malformed Decimal"},
  };
  // clang-format on
  for (const Hostile& c : cases) {
    auto read = Read(c.bytes.data(), c.options);
    // Has to be fatal, because the next check takes the error out of the result; `name` tells
    // which row failed.
    ASSERT_FALSE(read.ok()) << c.name;
    EXPECT_NE(read.error().message.find(c.error), std::string::npos)
        << c.name << ": " << read.error().message;
  }
}

// Just inside the limits that the hostile table crosses.
TEST(NrbfHostile, LimitsAreInclusive) {
  // The root's one member counts along with the items: 1 + 4 = 5 is allowed, while the table's
  // array of five items makes 6.
  EXPECT_TRUE(Read(ObjectArray(4).U8(14).I32(4).End().data(), {.maxValues = 5}).ok());
  EXPECT_TRUE(Read(LongStringFourTimes().data(), {.maxTextBytes = 4000}).ok());
  // The root is a level too, so 63 nodes reach the depth of 64 and one more exceeds it. The same
  // bound holds for nested records and for references.
  EXPECT_TRUE(Read(InlineChain(63).data()).ok());
  EXPECT_FALSE(Read(InlineChain(64).data()).ok());
  EXPECT_TRUE(Read(ReferenceChain(63).data()).ok());
  EXPECT_FALSE(Read(ReferenceChain(64).data()).ok());
  // FF FF FF FF 07 encodes exactly 2^31-1, the largest length allowed. It must get past the prefix
  // check and fail only because the bytes are not there.
  auto longest = Read(Bytes().Header().U8(6).I32(1).Raw({0xFF, 0xFF, 0xFF, 0xFF, 0x07}).data());
  ASSERT_FALSE(longest.ok());
  EXPECT_NE(longest.error().message.find("2147483647 bytes declared"), std::string::npos)
      << longest.error().message;
}

// Builds a small but varied graph and returns it in written form: shared objects, nulls, nested
// classes, and arrays of classes, objects, numbers and strings.
std::vector<std::uint8_t> ValidFile() {
  auto entry = MakeObject("A.Entry");
  entry->Add("amount", 3).Add("note", "n\xC3\xA9");
  auto other = MakeObject("A.Entry");
  other->Add("amount", -1).Add("note", nullptr);
  auto page = MakeObject("A.Page");
  // `entry` appears twice here and again in `mixed`, and `page` twice in the root, so the file has
  // shared objects to restore. The two nulls side by side give it a run of nulls.
  page->Add("entries", MakeArray("A.Entry", {entry, nullptr, nullptr, other, entry}));
  page->Add("done", true);
  Object root;
  root.className = "A.Journal";
  root.Add("pages", MakeArray("A.Page", {page, page}))
      .Add("title", "t")
      .Add("mixed",
           MakeArray("System.Object", {1, "x", entry, Decimal{"1.5"}, char16_t{0xE9}}, kSys))
      .Add("numbers", MakeArray("System.Int64", {std::int64_t{1}, std::int64_t{2}}, kSys))
      .Add("words", MakeArray("System.String", {"x", nullptr}, kSys))
      .Add("when", DateTime{42})
      .Add("ratio", 0.5);
  auto bytes = Write(root, {.library = "L"});
  EXPECT_TRUE(bytes.ok());
  // ASSERT macros cannot be used in a function that returns a value, so a failed write is recorded
  // by EXPECT and yields an empty vector. Both callers then fail as well: one because an empty
  // file does not read, the other because nothing is accepted.
  return bytes.ok() ? bytes.value() : std::vector<std::uint8_t>{};
}

TEST(NrbfHostile, EveryTruncationIsAnError) {
  const auto file = ValidFile();
  // The uncut file has to read first; otherwise the errors below would prove nothing about the
  // cuts.
  ASSERT_TRUE(Read(file).ok());
  // Runs from the empty prefix to the file less its last byte. Since the stream ends with its
  // MessageEnd record, even the longest prefix is incomplete, and the message must say "truncated"
  // wherever the cut falls.
  for (std::size_t n = 0; n < file.size(); ++n) {
    auto read = Read(std::span(file.data(), n));
    ASSERT_FALSE(read.ok()) << "prefix of " << n << " bytes";
    EXPECT_NE(read.error().message.find("truncated"), std::string::npos)
        << "prefix of " << n << " bytes: " << read.error().message;
  }
}

// Every byte replaced by a few values: each result is an error or a graph that writes and reads
// back the same (the sanitizers watch for the rest).
TEST(NrbfHostile, CorruptedBytesFailCleanlyOrStayConsistent) {
  const auto file = ValidFile();
  std::size_t accepted = 0;
  for (std::size_t i = 0; i < file.size(); ++i) {
    // The two XORs flip the lowest and the highest bit: 0x05 becomes 0x04 and 0x85. Small changes
    // like these can turn one id, type code or length into another plausible one.
    for (std::uint8_t b : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t(file[i] ^ 0x01),
                           std::uint8_t(file[i] ^ 0x80)}) {
      // Starts from a fresh copy each time, so changes do not add up.
      auto bytes = file;
      bytes[i] = b;
      auto read = Read(bytes);
      if (!read.ok()) {
        EXPECT_FALSE(read.error().message.empty());
        continue;
      }
      ++accepted;
      auto written = Write(read.value(), {.library = "L"});
      // The writer may refuse a graph that the reader accepted; there is then nothing to compare.
      // Once it does write, though, the result must read back.
      if (!written.ok()) continue;
      auto again = Read(written.value());
      ASSERT_TRUE(again.ok()) << "byte " << i << ": " << again.error().message;
      // Compares the graphs as text, so a difference shows up readably in the failure message.
      EXPECT_EQ(test_util::Dump(again.value()), test_util::Dump(read.value())) << "byte " << i;
    }
  }
  // Changed values inside strings and numbers still read: the loop did exercise that path.
  EXPECT_GT(accepted, 0u);
}

}  // namespace
}  // namespace engine::nrbf
