/*
 * Tests the NRBF writer and reader without any outside program. Graphs are built with Obj and
 * MakeArray, written, read back and compared through Dump, which shows both content and shared
 * instances. Where the exact layout matters, the expected stream is put together by hand with
 * Bytes, so a mistake made alike by writer and reader cannot cancel out. Further tests feed the
 * reader forms that our writer does not produce, check that the writer refuses graphs it cannot
 * express, and pin down the depth limit and the handling of shared instances and cycles.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/serial/nrbf.h"
#include "platform/serial/nrbf_test_util.h"

namespace engine::nrbf {
namespace {

using test_util::Bytes;
using test_util::Dump;

constexpr const char* kLibrary = "Sample, Version=1.2.0.0, Culture=neutral, PublicKeyToken=null";
const std::string kSys(kSystemLibrary);

// Stores the member list just as given, without checking names here, which lets the refusal tests
// build instances with empty or repeated member names.
ObjectPtr Obj(std::string className, std::vector<Member> members) {
  auto o = MakeObject(std::move(className));
  o->members = std::move(members);
  return o;
}

// For graphs that must be writable. A failure is recorded with its message and an empty vector is
// returned, since a function with a result cannot use ASSERT. The default depth of 64 is the limit
// that the depth tests check.
std::vector<std::uint8_t> WriteOk(const Object& root, std::size_t maxDepth = 64) {
  auto bytes = Write(root, {.library = kLibrary, .maxDepth = maxDepth});
  EXPECT_TRUE(bytes.ok()) << bytes.error().message;
  return bytes.ok() ? bytes.value() : std::vector<std::uint8_t>{};
}

// Shaped like a save: nested instances, arrays of instances holding arrays of instances, nulls
// as members and as runs of items, instances reached along several paths, every primitive type.
struct Sample {
  ObjectPtr root;
  ObjectPtr shared;  // reached as root.favourite and along garden.rows
};

// p1 is reached from the first row, the third row and root.favourite; p2 from the first row, from
// the grafts of p3 and from the mixed array "anything". The round trip has to keep each of them a
// single instance.
Sample MakeSample() {
  auto p1 = Obj("Sample.Plant", {{"kind", "apple"}, {"age", 4}, {"grafts", nullptr}});
  auto p2 = Obj("Sample.Plant", {{"kind", "pear"}, {"age", 2}, {"grafts", nullptr}});
  // p3 has a null kind and a filled grafts, the reverse of p1 and p2. No single Sample.Plant
  // therefore shows the types of both members, and the writer has to look across the instances of
  // the class.
  auto p3 = Obj("Sample.Plant",
                {{"kind", nullptr}, {"age", -1}, {"grafts", MakeArray("Sample.Plant", {p2})}});
  auto row1 = Obj("Sample.Row", {{"label", "A"}, {"plants", MakeArray("Sample.Plant", {p1, p2})}});
  auto row2 =
      Obj("Sample.Row",
          {{"label", "B"}, {"plants", MakeArray("Sample.Plant", {p3, nullptr, nullptr, p1})}});
  // The name mixes quotes with characters of two, three and four UTF-8 bytes, and the null between
  // the rows makes the second row with content sit at index 2.
  auto garden = Obj("Sample.Garden",
                    {{"name", "North \"walled\" garden \xC3\xA9\xE2\x82\xAC\xF0\x9F\x8D\x8E"},
                     {"rows", MakeArray("Sample.Row", {row1, nullptr, row2})}});
  // Holds the primitive types that the rest of the graph lacks or has only inside arrays; Int32,
  // Boolean and String come from the root. The top two bits of the DateTime are 01, so it has kind
  // 1.
  auto extras = Obj("Sample.Extras", {{"b", std::uint8_t{200}},
                                      {"sb", std::int8_t{-5}},
                                      {"c", char16_t{0x20AC}},
                                      {"m", Decimal{"-12.50"}},
                                      {"d", -2.25},
                                      {"f", 0.375f},
                                      {"i16", std::int16_t{-300}},
                                      {"u16", std::uint16_t{65535}},
                                      {"u32", std::uint32_t{4000000000u}},
                                      {"i64", std::int64_t{-9000000000}},
                                      {"u64", std::uint64_t{18000000000000000000u}},
                                      {"span", TimeSpan{30000000}},
                                      {"when", DateTime{0x48D78F306D3B0080u}}});
  // The root adds the odd shapes: a member with no value to take a type from, strings with a null
  // and a repeat, boxed values of several types in one array, an array of arrays with a null row
  // and a row of length zero, and an empty array of a class.
  auto root = Obj(
      "Sample.Save",
      {{"version", 3},
       {"tutorialDone", true},
       {"player", "Ivy"},
       {"garden", garden},
       {"missing", nullptr},
       {"favourite", p1},
       {"extras", extras},
       {"tags", MakeArray("System.String", {"x", nullptr, "y", "x"}, kSys)},
       {"counts", MakeArray("System.Int32", {1, -2, 3}, kSys)},
       {"anything", MakeArray("System.Object", {5, "s", nullptr, p2, false, TimeSpan{7}}, kSys)},
       {"grid", MakeArray("System.Int32[]",
                          {MakeArray("System.Int32", {1, 2}, kSys), nullptr,
                           MakeArray("System.Int32", {}, kSys)},
                          kSys)},
       {"empty", MakeArray("Sample.Row", {})}});
  return Sample{root, p1};
}

// A missing member is reported by name and read as null, so the test goes on to fail at its own
// check instead of following a null pointer. The static kNull keeps the returned reference valid
// in that case; otherwise it points into the instance and lasts only as long as that does.
const Value& At(const Object& o, std::string_view member) {
  const Value* v = o.Find(member);
  EXPECT_NE(v, nullptr) << member;
  static const Value kNull;
  return v != nullptr ? *v : kNull;
}

TEST(NrbfRoundTrip, SaveShapedGraphComesBackWithContentAndIdentity) {
  const Sample sample = MakeSample();
  const auto bytes = WriteOk(*sample.root);
  auto read = Read(bytes);
  ASSERT_TRUE(read.ok()) << read.error().message;
  // Equal dumps cover names, types, values and the pattern of shared instances. The checks below
  // look at the pointers themselves and at the libraries, which the dump leaves out.
  EXPECT_EQ(Dump(read.value()), Dump(*sample.root));

  // One instance reached along three paths is still one instance.
  const Object& root = read.value();
  const Object* favourite = At(root, "favourite").object();
  const Object* garden = At(root, "garden").object();
  ASSERT_NE(favourite, nullptr);
  ASSERT_NE(garden, nullptr);
  const Array* rows = At(*garden, "rows").array();
  ASSERT_NE(rows, nullptr);
  // Index 2, because the item at index 1 is the null between the two rows.
  const Object* row2 = rows->items[2].object();
  ASSERT_NE(row2, nullptr);
  EXPECT_EQ(At(*row2, "plants").array()->items[3].object(), favourite);
  EXPECT_EQ(At(*rows->items[0].object(), "plants").array()->items[0].object(), favourite);

  EXPECT_EQ(root.library, kLibrary);
  EXPECT_EQ(garden->library, kLibrary);
  // The element library is kept apart from the library of the instance that holds the array:
  // counts has Int32 elements from the system library inside a root from Sample.
  EXPECT_EQ(At(root, "counts").array()->elementLibrary, kSystemLibrary);
  EXPECT_EQ(rows->elementClass, "Sample.Row");
  EXPECT_EQ(rows->elementLibrary, kLibrary);

  // Writing what was read reproduces the bytes.
  auto again = Write(read.value(), {.library = "some other default"});
  ASSERT_TRUE(again.ok()) << again.error().message;
  // The different default library passed above must leave no trace, because each class already
  // carries the library it was read with.
  EXPECT_EQ(again.value(), bytes);
}

// Whole streams computed by hand from the MS-NRBF specification.
TEST(NrbfWriter, LaysOutRecordsAsTheSpecificationAndDotNetDo) {
  // Each case is checked both ways: the writer must produce exactly the expected bytes, and the
  // reader must turn those bytes back into a graph with the same dump.
  struct Case {
    const char* name;
    ObjectPtr root;
    Bytes expected;
  };
  // Two instances of one class, so that the first case can show the second being written without
  // repeating the class description. The second case uses c1 twice to show a repeated instance.
  auto c1 = Obj("A.C", {{"v", 1}});
  auto c2 = Obj("A.C", {{"v", 2}});
  // Byte streams keep one record to a line.
  // clang-format off
  std::vector<Case> cases;
  // Ids are given as things are met: the root is 1, its library 2, the string 3, c1 4 and c2 5.
  // The root holds only references to 4 and 5, and the instances follow after it. The record of c2
  // gives its own id 5, then 4 for the instance whose description it shares, then just the value
  // 2.
  cases.push_back(
      {"a repeated class is described once, then named by ClassWithId",
       Obj("A.R", {{"n", 7}, {"s", "hi"}, {"c1", c1}, {"c2", c2}}),
       Bytes()
           .Header()
           .Library(2, "L")
           .U8(5).I32(1).Str("A.R").I32(4).Str("n").Str("s").Str("c1").Str("c2")
           .Raw({0, 1, 4, 4})
           .U8(8).Str("A.C").I32(2).Str("A.C").I32(2)
           .I32(2)
           .I32(7)
           .U8(6).I32(3).Str("hi")
           .U8(9).I32(4)
           .U8(9).I32(5)
           .U8(5).I32(4).Str("A.C").I32(1).Str("v").U8(0).U8(8).I32(2).I32(1)
           .U8(1).I32(5).I32(4).I32(2)
           .End()});
  // The five items become a reference to id 5, a run of two nulls, another reference to id 5 and a
  // single null, so a run record is used for two nulls but not for one. Array and string take ids
  // 3 and 4 because they are met as members of the root before the items are looked at.
  cases.push_back(
      {"an array of a class is a BinaryArray; runs of nulls and repeats shrink",
       Obj("A.R", {{"items", MakeArray("A.C", {c1, nullptr, nullptr, c1, nullptr})},
                   {"s", "hi"},
                   {"t", "hi"}}),
       Bytes()
           .Header()
           .Library(2, "L")
           .U8(5).I32(1).Str("A.R").I32(3).Str("items").Str("s").Str("t")
           .Raw({4, 1, 1})
           .Str("A.C[]").I32(2)
           .I32(2)
           .U8(9).I32(3)
           .U8(6).I32(4).Str("hi")
           .U8(9).I32(4)  // an equal string is referred to, as .NET does for interned ones
           .U8(7).I32(3).U8(0).I32(1).I32(5).U8(4).Str("A.C").I32(2)
           .U8(9).I32(5)
           .U8(13).U8(2)
           .U8(9).I32(5)  // Mono spends id 6 on this repeat
           .U8(10)
           .U8(5).I32(5).Str("A.C").I32(1).Str("v").U8(0).U8(8).I32(2).I32(1)
           .End()});
  // Of the four member types only the primitive array needs a further byte, naming its element
  // type. In the Object array the 7 is boxed with its own type, while the Int16 array holds bare
  // values, so -2 is just FE FF, low byte first. The string "z" is written inside its array and
  // takes the next id, 6.
  cases.push_back(
      {"built-in element types use the ArraySingle records; a lone null is typed Object",
       Obj("A.R", {{"o", MakeArray("System.Object", {7, nullptr}, kSys)},
                   {"p", MakeArray("System.Int16", {std::int16_t{-2}}, kSys)},
                   {"q", MakeArray("System.String", {"z"}, kSys)},
                   {"x", nullptr}}),
       Bytes()
           .Header()
           .Library(2, "L")
           .U8(5).I32(1).Str("A.R").I32(4).Str("o").Str("p").Str("q").Str("x")
           .Raw({5, 7, 6, 2})
           .U8(7)
           .I32(2)
           .U8(9).I32(3)
           .U8(9).I32(4)
           .U8(9).I32(5)
           .U8(10)
           .U8(16).I32(3).I32(2).U8(8).U8(8).I32(7).U8(10)
           .U8(15).I32(4).I32(1).U8(7).Raw({0xFE, 0xFF})
           .U8(17).I32(5).I32(1).U8(6).I32(6).Str("z")
           .End()});
  // clang-format on

  for (const Case& c : cases) {
    // The default library must be "L", the name that the hand-made streams declare under id 2.
    auto bytes = Write(*c.root, {.library = "L"});
    ASSERT_TRUE(bytes.ok()) << c.name << ": " << bytes.error().message;
    EXPECT_EQ(bytes.value(), c.expected.data()) << c.name;
    auto read = Read(bytes.value());
    ASSERT_TRUE(read.ok()) << c.name << ": " << read.error().message;
    EXPECT_EQ(Dump(read.value()), Dump(*c.root)) << c.name;
  }
}

// Writes one string of each length and compares the whole stream, so the prefix is checked in its
// place and the text after it as well.
TEST(NrbfWriter, LengthPrefixIsSevenBitGroupsLowFirst) {
  struct Case {
    std::size_t length;
    std::vector<std::uint8_t> prefix;
  };
  // The lengths sit on the edges where the prefix grows: 127 is the last to fit one byte, 16383
  // the last to fit two, and 2097152 the first to need four. For 200 the low seven bits are 0x48;
  // with the top bit set to say that more follows they make 0xC8, and the remaining bits give
  // 0x01.
  const Case cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x80, 0x01}},
      {200, {0xC8, 0x01}},
      {16383, {0xFF, 0x7F}},
      {16384, {0x80, 0x80, 0x01}},
      {2097152, {0x80, 0x80, 0x80, 0x01}},
  };
  for (const Case& c : cases) {
    const std::string text(c.length, 'q');
    auto root = Obj("A.R", {{"s", text}});
    Bytes expected;
    expected.Header().Library(2, "L");
    expected.U8(5).I32(1).Str("A.R").I32(1).Str("s").U8(1).I32(2).U8(6).I32(3);
    // The prefix comes from the table, not from Bytes::Str, so the test does not rest on a second
    // copy of the same encoding.
    for (std::uint8_t b : c.prefix) expected.U8(b);
    for (char ch : text) expected.U8(static_cast<std::uint8_t>(ch));
    expected.End();

    auto bytes = Write(*root, {.library = "L"});
    ASSERT_TRUE(bytes.ok()) << bytes.error().message;
    EXPECT_EQ(bytes.value(), expected.data()) << c.length;
    auto read = Read(bytes.value());
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(*At(read.value(), "s").string(), text);
  }
}

// Forms other writers use that ours does not: the reader must take them all.
TEST(NrbfReader, AcceptsEveryRecordFormAValidStreamMayUse) {
  // The expected result is a dump rather than bytes, since writing these graphs again need not
  // give the same stream. Labels in the dump count instances and arrays in the order met and are
  // unrelated to stream ids: the instance with id 4 in the first case prints as #2. In the third
  // case the 304 items are a run of 300 nulls, one string and a run of 3. The fourth numbers its
  // root 5 and uses library id 2 before the record that defines it.
  struct Case {
    const char* name;
    Bytes bytes;
    const char* dump;
  };
  // Byte streams keep one record to a line.
  // clang-format off
  const Case cases[] = {
      {"a member's record inline, a library in front of it",
       Bytes()
           .Header()
           .Library(2, "L")
           .U8(5).I32(1).Str("A.R").I32(1).Str("c").U8(4).Str("B.C").I32(3).I32(2)
           .Library(3, "M")
           .U8(5).I32(4).Str("B.C").I32(1).Str("v").U8(0).U8(8).I32(3).I32(9)
           .End(),
       "root: A.R #1\n"
       "  c: B.C #2\n"
       "    v: Int32 9\n"},
      {"classes with untyped members, boxed primitives and a system class",
       Bytes()
           .Header()
           .Library(2, "L")
           .U8(3).I32(1).Str("A.R").I32(4).Str("a").Str("b").Str("c").Str("d").I32(2)
           .U8(8).U8(9).Raw({1, 0, 0, 0, 0, 0, 0, 0})
           .U8(6).I32(5).Str("s")
           .U8(10)
           .U8(2).I32(6).Str("System.Version").I32(1).Str("_Major")
           .U8(8).U8(8).I32(4)
           .End(),
       "root: A.R #1\n"
       "  a: Int64 1\n"
       "  b: String \"s\"\n"
       "  c: null\n"
       "  d: System.Version #2\n"
       "    _Major: Int32 4\n"},
      {"forward references, a referred-to string, null runs of both sizes",
       Bytes()
           .Header()
           .Library(2, "L")
           .U8(5).I32(1).Str("A.R").I32(3).Str("s").Str("t").Str("o").Raw({1, 1, 5})
           .I32(2)
           .U8(6).I32(3).Str("x")
           .U8(9).I32(3)
           .U8(9).I32(4)
           .U8(16).I32(4).I32(304).U8(14).I32(300).U8(9).I32(3).U8(13).U8(3)
           .End(),
       "root: A.R #1\n"
       "  s: String \"x\"\n"
       "  t: String \"x\"\n"
       "  o: System.Object[] #2 (304)\n"
       "    [0..299]: null\n"
       "    [300]: String \"x\"\n"
       "    [301..303]: null\n"},
      {"a jagged array, a system-class member, the libraries after their use in types",
       Bytes()
           .Header(5)
           .U8(5).I32(5).Str("A.R").I32(2).Str("g").Str("v").Raw({3, 3})
           .Str("System.Int32[][]").Str("System.Version").I32(2)
           .Library(2, "L")
           .U8(9).I32(6)
           .U8(4).I32(7).Str("System.Version").I32(0)
           .U8(7).I32(6).U8(1).I32(1).I32(2).U8(7).U8(8)
           .U8(9).I32(8)
           .U8(10)
           .U8(15).I32(8).I32(2).U8(8).I32(-1).I32(2)
           .End(),
       "root: A.R #1\n"
       "  g: System.Int32[][] #2 (2)\n"
       "    [0]: System.Int32[] #3 (2)\n"
       "      [0]: Int32 -1\n"
       "      [1]: Int32 2\n"
       "    [1]: null\n"
       "  v: System.Version #4\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    auto read = Read(c.bytes.data());
    ASSERT_TRUE(read.ok()) << c.name << ": " << read.error().message;
    EXPECT_EQ(Dump(read.value()), c.dump) << c.name;
  }
}

// Three sources of a library in one stream: the root names id 2, the member "a" names id 3, and
// the system class in "v" names none, so the reader has to supply the system library itself.
TEST(NrbfReader, ReportsLibrariesAndTheirSystemDefault) {
  // Byte streams keep one record to a line.
  // clang-format off
  auto read = Read(Bytes()
                       .Header()
                       .Library(2, "L")
                       .U8(5).I32(1).Str("A.R").I32(2).Str("a").Str("v").Raw({4, 3})
                       .Str("B.C").I32(3).Str("System.Version").I32(2)
                       .Library(3, "M")
                       .U8(9).I32(4)
                       .U8(9).I32(5)
                       .U8(5).I32(4).Str("B.C").I32(0).I32(3)
                       .U8(4).I32(5).Str("System.Version").I32(0)
                       .End()
                       .data());
  // clang-format on
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read.value().library, "L");
  EXPECT_EQ(At(read.value(), "a").object()->library, "M");
  EXPECT_EQ(At(read.value(), "v").object()->library, kSystemLibrary);
}

// Each graph is wrong in one way, and the message must contain the given text, so a case cannot
// pass by being refused for some other reason.
TEST(NrbfWriter, RefusesGraphsItCouldNotFaithfullyWrite) {
  struct Case {
    const char* name;
    ObjectPtr root;
    const char* error;
    // Applies to the cases that give no options. The first case passes empty options instead,
    // which leaves its class without a library from either source.
    WriteOptions options = {.library = "L"};
  };
  // Items must match the element type exactly: an Int16 is not widened to Int32, and null suits an
  // array of a class but not one of a primitive. The text cases use a lead byte with nothing after
  // it, the byte 0xFF, which UTF-8 does not use, and half of a surrogate pair. A .NET Decimal has
  // a 96-bit magnitude, at most 29 digits, so 30 are refused.
  const Case cases[] = {
      {"no default library", Obj("A.R", {}), "no library name", WriteOptions{}},
      {"empty class name", Obj("", {}), "a class name is empty"},
      {"empty member name", Obj("A.R", {{"", 1}}), "member name"},
      {"repeated member", Obj("A.R", {{"a", 1}, {"a", 2}}), "repeated"},
      {"built-in type as a class", Obj("A.R", {{"s", MakeObject("System.String", kSys)}}),
       "names a built-in or array type"},
      {"class name of an array type", Obj("A.C[]", {}), "array type"},
      {"int in an array of a class", Obj("A.R", {{"a", MakeArray("A.C", {1})}}), "does not fit"},
      {"null in an array of a primitive",
       Obj("A.R", {{"a", MakeArray("System.Int32", {1, nullptr}, kSys)}}), "does not fit"},
      {"Int16 in an array of Int32",
       Obj("A.R", {{"a", MakeArray("System.Int32", {std::int16_t{1}}, kSys)}}), "does not fit"},
      {"instance in an array of strings",
       Obj("A.R", {{"a", MakeArray("System.String", {Obj("A.C", {})}, kSys)}}), "does not fit"},
      {"array in an array of a class",
       Obj("A.R", {{"a", MakeArray("A.C", {MakeArray("A.C", {})})}}), "does not fit"},
      {"string not UTF-8", Obj("A.R", {{"s", "\xC3"}}), "not UTF-8"},
      {"class name not UTF-8", Obj("A.\xFF", {}), "not UTF-8"},
      {"lone surrogate", Obj("A.R", {{"c", char16_t{0xD800}}}), "lone UTF-16 surrogate"},
      {"decimal with exponent", Obj("A.R", {{"m", Decimal{"1e5"}}}), "malformed Decimal"},
      {"decimal with 30 digits", Obj("A.R", {{"m", Decimal{"123456789012345678901234567890"}}}),
       "malformed Decimal"},
  };
  for (const Case& c : cases) {
    auto bytes = Write(*c.root, c.options);
    ASSERT_FALSE(bytes.ok()) << c.name;
    EXPECT_NE(bytes.error().message.find(c.error), std::string::npos)
        << c.name << ": " << bytes.error().message;
  }
}

TEST(NrbfWriter, RefusesReferenceCycles) {
  // a refers to b and b back to a, a loop that the root leads into but is not part of.
  auto a = Obj("A.C", {});
  auto b = Obj("A.C", {{"back", a}});
  a->Add("next", b);
  auto root = Obj("A.R", {{"a", a}});
  auto through_two = Write(*root, {.library = "L"});
  // Adds a loop of length one, from the root straight to itself. The first result was taken before
  // this, so it can only be about a and b.
  root->Add("self", root);
  auto through_root = Write(*root, {.library = "L"});
  // Break both cycles so that the objects are freed.
  a->members.clear();
  root->members.clear();
  // The checks wait until the loops are cut, because a failing ASSERT leaves the function at once
  // and would skip the clearing.
  for (const auto* r : {&through_two, &through_root}) {
    ASSERT_FALSE(r->ok());
    EXPECT_NE(r->error().message.find("reference cycle"), std::string::npos) << r->error().message;
  }
}

// A chain root -> child -> ... of `length` instances.
ObjectPtr Chain(std::size_t length) {
  // Built from the far end: the first instance made is the last link, with a null next, and each
  // turn puts a new head in front. A length of 0 gives one instance, just as 1 does.
  ObjectPtr head = Obj("A.Link", {{"next", nullptr}});
  for (std::size_t i = 1; i < length; ++i) head = Obj("A.Link", {{"next", head}});
  return head;
}

// The root counts as the first level, so a chain of 64 instances passes and one of 65 is refused.
// The two sides must agree, or a file could be written that the default reader turns down.
TEST(NrbfDepth, WriterAndReaderAgreeOnTheLimit) {
  EXPECT_TRUE(Write(*Chain(64), {.library = "L"}).ok());
  auto too_deep = Write(*Chain(65), {.library = "L"});
  ASSERT_FALSE(too_deep.ok());
  EXPECT_NE(too_deep.error().message.find("nested deeper than 64"), std::string::npos);

  // Raising the writer's limit is the way to get a stream one level too deep for the reader's
  // default. The same bytes are then accepted with the limit at 65, which shows that only the
  // depth was at fault.
  const auto bytes = WriteOk(*Chain(65), 65);
  auto refused = Read(bytes);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find("nested deeper than 64"), std::string::npos);
  auto read = Read(bytes, {.maxDepth = 65});
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(Dump(read.value()), Dump(*Chain(65)));
}

// Each rung refers twice to the next: 2^60 paths, which only a walk that visits each instance
// once gets through.
TEST(NrbfDepth, SharedSubgraphsAreWalkedOnce) {
  // The loop adds 60 rungs to this one, making 61 levels, which stays within the default limit of
  // 64. The test is thus about shared instances and not about depth.
  ObjectPtr rung = Obj("A.Rung", {{"l", nullptr}, {"r", nullptr}});
  for (int i = 0; i < 60; ++i) rung = Obj("A.Rung", {{"l", rung}, {"r", rung}});
  const auto bytes = WriteOk(*rung);
  auto read = Read(bytes);
  ASSERT_TRUE(read.ok()) << read.error().message;
  const Object* l = At(read.value(), "l").object();
  ASSERT_NE(l, nullptr);
  // Both members must lead to one instance; a reader that made a copy for each reference would
  // fail here.
  EXPECT_EQ(l, At(read.value(), "r").object());
}

}  // namespace
}  // namespace engine::nrbf
