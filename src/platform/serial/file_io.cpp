/*
 * Writes, reads and tidies up whole files directly through POSIX calls, reporting failures as an
 * Error that names the path and the system's reason. WriteFileAtomic fills a temporary beside the
 * target and renames it into place. A process that dies in between leaves that temporary behind,
 * and RemoveStaleTemporaries recognises it by the name pattern and the process id inside it. The
 * two must therefore agree on the pattern.
 */
#include "platform/serial/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace engine::serial {
namespace {

// Takes the errno as a value, because later calls such as unlink may overwrite the global one.
Error SystemError(const std::string& what, const std::filesystem::path& path, int error) {
  return Error{what + " " + path.string() + ": " + std::strerror(error)};
}

// Closes on every path out, keeping the first error.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Returns 0 or the errno of close.
  int Close() {
    // The descriptor is given up before closing, so the destructor cannot close the same number
    // again after it may have been reused elsewhere.
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Atomic, so that concurrent calls in one process draw different numbers.
std::atomic<unsigned> temp_counter{0};

std::string KindName(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a file";
}

}  // namespace

Result<void> WriteFileAtomic(const std::filesystem::path& path,
                             std::span<const std::uint8_t> bytes) {
  // A bare file name has an empty parent, which cannot be opened as a folder, so "." stands in.
  const std::filesystem::path folder =
      path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();

  // O_EXCL with a name unique to this process and call: never another writer's file.
  std::filesystem::path temp;
  int fd = -1;
  // A name already taken, say save.dat.tmp.4321.0 left by an earlier process with the same id,
  // moves on to the next counter value; any other error ends the loop at once.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = path;
    temp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(temp_counter++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return SystemError("cannot create", temp, errno);
  }
  if (fd < 0) return SystemError("cannot create", temp, EEXIST);
  Fd file(fd);

  auto fail = [&](const std::string& what, int error) -> Result<void> {
    Error e = SystemError(what, temp, error);
    ::unlink(temp.c_str());
    return e;
  };

  std::size_t done = 0;
  // write may accept only part of the data, so the loop goes on from `done`. Empty input skips it
  // and produces an empty file.
  while (done < bytes.size()) {
    const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write", errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the final name
  // on incomplete content.
  if (::fsync(file.get()) != 0) return fail("cannot flush", errno);
  // Closed by hand because the destructor would drop the error.
  if (const int error = file.Close(); error != 0) return fail("cannot close", error);
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return SystemError("cannot rename " + temp.string() + " to", path, error);
  }

  // The rename is durable only once the folder is flushed; some file systems cannot flush one.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // From here on the new content is already under `path`; an error means only that the rename may
  // not survive a crash.
  if (dir.get() < 0) return SystemError("cannot open folder", folder, errno);
  if (::fsync(dir.get()) != 0 && errno != EINVAL && errno != EROFS) {
    return SystemError("cannot flush folder", folder, errno);
  }
  return {};
}

namespace {

// The process id in `<name>.tmp.<pid>.<n>`, or 0 when `entry` is not such a name.
pid_t TemporaryOwner(std::string_view entry, std::string_view name) {
  // For the name save.dat, "save.dat.tmp.4321.7" yields 4321, while "save.dat.tmp.4321" and
  // "save.dat.tmp.4321.7.bak" yield 0.
  const std::string prefix = std::string(name) + ".tmp.";
  if (!entry.starts_with(prefix)) return 0;
  entry.remove_prefix(prefix.size());
  const std::size_t dot = entry.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot + 1 == entry.size()) return 0;
  auto digits = [](std::string_view s) {
    // Ten digits are enough for INT32_MAX and keep std::stoll below from throwing on overflow.
    return !s.empty() && s.size() <= 10 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::string_view pid = entry.substr(0, dot);
  if (!digits(pid) || !digits(entry.substr(dot + 1))) return 0;
  const long long value = std::stoll(std::string(pid));
  // Zero must not pass as an id, since kill treats it as the caller's process group. 4294967295
  // has ten digits but is over INT32_MAX, so it gives 0 as well.
  return value > 0 && value <= INT32_MAX ? static_cast<pid_t>(value) : 0;
}

// Signal 0 only tests for existence. A failure with EPERM means that the process exists under
// another user, so only ESRCH counts as gone.
bool ProcessIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

int RemoveStaleTemporaries(const std::filesystem::path& path) {
  const std::filesystem::path folder =
      path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  const std::string name = path.filename().string();
  int removed = 0;
  std::error_code ec;
  // With `ec` passed, a folder that cannot be opened gives an empty iteration and a result of 0.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const pid_t owner = TemporaryOwner(entry.path().filename().string(), name);
    // This process's own temporaries stay, as another thread may be writing one now.
    if (owner == 0 || owner == ::getpid() || !ProcessIsGone(owner)) continue;
    std::error_code kind;
    if (!entry.is_regular_file(kind)) continue;
    if (::unlink(entry.path().c_str()) == 0) ++removed;
  }
  return removed;
}

Result<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& path,
                                           std::size_t max_bytes) {
  // Non-blocking, so that a FIFO or a device in the file's place cannot hold the open (a FIFO's
  // open waits for a writer and restarts after a signal); the kind is checked before any read.
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) return SystemError("cannot open", path, errno);
  struct stat st {};
  // Asks the open descriptor, not the path, so the file checked is the file read even if the name
  // is replaced meanwhile.
  if (::fstat(file.get(), &st) != 0) return SystemError("cannot stat", path, errno);
  if (!S_ISREG(st.st_mode)) {
    return Error{path.string() + " is not a regular file (" + KindName(st.st_mode) + ")"};
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  auto too_big = [&](std::size_t n) {
    return Error{path.string() + " holds " + (n > size ? "more than " : "") + std::to_string(n) +
                 " bytes, over the limit of " + std::to_string(max_bytes)};
  };
  if (size > max_bytes) return too_big(size);

  // The file may grow after fstat: read one byte past the limit to notice.
  const std::size_t cap = max_bytes < SIZE_MAX ? max_bytes + 1 : max_bytes;
  // The spare byte lets the end of file show without growing the buffer: a 10-byte file gets 11
  // bytes, one read fills 10 and the next returns 0. It also keeps the buffer of an empty file
  // from having no room to read into.
  std::vector<std::uint8_t> bytes(std::min(size + 1, cap));
  std::size_t done = 0;
  for (;;) {
    // A full buffer means that the file outgrew its fstat size. It doubles up to `cap`; with a
    // limit of 100, the 101st byte read makes the call fail.
    if (done == bytes.size()) {
      if (done > max_bytes || done == cap) return too_big(max_bytes);
      bytes.resize(std::min(bytes.size() * 2, cap));
    }
    const ssize_t n = ::read(file.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemError("cannot read", path, errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace engine::serial
