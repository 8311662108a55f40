// Interop with an independent implementation of MS-NRBF: Mono's BinaryFormatter runs the C#
// program of nrbf_interop_cs.h, which reads the files we write and writes files for us to read.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial/file_io.h"
#include "platform/serial/nrbf.h"
#include "platform/serial/nrbf_interop_cs.h"
#include "platform/serial/nrbf_test_util.h"
#include "support/mono_program.h"
#include "support/process.h"

// Checks our NRBF writer and reader against Mono's in both directions, down to the byte. The same
// object graph exists three times: built here in C++, built by the C# program, and spelled out as
// the expected text. A fixture sets up the C# program once, and the tests trade files with it in
// its directory. Going out, Write makes the bytes and the program turns them into text; coming in,
// the program makes the bytes and Read and Dump turn them into text. A change to the graph has to
// be made in all three places, with the same member order.
extern char** environ;

namespace engine::nrbf {
namespace {

namespace fs = std::filesystem;

// mcs names the assembly after the output file, OrchardInterop.exe.
constexpr const char* kLibrary =
    "OrchardInterop, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
// Given to the built-in types and to List. Whatever is built without a library falls back to the
// one passed to Write, which would place those types in OrchardInterop.
const std::string kSys(kSystemLibrary);

// What the C# program builds, as both sides print it.
constexpr const char* kExpected = R"(root: Interop.Journal #1
  version: Int32 7
  finished: Boolean true
  title: String "Orchard \"Day\" \u00E9\u20AC\uD83C\uDF4E"
  pages: Interop.Page[] #2 (3)
    [0]: Interop.Page #3
      heading: String "Spring"
      entries: Interop.Entry[] #4 (2)
        [0]: Interop.Entry #5
          amount: Int32 1
          note: String "first"
        [1]: Interop.Entry #6
          amount: Int32 -2
          note: null
      done: Boolean false
      cover: null
    [1]: null
    [2]: Interop.Page #7
      heading: String "Summer"
      entries: Interop.Entry[] #8 (4)
        [0]: Interop.Entry #9
          amount: Int32 30
          note: String "third"
        [1..2]: null
        [3]: -> #5
      done: Boolean true
      cover: Interop.Entry #10
        amount: Int32 40
        note: String "fourth"
  pinned: -> #5
  pinnedAgain: -> #5
  serial: Int64 -9000000000
  ratio: Double -2.25
  weight: Single 0.375
  small: Int16 -300
  tiny: Byte 200
  signedTiny: SByte -5
  u16: UInt16 65535
  u32: UInt32 4000000000
  u64: UInt64 18000000000000000000
  initial: Char U+00E9
  euro: Char U+20AC
  price: Decimal 12.50
  when: DateTime 637135310450000000 kind 1
  span: TimeSpan 30000000
  mixed: System.Object[] #11 (5)
    [0]: Int32 5
    [1]: String "boxed"
    [2]: null
    [3]: -> #6
    [4]: Boolean false
  numbers: System.Int32[] #12 (3)
    [0]: Int32 1
    [1]: Int32 -2
    [2]: Int32 3
  words: System.String[] #13 (4)
    [0]: String "alpha"
    [1]: null
    [2]: String "beta"
    [3]: String "alpha"
  gaps: Interop.Entry[] #14 (301)
    [0..299]: null
    [300]: Interop.Entry #15
      amount: Int32 50
      note: String "fifth"
  log: System.Collections.Generic.List`1[[Interop.Entry, OrchardInterop, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null]] #16
    _items: Interop.Entry[] #17 (4)
      [0]: Interop.Entry #18
        amount: Int32 60
        note: String "sixth"
      [1]: Interop.Entry #19
        amount: Int32 70
        note: String "seventh"
      [2]: -> #18
      [3]: null
    _size: Int32 3
    _version: Int32 3
)";

// The members go in as amount, then note, because the dump and the written bytes both follow the
// order of the member list.
ObjectPtr Entry(std::int32_t amount, Value note) {
  auto e = MakeObject("Interop.Entry");
  e->Add("amount", amount).Add("note", std::move(note));
  return e;
}

// cover is a Value so that the caller can pass either an instance or nullptr. As in Entry, the
// member order is part of what the tests compare.
ObjectPtr Page(const char* heading, ArrayPtr entries, bool done, Value cover) {
  auto p = MakeObject("Interop.Page");
  p->Add("heading", heading)
      .Add("entries", std::move(entries))
      .Add("done", done)
      .Add("cover", std::move(cover));
  return p;
}

// The graph the C# program builds, member for member.
Object Journal() {
  // e1, e2 and e6 get names because each is placed in the graph more than once. The dump shows the
  // later places as "-> #5", "-> #6" and "-> #18"; building a second equal Entry there would print
  // a new label and fail.
  auto e1 = Entry(1, "first");
  auto e2 = Entry(-2, nullptr);
  auto e4 = Entry(40, "fourth");
  auto e6 = Entry(60, "sixth");
  // The vector starts as 301 nulls and only the last is replaced. The 300 that remain are too many
  // for a null run with a one-byte count, so this array exercises the wider form.
  std::vector<Value> gaps(301);
  gaps[300] = Entry(50, "fifth");
  auto log = MakeObject(
      std::string("System.Collections.Generic.List`1[[Interop.Entry, ") + kLibrary + "]]", kSys);
  // The state of a List after three Adds: the backing array has grown to its first capacity of 4,
  // so one slot is still null, _size is 3, and _version has counted each Add.
  log->Add("_items", MakeArray("Interop.Entry", {e6, Entry(70, "seventh"), e6, nullptr}))
      .Add("_size", 3)
      .Add("_version", 3);

  Object j;
  j.className = "Interop.Journal";
  // The C++ type of each argument picks the NRBF type, so the explicit types matter: a plain -300
  // would go in as Int32, not Int16. Some numbers lie outside a neighbouring type: 4000000000 does
  // not fit Int32 and 18000000000000000000 does not fit Int64. The title has characters of two,
  // three and four UTF-8 bytes, the last printed as the pair D83C, DF4E. The DateTime keeps its
  // kind in the top two bits, so 1 << 62 gives kind 1.
  j.Add("version", 7)
      .Add("finished", true)
      .Add("title", "Orchard \"Day\" \xC3\xA9\xE2\x82\xAC\xF0\x9F\x8D\x8E")
      .Add("pages",
           MakeArray("Interop.Page",
                     {Page("Spring", MakeArray("Interop.Entry", {e1, e2}), false, nullptr), nullptr,
                      Page("Summer",
                           MakeArray("Interop.Entry", {Entry(30, "third"), nullptr, nullptr, e1}),
                           true, e4)}))
      .Add("pinned", e1)
      .Add("pinnedAgain", e1)
      .Add("serial", std::int64_t{-9000000000})
      .Add("ratio", -2.25)
      .Add("weight", 0.375f)
      .Add("small", std::int16_t{-300})
      .Add("tiny", std::uint8_t{200})
      .Add("signedTiny", std::int8_t{-5})
      .Add("u16", std::uint16_t{65535})
      .Add("u32", std::uint32_t{4000000000u})
      .Add("u64", std::uint64_t{18000000000000000000u})
      .Add("initial", char16_t{0xE9})
      .Add("euro", char16_t{0x20AC})
      .Add("price", Decimal{"12.50"})
      .Add("when", DateTime{(std::uint64_t{1} << 62) | 637135310450000000u})
      .Add("span", TimeSpan{30000000})
      .Add("mixed", MakeArray("System.Object", {5, "boxed", nullptr, e2, false}, kSys))
      .Add("numbers", MakeArray("System.Int32", {1, -2, 3}, kSys))
      .Add("words", MakeArray("System.String", {"alpha", nullptr, "beta", "alpha"}, kSys))
      .Add("gaps", MakeArray("Interop.Entry", std::move(gaps)))
      .Add("log", log);
  return j;
}

// A file that cannot be read yields its error message in parentheses, so the comparison with the
// expected text fails and shows the reason.
std::string Text(const fs::path& file) {
  auto bytes = serial::ReadFile(file, 1 << 20);
  return bytes.ok() ? std::string(bytes.value().begin(), bytes.value().end())
                    : "(" + bytes.error().message + ")";
}

class NrbfInterop : public ::testing::Test {
 protected:
  // googletest calls this once before the first test of the suite, so the tests share one program
  // and one directory.
  static void SetUpTestSuite() {
    program_ =
        std::make_unique<engine::testing::MonoProgram>(test_util::kInteropSource, "OrchardInterop");
    dir_ = program_->dir();
  }

  static void TearDownTestSuite() { program_.reset(); }

  void SetUp() override {
    // The order matters: a machine without the Mono tools skips the tests, while a program that
    // fails to compile with the tools present is a failure. Either way the test body does not run.
    if (!program_->toolsFound()) GTEST_SKIP() << program_->problem();
    ASSERT_TRUE(program_->compiled()) << program_->problem();
  }

  // Runs the C# program; on failure the assertion shows its output.
  static ::testing::AssertionResult Interop(const std::vector<std::string>& args) {
    // The first argument picks the mode: "write" is followed by the output path, "dump" by the
    // stream to read and then the text file to write.
    return program_->Run(args);
  }

  static std::vector<std::uint8_t> MonoFile() {
    const fs::path file = dir_ / "theirs.bin";
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has one
    // to return. After a failure the test is already marked failed and gets an empty vector.
    EXPECT_TRUE(Interop({"write", file.string()}));
    auto bytes = serial::ReadFile(file, 1 << 20);
    EXPECT_TRUE(bytes.ok()) << bytes.error().message;
    return bytes.ok() ? bytes.value() : std::vector<std::uint8_t>{};
  }

  // Static because googletest makes a new fixture object for each test, and inline so that they
  // can be defined inside the class.
  static inline std::unique_ptr<engine::testing::MonoProgram> program_;
  static inline fs::path dir_;
};

TEST_F(NrbfInterop, MonoReadsWhatWeWrite) {
  auto bytes = Write(Journal(), {.library = kLibrary});
  ASSERT_TRUE(bytes.ok()) << bytes.error().message;
  const fs::path file = dir_ / "ours.bin";
  const fs::path text = dir_ / "ours.txt";
  // Each step needs the file made by the one before, so the asserts stop the test at the first
  // that fails.
  ASSERT_TRUE(serial::WriteFileAtomic(file, bytes.value()).ok());
  ASSERT_TRUE(Interop({"dump", file.string(), text.string()}));
  EXPECT_EQ(Text(text), kExpected);
}

// A member null in every instance has no type to infer; we declare it Object, which .NET
// accepts for a field of any reference type.
TEST_F(NrbfInterop, MonoTakesNullsOfUnknownType) {
  Object page;
  page.className = "Interop.Page";
  // The three nulls stand for a string, an array and an instance, so the Object declaration is
  // tried on each sort of reference field.
  page.Add("heading", nullptr).Add("entries", nullptr).Add("done", true).Add("cover", nullptr);
  auto bytes = Write(page, {.library = kLibrary});
  ASSERT_TRUE(bytes.ok()) << bytes.error().message;
  const fs::path file = dir_ / "nulls.bin";
  const fs::path text = dir_ / "nulls.txt";
  ASSERT_TRUE(serial::WriteFileAtomic(file, bytes.value()).ok());
  ASSERT_TRUE(Interop({"dump", file.string(), text.string()}));
  EXPECT_EQ(Text(text),
            "root: Interop.Page #1\n"
            "  heading: null\n"
            "  entries: null\n"
            "  done: Boolean true\n"
            "  cover: null\n");
}

TEST_F(NrbfInterop, WeReadWhatMonoWrites) {
  const auto bytes = MonoFile();
  auto read = Read(bytes);
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(test_util::Dump(read.value()), kExpected);

  const Object& journal = read.value();
  // The dump prints class names but not the library fields, so these are checked separately.
  EXPECT_EQ(journal.library, kLibrary);
  const Object* log = journal.Find("log")->object();
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->library, kSystemLibrary);
  EXPECT_EQ(log->Find("_items")->array()->elementLibrary, kLibrary);
  const Object* pinned = journal.Find("pinned")->object();
  // Compares addresses, not contents: both members and the last entry of the third page must lead
  // to the same instance in memory.
  EXPECT_EQ(pinned, journal.Find("pinnedAgain")->object());
  EXPECT_EQ(pinned, journal.Find("pages")
                        ->array()
                        ->items[2]
                        .object()
                        ->Find("entries")
                        ->array()
                        ->items[3]
                        .object());
}

// Our layout is Mono's to the byte: the same record kinds, order, ids and null runs.
TEST_F(NrbfInterop, OurBytesAreMonos) {
  const auto bytes = MonoFile();
  auto ours = Write(Journal(), {.library = kLibrary});
  ASSERT_TRUE(ours.ok()) << ours.error().message;
  EXPECT_EQ(ours.value(), bytes);

  auto read = Read(bytes);
  ASSERT_TRUE(read.ok()) << read.error().message;
  // The default library given here is deliberately a wrong one. It would show up in the output,
  // and break the equality, if Read had lost the library of a class.
  auto rewritten = Write(read.value(), {.library = "unused: every class names its library"});
  ASSERT_TRUE(rewritten.ok()) << rewritten.error().message;
  EXPECT_EQ(rewritten.value(), bytes);
}

}  // namespace
}  // namespace engine::nrbf
