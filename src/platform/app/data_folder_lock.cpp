#include "platform/app/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/app/application.h"

namespace engine {
namespace {

// The holder writes its process id into the file, for the message the next one gives.
std::string HolderOf(int fd) {
  char buffer[32] = {};
  const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
  std::string pid(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
  while (!pid.empty() && (pid.back() < '0' || pid.back() > '9')) pid.pop_back();
  return pid.empty() ? "" : " (process " + pid + ")";
}

}  // namespace

DataFolderLock::Acquired DataFolderLock::Acquire(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / kFileName;
  // Non-blocking: a FIFO in the lock file's place must not hold the start.
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
  const bool writable = fd >= 0;
  if (!writable && (errno == EROFS || errno == EACCES || errno == EPERM)) {
    fd = ::open(file.c_str(), O_RDONLY | kFlags);  // flock works on a read-only file too
  }
  if (fd < 0) {
    return {nullptr, "cannot open the lock file " + file.string() + ": " + std::strerror(errno)};
  }
  std::unique_ptr<DataFolderLock> lock(new DataFolderLock(fd));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    return {nullptr, "the lock file " + file.string() + " is not a regular file"};
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      return {nullptr,
              "another " + Application::productName() + HolderOf(fd) +
                  " is running on the data folder " + folder.string() +
                  "; close it first or start with another --data-dir",
              true};
    }
    return {nullptr, "cannot lock " + file.string() + ": " + std::strerror(errno)};
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (!writable || ::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    // The id only improves the message another instance gives; the lock itself holds.
  }
  return {std::move(lock), {}};
}

DataFolderLock::~DataFolderLock() { ::close(fd_); }

}  // namespace engine
