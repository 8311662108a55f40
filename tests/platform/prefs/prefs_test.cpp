/*
 * Exercises the SQLite-backed preference store through real files in a temporary directory, and
 * the static Prefs facade on top of it. One fixture gives each test its own directory and collects
 * logged errors, so tests check how often the store complained as well as what it returned. A
 * restart is imitated by opening the same file again, and a crash by killing a forked child.
 * Damaged or foreign files come from builder functions that feed one parameterized test, while
 * full and read-only disks use a small mounted file system. In those last cases the values must
 * stay readable in memory and the original file must stay in place.
 */
#include "platform/prefs/prefs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/app/application.h"
#include "platform/runtime/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Keeps error messages only, so an empty list means that nothing was reported as an error, not
// that nothing was logged.
class CaptureSink final : public LogSink {
 public:
  void Write(LogLevel level, std::string_view text) override {
    // The text is copied because a string_view does not own its characters, and the tests read the
    // messages long after this call.
    if (level == LogLevel::Error) errors.emplace_back(text);
  }
  std::vector<std::string> errors;
};

// A file that cannot be opened reads as an empty string, so a test that needs the file to exist
// has to check that separately.
std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier content. The stream flushes and closes when the function returns, so the
// bytes can be read back or opened by SQLite at once.
void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Builds a database by hand, as another program would.
void RunSql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  // Copied before the free below. The pointer stays null when the statements succeed, and a
  // std::string must not be built from null.
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  // Checked last because a failed ASSERT returns from the function at once, which would skip
  // freeing the message and closing the database.
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Separates the two ways a child can end. After _exit(3) it returns 3 and sets signal to 0; after
// SIGKILL it returns -1 and sets signal to SIGKILL.
int WaitForChild(pid_t pid, int& signal) {
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Owns the directory, the default file path and the error sink of a single test. googletest builds
// a new fixture object for each test, so no file or message carries over to the next.
class PrefsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Prefs::Close();  // a forked child must not inherit an open connection
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string; afterwards it holds the real directory name.
    std::string pattern = (fs::temp_directory_path() / "orchard-prefs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    file_ = dir_ / "prefs.sqlite";
    // The fixture keeps its own reference to the sink so that Errors() can read what the log wrote
    // into it.
    sink_ = std::make_shared<CaptureSink>();
    token_ = Log::AddSink(sink_);
  }
  void TearDown() override {
    // The facade may still hold a file inside dir_, so it is closed before the directory is
    // removed. Stores opened by a test are locals of its body and are already gone here.
    Prefs::Close();
    Log::RemoveSink(token_);
    // The error_code overload reports a failed removal through ec rather than by throwing out of
    // the teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Each call opens one more store on the same file. Earlier ones may still be open, which several
  // tests rely on.
  std::unique_ptr<PrefsStore> OpenStore() { return PrefsStore::Open(file_); }
  const std::vector<std::string>& Errors() const { return sink_->errors; }
  // Builds the name a rejected file is expected to get. Aside(2, "-wal") is
  // prefs.sqlite.corrupt-2-wal in the same directory; += appends to the file name, where / would
  // add a path component.
  fs::path Aside(int n, std::string_view suffix = "") const {
    fs::path p = file_;
    p += ".corrupt-" + std::to_string(n) + std::string(suffix);
    return p;
  }

  fs::path dir_;
  fs::path file_;
  std::shared_ptr<CaptureSink> sink_;
  int token_ = 0;
};

// The directory is still empty here, so this also covers the first run: a missing file must give a
// persistent store and log no error.
TEST_F(PrefsStoreTest, AbsentKeysReadZeroEmptyOrTheCallersDefault) {
  auto store = OpenStore();
  ASSERT_TRUE(store->IsPersistent());
  EXPECT_FALSE(store->HasKey("Cash"));
  EXPECT_EQ(store->GetInt("Cash"), 0);
  EXPECT_EQ(store->GetFloat("Volume"), 0.f);
  EXPECT_EQ(store->GetString("Name"), "");
  EXPECT_EQ(store->GetInt("Cash", 7), 7);
  EXPECT_EQ(store->GetFloat("Volume", 0.5f), 0.5f);
  EXPECT_EQ(store->GetString("Name", "nobody"), "nobody");
  EXPECT_FALSE(store->HasKey("Cash")) << "reading must not create a key";
  EXPECT_TRUE(Errors().empty());
}

// Every writer type against every reader type, in memory and after a restart.
TEST_F(PrefsStoreTest, AKeyReadAsAnotherTypeGivesTheDefault) {
  enum class T { Int, Float, String };
  struct Case {
    const char* key;
    T type;
  };
  const Case cases[] = {{"i", T::Int}, {"f", T::Float}, {"s", T::String}};

  // The defaults differ from each stored value, so a returned default cannot be taken for a
  // conversion. The string holds "42" on purpose: if it were parsed as a number, GetInt would give
  // 42 where -9 is expected.
  auto check = [&](PrefsStore& store, const char* when) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.key) + " " + when);
      EXPECT_TRUE(store.HasKey(c.key));
      EXPECT_EQ(store.GetInt(c.key, -9), c.type == T::Int ? 42 : -9);
      EXPECT_EQ(store.GetFloat(c.key, -9.f), c.type == T::Float ? 2.5f : -9.f);
      EXPECT_EQ(store.GetString(c.key, "dflt"), c.type == T::String ? "42" : "dflt");
    }
  };

  auto store = OpenStore();
  store->SetInt("i", 42);
  store->SetFloat("f", 2.5f);
  store->SetString("s", "42");
  check(*store, "before restart");
  // Closes the store before the next line opens the file again, so the second check reads what was
  // saved and not what this object remembers.
  store.reset();
  check(*OpenStore(), "after restart");
}

// A key holds one value of one type. Setting it with another type must remove the old value, not
// keep both side by side.
TEST_F(PrefsStoreTest, WritingAnotherTypeReplacesTheValue) {
  auto store = OpenStore();
  store->SetInt("k", 5);
  store->SetString("k", "five");
  EXPECT_EQ(store->GetInt("k", -1), -1);
  EXPECT_EQ(store->GetString("k"), "five");
  store->SetFloat("k", 5.5f);
  EXPECT_EQ(store->GetString("k", "gone"), "gone");
  EXPECT_EQ(store->GetFloat("k"), 5.5f);
  // Two writes of the same type in a row: the later one, 7, has to win after the restart below.
  store->SetInt("k", 6);
  store->SetInt("k", 7);

  // The right side runs first, so the new store opens the file while the old one still exists;
  // only the assignment destroys the old one. The values must therefore be visible to another
  // connection without Save() or a close.
  store = OpenStore();
  EXPECT_EQ(store->GetInt("k"), 7);
  EXPECT_EQ(store->GetFloat("k", -1.f), -1.f);
  EXPECT_EQ(store->GetString("k", "gone"), "gone");
}

TEST_F(PrefsStoreTest, DeleteKeyAndDeleteAllLastAcrossARestart) {
  auto store = OpenStore();
  store->SetInt("a", 1);
  store->SetFloat("b", 2.f);
  store->SetString("c", "3");
  store->DeleteKey("b");
  // Deleting a key that was never set must do nothing and stay silent; the check for no errors at
  // the end covers it.
  store->DeleteKey("never-set");
  EXPECT_TRUE(store->HasKey("a"));
  EXPECT_FALSE(store->HasKey("b"));
  EXPECT_EQ(store->GetFloat("b", -1.f), -1.f);

  store = OpenStore();
  EXPECT_TRUE(store->HasKey("a"));
  EXPECT_FALSE(store->HasKey("b"));
  EXPECT_EQ(store->GetString("c"), "3");

  store->DeleteAll();
  EXPECT_FALSE(store->HasKey("a"));
  EXPECT_FALSE(store->HasKey("c"));
  // Written after DeleteAll and looked for after the restart, to show that clearing the store does
  // not affect later writes.
  store->SetInt("after", 9);

  store = OpenStore();
  EXPECT_FALSE(store->HasKey("a"));
  EXPECT_FALSE(store->HasKey("c"));
  EXPECT_EQ(store->GetInt("after"), 9);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(PrefsStoreTest, ExtremeValuesSurviveARestartExactly) {
  const std::vector<std::pair<std::string, int>> ints = {
      {"zero", 0}, {"minus", -1}, {"min", INT_MIN}, {"max", INT_MAX}};
  // These values would expose a lossy format: 0.1f has no exact binary form, and the smallest
  // denormal or the largest float can be damaged by rounding through short decimal text.
  const std::vector<std::pair<std::string, float>> floats = {
      {"tenth", 0.1f},
      {"negzero", -0.f},
      {"inf", std::numeric_limits<float>::infinity()},
      {"-inf", -std::numeric_limits<float>::infinity()},
      {"max", std::numeric_limits<float>::max()},
      {"denorm", std::numeric_limits<float>::denorm_min()},
      {"nan", std::numeric_limits<float>::quiet_NaN()}};
  // The s suffix builds the string from the literal's full length, so "a\0b"s has three
  // characters. Without it the text would end at the NUL and the case would test nothing.
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"empty", ""},
      {"nul", "a\0b"s},
      {"unicode", "Äpfel 🍎 りんご"},
      {"big", std::string(200000, 'x')},
      {"sql", "'); DROP TABLE prefs; --"}};

  {
    auto store = OpenStore();
    for (const auto& [k, v] : ints) store->SetInt("i." + k, v);
    for (const auto& [k, v] : floats) store->SetFloat("f." + k, v);
    for (const auto& [k, v] : strings) store->SetString("s." + k, v);
  }
  auto store = OpenStore();
  // 12345 is not among the stored values, so a lost key shows up as a mismatch instead of passing
  // by chance.
  for (const auto& [k, v] : ints) EXPECT_EQ(store->GetInt("i." + k, 12345), v) << k;
  for (const auto& [k, v] : floats) {
    const float got = store->GetFloat("f." + k, 12345.f);
    // NaN is not equal to itself, so it needs its own check. In the other branch -0.f == 0.f is
    // true, so only the signbit comparison notices a lost minus sign.
    if (std::isnan(v)) {
      EXPECT_TRUE(std::isnan(got)) << k;
    } else {
      EXPECT_EQ(got, v) << k;
      EXPECT_EQ(std::signbit(got), std::signbit(v)) << k;
    }
  }
  for (const auto& [k, v] : strings) EXPECT_EQ(store->GetString("s." + k, "?"), v) << k;
  EXPECT_TRUE(Errors().empty());
}

TEST_F(PrefsStoreTest, OddKeysRoundTripAndCannotInjectSql) {
  // Several keys differ only slightly: in case, in surrounding spaces, or after an embedded NUL.
  // Each stores its own index, so merged keys give a wrong number. If keys were cut at the NUL,
  // "with\0nul" (8) and "with" (9) would be one key, and the first would read 9.
  const std::vector<std::string> keys = {
      "",
      "'",
      "\"",
      "x'); DROP TABLE prefs; --",
      "' OR '1'='1",
      "Robert\"); DELETE FROM prefs; --",
      "ключ",
      "鍵🍎",
      "with\0nul"s,
      "with",
      "Cash",
      "cash",
      " Cash ",
      "tab\tnew\nline",
      "\xff\xfe not utf-8",
      std::string(5000, 'k'),
  };
  auto check = [&](PrefsStore& store) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_TRUE(store.HasKey(keys[i])) << i;
      EXPECT_EQ(store.GetInt(keys[i], -1), static_cast<int>(i)) << i;
    }
    EXPECT_EQ(store.GetString("sentinel"), "still here");
  };

  auto store = OpenStore();
  store->SetString("sentinel", "still here");
  for (std::size_t i = 0; i < keys.size(); ++i) store->SetInt(keys[i], static_cast<int>(i));
  check(*store);
  // A default string_view has a null data pointer and length zero. It must find the key "" at
  // index 0, so the expected value is 0 and not the default -1.
  EXPECT_EQ(store->GetInt(std::string_view{}, -1), 0) << "a null view is the empty key";
  store.reset();

  store = OpenStore();
  check(*store);
  store->DeleteKey(std::string_view{});
  // Pasted unescaped into a DELETE statement, this key could match every row. The checks below
  // that "'" and "with" are still there show that one key alone was removed.
  store->DeleteKey("' OR '1'='1");
  store->DeleteKey("with\0nul"s);
  store = OpenStore();
  EXPECT_FALSE(store->HasKey(""));
  EXPECT_FALSE(store->HasKey("' OR '1'='1"));
  EXPECT_FALSE(store->HasKey("with\0nul"s));
  EXPECT_TRUE(store->HasKey("'"));
  EXPECT_TRUE(store->HasKey("with"));
  EXPECT_TRUE(Errors().empty());
}

// SIGKILL cannot be caught, so no destructor, exit handler or final flush runs in the child.
// Whatever the parent finds afterwards must have left the process during the Set and Delete calls
// themselves.
TEST_F(PrefsStoreTest, AKilledProcessLosesNothingAlreadySet) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto store = PrefsStore::Open(file_);
    for (int i = 0; i < 200; ++i) store->SetInt("n" + std::to_string(i), i);
    store->SetFloat("Volume", 0.25f);
    store->SetString("Name", "Hazel");
    store->SetString("n7", "replaced");
    store->DeleteKey("n8");
    raise(SIGKILL);
    // Reached only if raise() fails. The child then exits normally, and the parent's check for
    // SIGKILL fails instead of passing without a kill.
    _exit(99);
  }
  int signal = 0;
  WaitForChild(pid, signal);
  ASSERT_EQ(signal, SIGKILL);

  auto store = OpenStore();
  for (int i = 0; i < 200; ++i) {
    // n7 was overwritten with a string and n8 was deleted, so both are checked separately below.
    if (i == 7 || i == 8) continue;
    EXPECT_EQ(store->GetInt("n" + std::to_string(i), -1), i);
  }
  EXPECT_EQ(store->GetString("n7"), "replaced");
  EXPECT_FALSE(store->HasKey("n8"));
  EXPECT_EQ(store->GetFloat("Volume"), 0.25f);
  EXPECT_EQ(store->GetString("Name"), "Hazel");
  EXPECT_TRUE(Errors().empty());
}

// The child writes while the parent holds the file open; neither clobbers the other's keys.
TEST_F(PrefsStoreTest, ASecondProcessSharesTheFile) {
  // The pipe fixes the order: the child waits for one byte, which the parent sends only after its
  // own writes. The child therefore opens the file when "parent" is already set.
  int toChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child drops its copy of the write end. If the parent closed the pipe without writing,
    // read() would then return 0 and the child would exit with 2; with the copy open it would wait
    // forever.
    close(toChild[1]);
    char go = 0;
    if (read(toChild[0], &go, 1) != 1) _exit(2);
    auto store = PrefsStore::Open(file_);
    if (store->GetInt("parent") != 1) _exit(3);
    store->SetInt("child", 2);
    store->SetString("shared", "from child");
    _exit(0);
  }
  close(toChild[0]);
  auto parent = OpenStore();
  parent->SetInt("parent", 1);
  parent->SetString("shared", "from parent");
  ASSERT_EQ(write(toChild[1], "g", 1), 1);
  close(toChild[1]);
  int signal = 0;
  ASSERT_EQ(WaitForChild(pid, signal), 0) << "3: the child did not see the parent's value";

  // Written before Reload, while the child has already changed "shared". Saving this key must not
  // write the parent's older "shared" back over the child's value.
  parent->SetInt("late", 3);
  parent->Reload();
  EXPECT_EQ(parent->GetInt("child"), 2);
  EXPECT_EQ(parent->GetString("shared"), "from child");
  EXPECT_EQ(parent->GetInt("late"), 3);
  parent.reset();

  auto after = OpenStore();
  EXPECT_EQ(after->GetInt("parent"), 1);
  EXPECT_EQ(after->GetInt("child"), 2);
  EXPECT_EQ(after->GetInt("late"), 3);
  EXPECT_EQ(after->GetString("shared"), "from child");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(PrefsStoreTest, TwoStoresOnOneFileInterleaveWrites) {
  auto a = OpenStore();
  auto b = OpenStore();
  a->SetInt("x", 1);
  b->SetInt("y", 2);
  a->SetInt("z", 3);
  // b has not reloaded since a wrote "x". The delete must still reach the row in the file,
  // whatever b itself knew about the key.
  b->DeleteKey("x");
  b->Reload();
  EXPECT_EQ(b->GetInt("z"), 3);
  auto c = OpenStore();
  EXPECT_FALSE(c->HasKey("x"));
  EXPECT_EQ(c->GetInt("y"), 2);
  EXPECT_EQ(c->GetInt("z"), 3);
  EXPECT_TRUE(Errors().empty());
}

// One way to spoil the store's path. make receives a path where nothing exists yet; regularFile is
// false when it creates something that cannot be compared as a stream of bytes.
struct BrokenFile {
  const char* name;
  void (*make)(const fs::path& file);
  bool regularFile = true;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BrokenFile. Failures then show the case's name instead of a dump of its bytes.
void PrintTo(const BrokenFile& f, std::ostream* os) { *os << f.name; }

// The bytes follow a fixed formula, starting 7, 138, 18, so each run produces the same file. An
// SQLite database starts with the text "SQLite format 3", which this does not.
void MakeGarbage(const fs::path& file) {
  std::string bytes;
  for (int i = 0; i < 8192; ++i) bytes.push_back(static_cast<char>((i * 131 + 7) % 251));
  WriteBytes(file, bytes);
}

// 400 values of 300 characters make 120,000 characters, enough to spread over many database pages.
// The store closes on return, so callers can cut the file afterwards.
void MakeBigStore(const fs::path& file) {
  auto store = PrefsStore::Open(file);
  for (int i = 0; i < 400; ++i) store->SetString("k" + std::to_string(i), std::string(300, 'v'));
}

// The header survives in the first half, but pages that it counts are gone.
void MakeTruncatedDatabase(const fs::path& file) {
  MakeBigStore(file);
  fs::resize_file(file, fs::file_size(file) / 2);
}

// An SQLite header is 100 bytes long, so 60 bytes leave a correct beginning that stops inside the
// header.
void MakeTruncatedHeader(const fs::path& file) {
  MakeBigStore(file);
  fs::resize_file(file, 60);
}

// Damage that reading every value does not reach, only the next writes would.
void MakeDamagedFreeList(const fs::path& file) {
  {
    auto store = PrefsStore::Open(file);
    for (int i = 0; i < 400; ++i) store->SetString("k" + std::to_string(i), std::string(300, 'v'));
    // Deleting everything puts the pages that held the values on the free list. The store then
    // closes at the end of the scope, before the file is edited as raw bytes.
    store->DeleteAll();
  }
  std::string bytes = ReadBytes(file);
  ASSERT_GT(bytes.size(), 100u);
  // Reads an n-byte big-endian number, the byte order of SQLite's header: 0x10 0x00 gives 4096.
  // The cast to unsigned char keeps bytes above 0x7f from being sign-extended into the upper bits.
  auto be = [&](std::size_t at, int n) {
    std::size_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  // The header stores the page size at offset 16 and the number of the first free-list trunk page
  // at offset 32, where zero means that no page is free.
  const std::size_t pageSize = be(16, 2), trunk = be(32, 4);
  ASSERT_GT(trunk, 1u) << "the deleted values must have left free pages";
  ASSERT_LE(trunk * pageSize, bytes.size());
  // SQLite counts pages from 1, so page n starts at (n - 1) * pageSize; with 4096-byte pages, page
  // 5 starts at 16384. Because trunk is above 1, the first page with the header stays untouched.
  for (std::size_t i = 0; i < pageSize; ++i) bytes[(trunk - 1) * pageSize + i] = '\x7f';
  WriteBytes(file, bytes);
}

// A healthy database that belongs to something else. It must be moved aside unchanged, not
// extended with the store's own table.
void MakeForeignSchema(const fs::path& file) {
  RunSql(file,
         "CREATE TABLE saves(slot INTEGER, data BLOB); INSERT INTO saves VALUES(1, x'00ff');");
}

// Here a table is called prefs but has columns of its own. The test expects "Cash" to be absent
// afterwards, so the foreign row must not be picked up.
void MakeForeignPrefsTable(const fs::path& file) {
  RunSql(file, "CREATE TABLE prefs(name TEXT, val TEXT); INSERT INTO prefs VALUES('Cash', '5');");
}

void MakeNewerVersion(const fs::path& file) {
  // The temporary store is destroyed at the end of this statement, so the file is closed before
  // the version is raised. The data stays intact; user_version alone must make the store refuse
  // the file.
  PrefsStore::Open(file)->SetInt("Cash", 5);
  RunSql(file, "PRAGMA user_version = 99;");
}

// Something other than a file sits at the store's path. It has to be moved as a whole, and the
// text inside proves that the contents came along.
void MakeDirectory(const fs::path& file) {
  fs::create_directory(file);
  WriteBytes(file / "inside.txt", "kept");
}

// Adds a parameter to the ordinary fixture, so each broken file gets its own directory and error
// list.
class BrokenStoreTest : public PrefsStoreTest, public ::testing::WithParamInterface<BrokenFile> {};

TEST_P(BrokenStoreTest, IsMovedAsideLoggedAndReplacedByAWorkingStore) {
  const BrokenFile& c = GetParam();
  c.make(file_);
  const std::string original = c.regularFile ? ReadBytes(file_) : "";
  // Some builders open a store themselves. Clearing here makes the count below cover only the
  // OpenStore() that meets the broken file.
  sink_->errors.clear();

  auto store = OpenStore();
  ASSERT_TRUE(store->IsPersistent());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find(file_.string()), std::string::npos) << Errors()[0];
  EXPECT_NE(Errors()[0].find(Aside(1).string()), std::string::npos) << Errors()[0];

  ASSERT_TRUE(fs::exists(Aside(1)));
  if (c.regularFile) {
    EXPECT_EQ(ReadBytes(Aside(1)), original) << "the broken file must be kept as found";
  } else {
    EXPECT_EQ(ReadBytes(Aside(1) / "inside.txt"), "kept");
  }

  // Some of the rejected files held "Cash" or "k1". Neither may show up, since the replacement
  // store starts empty.
  EXPECT_FALSE(store->HasKey("Cash"));
  EXPECT_FALSE(store->HasKey("k1"));
  store->SetInt("Cash", 11);
  store.reset();

  store = OpenStore();
  EXPECT_EQ(store->GetInt("Cash"), 11);
  EXPECT_EQ(Errors().size(), 1u) << "the fresh store must open cleanly";
  // A second file set aside would mean that the replacement was itself rejected when it was opened
  // again.
  EXPECT_FALSE(fs::exists(Aside(2)));
}

// The last argument turns each case's name into part of the test name, so names must be unique and
// use only characters googletest accepts there.
INSTANTIATE_TEST_SUITE_P(Files, BrokenStoreTest,
                         ::testing::Values(BrokenFile{"Garbage", MakeGarbage},
                                           BrokenFile{"TruncatedDatabase", MakeTruncatedDatabase},
                                           BrokenFile{"TruncatedHeader", MakeTruncatedHeader},
                                           BrokenFile{"DamagedFreeList", MakeDamagedFreeList},
                                           BrokenFile{"ForeignSchema", MakeForeignSchema},
                                           BrokenFile{"ForeignPrefsTable", MakeForeignPrefsTable},
                                           BrokenFile{"NewerVersion", MakeNewerVersion},
                                           BrokenFile{"Directory", MakeDirectory, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsStoreTest, MovesAsideToTheFirstFreeNameWithItsCompanions) {
  WriteBytes(Aside(1), "an older broken store");
  // Number 2 has no database file, only a leftover companion. It still counts as taken, because
  // moving a database there would place it beside a write-ahead log that is not its own. The first
  // free number is therefore 3.
  WriteBytes(Aside(2, "-wal"), "an orphan wal");
  MakeGarbage(file_);
  // SQLite looks for companions by the database's name, so a -wal left behind would end up beside
  // the fresh store. Both companions have to move under the same number as the main file.
  WriteBytes(fs::path(file_.string() + "-wal"), "not a wal either");
  WriteBytes(fs::path(file_.string() + "-shm"), "shm");

  auto store = OpenStore();
  ASSERT_TRUE(store->IsPersistent());
  EXPECT_EQ(ReadBytes(Aside(1)), "an older broken store");
  EXPECT_FALSE(fs::exists(Aside(2)));
  ASSERT_TRUE(fs::exists(Aside(3)));
  EXPECT_EQ(ReadBytes(Aside(3, "-wal")), "not a wal either");
  EXPECT_TRUE(fs::exists(Aside(3, "-shm")));
  ASSERT_EQ(Errors().size(), 1u);

  store->SetString("Name", "fresh");
  store = OpenStore();
  EXPECT_EQ(store->GetString("Name"), "fresh");
}

TEST_F(PrefsStoreTest, AnUnusableFolderFallsBackToMemory) {
  // A regular file stands where the path needs a folder. Unlike missing permissions, this stops
  // root as well.
  WriteBytes(dir_ / "not-a-folder", "x");
  auto store = PrefsStore::Open(dir_ / "not-a-folder" / "prefs.sqlite");
  EXPECT_FALSE(store->IsPersistent());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("not-a-folder"), std::string::npos) << Errors()[0];

  // The memory store must behave like a normal one for set, delete and clear, so callers need no
  // special case.
  store->SetInt("Cash", 3);
  store->SetString("Name", "x");
  store->DeleteKey("Name");
  EXPECT_EQ(store->GetInt("Cash"), 3);
  EXPECT_FALSE(store->HasKey("Name"));
  store->DeleteAll();
  EXPECT_FALSE(store->HasKey("Cash"));
  EXPECT_EQ(Errors().size(), 1u) << "writes to a memory store are not errors";
}

// A small tmpfs of the test's own, to fill up or to make read-only. Mounting needs root (or the
// capability); without it `mounted()` is false and `error` says why.
class SmallFilesystem {
 public:
  SmallFilesystem(fs::path at, std::size_t bytes)
      : at_(std::move(at)), options_("size=" + std::to_string(bytes)) {
    fs::create_directories(at_);
    // options_ is kept as a member because SetReadOnly passes it again when it remounts.
    mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, options_.c_str()) == 0;
    if (!mounted_) error = std::strerror(errno);
  }
  ~SmallFilesystem() {
    // MNT_DETACH takes the mount out of the tree even if a file on it is still open, so the
    // fixture can then remove the directory.
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  bool SetReadOnly(bool readOnly) {
    // MS_REMOUNT changes the flags of the existing mount, so the files on it survive the switch in
    // both directions.
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return ::mount("tmpfs", at_.c_str(), "tmpfs", flags, options_.c_str()) == 0;
  }
  // Writes a filler file until the file system has no byte left.
  void Fill() {
    const fs::path filler = at_ / "filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::vector<char> block(4096, 'f');
    // Whole blocks fill most of the space quickly; single bytes then use up the remainder that is
    // too small for a block. Each loop ends at the first short or failed write.
    for (std::size_t chunk : {block.size(), std::size_t{1}}) {
      while (::write(fd, block.data(), chunk) == static_cast<ssize_t>(chunk)) {
      }
    }
    // errno comes from the last failed write and shows that the loop stopped for lack of space and
    // not for another reason.
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
  }
  void Free() { fs::remove(at_ / "filler"); }

  std::string error;

 private:
  fs::path at_;
  std::string options_;
  bool mounted_ = false;
};

// Tells whether a path still names the same file. Moving the file aside and creating a new one
// under its name would give another number; a missing file gives 0.
ino_t Inode(const fs::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A full disk once read as a damaged store: the intact file was moved aside and the next run
// started from nothing (Cash 1000 instead of 4321, the tutorial again).
TEST_F(PrefsStoreTest, AFullDiskKeepsTheValuesAndTheFileAndSavesOnceThereIsRoom) {
  SmallFilesystem small(dir_ / "small", 1 << 20);
  if (!small.mounted()) {
    GTEST_SKIP() << "cannot mount a small file system here (" << small.error
                 << "); the full-disk case needs root";
  }
  const fs::path file = dir_ / "small" / "prefs.sqlite";
  {
    auto store = PrefsStore::Open(file);
    ASSERT_TRUE(store->IsPersistent());
    store->SetInt("Cash", 4321);
    store->SetInt("TutorialDone", 1);
  }
  const ino_t inode = Inode(file);
  small.Fill();

  auto store = PrefsStore::Open(file);
  EXPECT_EQ(store->GetInt("Cash"), 4321);
  EXPECT_EQ(store->GetInt("TutorialDone"), 1);
  // A single small value might fit into pages the file already has. Twenty notes of 4000
  // characters, 80,000 in all, need new space and so run into the full disk.
  for (int i = 0; i < 20; ++i) store->SetString("Note" + std::to_string(i), std::string(4000, 'n'));
  store->SetInt("Cash", 4000);
  EXPECT_EQ(store->GetInt("Cash"), 4000) << "changes are kept in memory";
  EXPECT_FALSE(store->IsPersistent());
  EXPECT_GT(store->PendingChanges(), 0u);
  ASSERT_EQ(Errors().size(), 1u) << "said once, not once per write";
  EXPECT_NE(Errors()[0].find("cannot be saved"), std::string::npos) << Errors()[0];
  EXPECT_FALSE(fs::exists(file.string() + ".corrupt-1"));

  small.Free();
  // Nothing is set again here, so Save() itself has to write out the changes that were held back.
  store->Save();
  EXPECT_TRUE(store->IsPersistent());
  EXPECT_EQ(store->PendingChanges(), 0u);
  store.reset();

  store = PrefsStore::Open(file);
  EXPECT_EQ(store->GetInt("Cash"), 4000);
  EXPECT_EQ(store->GetInt("TutorialDone"), 1);
  EXPECT_EQ(store->GetString("Note19"), std::string(4000, 'n'));
  EXPECT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Inode(file), inode) << "the file must never be replaced";
}

TEST_F(PrefsStoreTest, AReadOnlyFileKeepsItsValuesAndIsNeverReplaced) {
  // Root writes through file permissions: there a read-only mount stands in for them.
  const bool root = ::geteuid() == 0;
  // Filled only when running as root. It is declared before the store, so the store is destroyed
  // first and the file system is unmounted after it.
  std::optional<SmallFilesystem> small;
  fs::path file = file_;
  if (root) {
    small.emplace(dir_ / "small", 1 << 20);
    if (!small->mounted()) {
      GTEST_SKIP() << "running as root, and cannot mount a small file system to make a file "
                      "read-only ("
                   << small->error << ")";
    }
    file = dir_ / "small" / "prefs.sqlite";
  }
  auto setReadOnly = [&](bool readOnly) {
    if (root) return small->SetReadOnly(readOnly);
    fs::permissions(
        file, readOnly ? fs::perms::owner_read : fs::perms::owner_read | fs::perms::owner_write);
    return true;
  };
  // The store is a temporary and closes with this statement. Linux refuses to remount a file
  // system read-only while a file on it is open for writing.
  PrefsStore::Open(file)->SetInt("Cash", 4321);
  // Both are recorded before the file becomes read-only: the bytes prove later that nothing was
  // written, the inode that the file was not swapped for a new one.
  const std::string bytes = ReadBytes(file);
  const ino_t inode = Inode(file);
  ASSERT_TRUE(setReadOnly(true));

  auto store = PrefsStore::Open(file);
  EXPECT_EQ(store->GetInt("Cash"), 4321);
  store->SetInt("Cash", 50);
  store->SetInt("Level", 3);
  store->Save();
  EXPECT_EQ(store->GetInt("Cash"), 50);
  EXPECT_FALSE(store->IsPersistent());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("cannot be saved"), std::string::npos) << Errors()[0];
  EXPECT_EQ(ReadBytes(file), bytes);
  EXPECT_FALSE(fs::exists(file.string() + ".corrupt-1"));

  ASSERT_TRUE(setReadOnly(false));
  // This store was opened while writing was impossible. It must be able to save through the same
  // object once access returns, without being reopened by the caller.
  store->Save();
  EXPECT_TRUE(store->IsPersistent());
  store.reset();
  store = PrefsStore::Open(file);
  EXPECT_EQ(store->GetInt("Cash"), 50);
  EXPECT_EQ(store->GetInt("Level"), 3);
  EXPECT_EQ(Inode(file), inode);
  EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(PrefsStoreTest, FacadeOpensLazilyInTheDataFolderAndSwitchesFolders) {
  const fs::path data = dir_ / "data";
  // Set before the first Prefs call, because that call opens the store in this folder without an
  // explicit Open().
  Application::SetPersistentDataPath(data);
  ASSERT_FALSE(Prefs::IsOpen());
  Prefs::SetInt("Cash", 5);
  EXPECT_TRUE(Prefs::IsOpen());
  EXPECT_EQ(Prefs::Store().file(), data / Prefs::kFileName);
  EXPECT_TRUE(fs::exists(data / Prefs::kFileName));
  Prefs::Save();
  Prefs::Close();
  EXPECT_FALSE(Prefs::IsOpen());

  Prefs::Open(dir_ / "other");
  EXPECT_FALSE(Prefs::HasKey("Cash"));
  Prefs::SetString("Name", "other");

  // Opens another folder while "other" is still open: the facade must switch stores. "Name" was
  // set only in the other folder, so it has to read as absent here.
  Prefs::Open(data);
  EXPECT_EQ(Prefs::GetInt("Cash"), 5);
  EXPECT_EQ(Prefs::GetString("Name", "none"), "none");
  Prefs::DeleteKey("Cash");
  EXPECT_FALSE(Prefs::HasKey("Cash"));
  Prefs::SetFloat("Volume", 0.75f);
  Prefs::Close();

  Prefs::Open(data);
  EXPECT_FALSE(Prefs::HasKey("Cash"));
  EXPECT_EQ(Prefs::GetFloat("Volume"), 0.75f);
  Prefs::DeleteAll();
  EXPECT_FALSE(Prefs::HasKey("Volume"));
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace engine
