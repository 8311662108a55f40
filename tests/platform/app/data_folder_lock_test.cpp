// One game per data folder: a second one is refused while the first runs, and takes the folder
// once the first has gone.

#include "platform/app/data_folder_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/world.h"

namespace engine {
namespace {

TEST(DataFolderLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  testing::TempDir dir;
  auto first = DataFolderLock::Acquire(dir.path());
  ASSERT_TRUE(first.lock) << first.error;

  // A second open of the file conflicts even within one process, as another instance would.
  auto second = DataFolderLock::Acquire(dir.path());
  EXPECT_FALSE(second.lock);
  EXPECT_TRUE(second.heldElsewhere);
  EXPECT_NE(second.error.find("is running on the data folder " + dir.path().string()),
            std::string::npos)
      << second.error;
  EXPECT_NE(second.error.find("(process " + std::to_string(::getpid()) + ")"), std::string::npos)
      << second.error;

  first.lock.reset();
  auto third = DataFolderLock::Acquire(dir.path());
  EXPECT_TRUE(third.lock) << third.error;
}

// None of these is another instance: the caller goes on without a lock and says why.
TEST(DataFolderLock, WhatCannotBeLockedSaysWhyAtOnceWithoutBlocking) {
  testing::TempDir dir;
  ASSERT_EQ(::mkfifo((dir.path() / DataFolderLock::kFileName).c_str(), 0600), 0);
  auto fifo = DataFolderLock::Acquire(dir.path());
  EXPECT_FALSE(fifo.lock);
  EXPECT_FALSE(fifo.heldElsewhere);
  EXPECT_NE(fifo.error.find("is not a regular file"), std::string::npos) << fifo.error;

  auto missing = DataFolderLock::Acquire(dir.path() / "no" / "such" / "folder");
  EXPECT_FALSE(missing.lock);
  EXPECT_FALSE(missing.heldElsewhere);
  EXPECT_NE(missing.error.find("cannot open the lock file"), std::string::npos) << missing.error;
}

}  // namespace
}  // namespace engine
