#pragma once
// DataFolderLock: one running game per data folder. Two instances on one folder would fight over
// the settings store and the save file; the second is refused at start with a clear message.
//   auto held = DataFolderLock::Acquire(folder);
//   if (!held.lock) { report held.error; exit }
// The lock is an flock on `orchard.lock` in the folder: the system drops it when the process
// ends, however it ends, so a crash never leaves the folder locked.

#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class DataFolderLock {
 public:
  static constexpr const char* kFileName = "orchard.lock";

  struct Acquired {
    std::unique_ptr<DataFolderLock> lock;
    /// Why there is no lock: another instance holds it (naming its process) or the file failed.
    std::string error;
    /// True when another process holds the folder: the caller must not go on. Otherwise a
    /// missing lock only means the folder cannot be locked (read-only, no such folder).
    bool heldElsewhere = false;
  };
  /// Holds `folder` until the returned lock is destroyed. In a read-only folder an existing lock
  /// file is still locked (read-only); without one there is nothing to lock.
  static Acquired Acquire(const std::filesystem::path& folder);

  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

 private:
  explicit DataFolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace engine
