/*
 * Exercises WriteFileAtomic() and ReadFile() on a real file system. Most tests work in a fresh
 * temporary folder that SetUp() makes and TearDown() deletes with its contents. The write tests
 * compare file contents and the folder listing after success and after failure; the read tests
 * cover the size limit and the kinds of path that must be refused.
 */
#include "platform/serial/file_io.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace engine::serial {
namespace {

namespace fs = std::filesystem;

class FileIo : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = (fs::temp_directory_path() / "file_io_XXXXXX").string();
    // mkdtemp() replaces the XXXXXX in place, so it needs a writable buffer, and dir_ is set only
    // once the folder exists.
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload reports failure without throwing, so a failed cleanup does not fail
    // the test.
    fs::remove_all(dir_, ec);
  }

  // The folder's entries, to see that no temporary file is left behind.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    // directory_iterator gives entries in no specified order; sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

const std::vector<std::uint8_t> kOld = {1, 2, 3};
const std::vector<std::uint8_t> kNew = {9, 8, 7, 6, 5};

TEST_F(FileIo, WriteReplacesTheFileWholeAndLeavesNothingElse) {
  const fs::path file = dir_ / "save.dat";
  ASSERT_TRUE(WriteFileAtomic(file, kOld).ok());
  auto first = ReadFile(file, 100);
  ASSERT_TRUE(first.ok()) << first.error().message;
  EXPECT_EQ(first.value(), kOld);

  ASSERT_TRUE(WriteFileAtomic(file, kNew).ok());
  auto second = ReadFile(file, 100);
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_EQ(second.value(), kNew);
  EXPECT_EQ(Listing(), std::vector<std::string>{"save.dat"});

  // Going from 5 bytes to none would expose old bytes left behind, and a limit of 0 still admits
  // an empty file.
  ASSERT_TRUE(WriteFileAtomic(file, {}).ok());
  auto empty = ReadFile(file, 0);
  ASSERT_TRUE(empty.ok()) << empty.error().message;
  EXPECT_TRUE(empty.value().empty());
}

// A failed write leaves what was there and no temporary file.
TEST_F(FileIo, FailedWriteKeepsTheOldState) {
  const fs::path occupied = dir_ / "save.dat";
  fs::create_directory(occupied);
  fs::create_directory(occupied / "inside");
  // A file cannot be renamed over a folder, so this failure comes at the last step, when a
  // temporary file could be left over.
  auto onto_folder = WriteFileAtomic(occupied, kNew);
  ASSERT_FALSE(onto_folder.ok());
  EXPECT_NE(onto_folder.error().message.find("cannot rename"), std::string::npos)
      << onto_folder.error().message;
  EXPECT_TRUE(fs::is_directory(occupied / "inside"));
  EXPECT_EQ(Listing(), std::vector<std::string>{"save.dat"});

  // Here the parent folder does not exist, so the write already fails at creating its file.
  auto no_folder = WriteFileAtomic(dir_ / "missing" / "save.dat", kNew);
  ASSERT_FALSE(no_folder.ok());
  EXPECT_NE(no_folder.error().message.find("cannot create"), std::string::npos)
      << no_folder.error().message;
}

TEST_F(FileIo, ReadRefusesWhatItShouldNotLoad) {
  const fs::path file = dir_ / "save.dat";
  ASSERT_TRUE(WriteFileAtomic(file, kNew).ok());
  // The limit is inclusive: 5 bytes pass with a limit of 5, while the first case below fails with
  // 4.
  auto exact = ReadFile(file, kNew.size());
  ASSERT_TRUE(exact.ok()) << exact.error().message;
  EXPECT_EQ(exact.value(), kNew);

  struct Case {
    const char* name;
    fs::path path;
    std::size_t limit;
    const char* error;
  };
  const Case cases[] = {
      {"one byte over the limit", file, kNew.size() - 1, "holds 5 bytes, over the limit of 4"},
      {"missing", dir_ / "none.dat", 100, "cannot open"},
      {"a folder", dir_, 100, "not a regular file (a folder)"},
      // A FIFO's open once waited for a writer for good, deaf to SIGTERM.
      {"a FIFO", dir_ / "pipe", 100, "not a regular file (a FIFO)"},
      {"a device", "/dev/zero", 100, "not a regular file (a device)"},
  };
  // The cases hold only paths, so the FIFO may be made after the table but must exist before the
  // loop.
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  for (const Case& c : cases) {
    auto read = ReadFile(c.path, c.limit);
    ASSERT_FALSE(read.ok()) << c.name;
    EXPECT_NE(read.error().message.find(c.error), std::string::npos)
        << c.name << ": " << read.error().message;
  }
}

// Files whose size fstat does not tell still meet the limit.
TEST_F(FileIo, ReadLimitHoldsForFilesOfUnknownSize) {
  if (!fs::exists("/proc/self/status")) GTEST_SKIP() << "no /proc";
  auto small = ReadFile("/proc/self/status", 1 << 20);
  ASSERT_TRUE(small.ok()) << small.error().message;
  EXPECT_GT(small.value().size(), 0u);
  // Files under /proc report a size of 0, so the limit has to be enforced on the bytes read; hence
  // "more than 10 bytes" and not an exact size.
  auto capped = ReadFile("/proc/self/status", 10);
  ASSERT_FALSE(capped.ok());
  EXPECT_NE(capped.error().message.find("more than 10 bytes"), std::string::npos)
      << capped.error().message;
}

}  // namespace
}  // namespace engine::serial
