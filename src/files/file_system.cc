#include "files/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "failures/failure.h"

namespace kelmar {
namespace {

// Runs a system call again for as long as a signal interrupts it.
template <typename Call>
auto RetryOnInterrupt(Call call) {
  while (true) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

SystemStatus StatusOf(int call_result) { return SystemStatus{call_result == -1 ? errno : 0}; }

int OpenFlags(Access access) {
  switch (access) {
    case Access::kReadWrite:
      return O_RDWR;
    case Access::kWriteOnly:
      return O_WRONLY;
    case Access::kReadOnly:
      return O_RDONLY;
  }
  return O_RDONLY;
}

// A descriptor of an open directory stream, closed on every way out.
class DirectoryStream {
 public:
  explicit DirectoryStream(DIR* dir) : dir_(dir) {}
  ~DirectoryStream() {
    if (dir_ != nullptr) closedir(dir_);
  }
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

bool IsOneOf(int error, std::initializer_list<int> errors) {
  for (int candidate : errors) {
    if (error == candidate) return true;
  }
  return false;
}

}  // namespace

SystemResult<std::string> PosixFileSystem::WorkingDirectory() {
  std::string path(256, '\0');
  while (true) {
    if (getcwd(path.data(), path.size()) != nullptr) {
      path.resize(std::string_view(path.c_str()).size());
      return Succeeded(std::move(path));
    }
    if (errno != ERANGE) return Failed<std::string>(errno);
    path.resize(path.size() * 2);
  }
}

SystemResult<std::vector<std::string>> PosixFileSystem::ListDirectory(const std::string& path) {
  const int fd =
      RetryOnInterrupt([&] { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd == -1) return Failed<std::vector<std::string>>(errno);
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    close(fd);
    return Failed<std::vector<std::string>>(error);
  }
  DirectoryStream stream(dir);

  // Names only: what each entry is costs a call of its own, asked for when it is needed.
  std::vector<std::string> names;
  while (true) {
    errno = 0;
    const dirent* found = readdir(stream.get());
    if (found == nullptr) {
      if (errno != 0) return Failed<std::vector<std::string>>(errno);
      break;
    }
    const std::string_view name = found->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  return Succeeded(std::move(names));
}

EntryAttributes PosixFileSystem::Describe(const std::string& path) {
  EntryAttributes attributes;
  struct stat info {};
  // Without AT_SYMLINK_NOFOLLOW: a link is what it points to, and a dangling one is kOther.
  if (RetryOnInterrupt([&] { return stat(path.c_str(), &info); }) == 0) {
    if (S_ISREG(info.st_mode)) {
      attributes.kind = EntryKind::kRegularFile;
    } else if (S_ISDIR(info.st_mode)) {
      attributes.kind = EntryKind::kDirectory;
    }
    attributes.identity = {static_cast<std::uint64_t>(info.st_dev),
                           static_cast<std::uint64_t>(info.st_ino)};
  }
  return attributes;
}

bool PosixFileSystem::Writable(const std::string& path) {
  // EROFS as well as EACCES: a read-only file system makes every file read-only.
  return RetryOnInterrupt([&] { return access(path.c_str(), W_OK); }) == 0;
}

SystemResult<EntryBirthTime> PosixFileSystem::BirthTime(const std::string& path) {
  struct statx info {};
  if (RetryOnInterrupt([&] {
        return statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &info);
      }) == -1) {
    return Failed<EntryBirthTime>(errno);
  }
  if ((info.stx_mask & STATX_BTIME) == 0) return Succeeded(EntryBirthTime());
  constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
  return Succeeded(
      EntryBirthTime(static_cast<std::int64_t>(info.stx_btime.tv_sec) * kNanosecondsPerSecond +
                     static_cast<std::int64_t>(info.stx_btime.tv_nsec)));
}

SystemResult<int> PosixFileSystem::Open(const std::string& path, Access access) {
  const int fd = RetryOnInterrupt(
      [&] { return open(path.c_str(), OpenFlags(access) | O_CLOEXEC | O_NOCTTY); });
  if (fd == -1) return Failed<int>(errno);
  return Succeeded(fd);
}

SystemStatus PosixFileSystem::CreateExclusive(const std::string& path) {
  const int fd = RetryOnInterrupt(
      [&] { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666); });
  if (fd == -1) return SystemStatus{errno};
  return StatusOf(close(fd));
}

SystemResult<std::size_t> PosixFileSystem::ReadAt(int fd, std::span<char> bytes,
                                                  std::int64_t offset) {
  const ssize_t count = RetryOnInterrupt(
      [&] { return pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)); });
  if (count == -1) return Failed<std::size_t>(errno);
  return Succeeded(static_cast<std::size_t>(count));
}

SystemResult<std::size_t> PosixFileSystem::WriteAt(int fd, std::span<const char> bytes,
                                                   std::int64_t offset) {
  const ssize_t count = RetryOnInterrupt(
      [&] { return pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)); });
  if (count == -1) return Failed<std::size_t>(errno);
  return Succeeded(static_cast<std::size_t>(count));
}

SystemResult<std::int64_t> PosixFileSystem::Size(int fd) {
  struct stat info {};
  if (RetryOnInterrupt([&] { return fstat(fd, &info); }) == -1) {
    return Failed<std::int64_t>(errno);
  }
  return Succeeded(static_cast<std::int64_t>(info.st_size));
}

SystemResult<FileIdentity> PosixFileSystem::Identity(int fd) {
  struct stat info {};
  if (RetryOnInterrupt([&] { return fstat(fd, &info); }) == -1) {
    return Failed<FileIdentity>(errno);
  }
  return Succeeded(FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                                static_cast<std::uint64_t>(info.st_ino)});
}

SystemStatus PosixFileSystem::Truncate(int fd) {
  return StatusOf(RetryOnInterrupt([&] { return ftruncate(fd, 0); }));
}

SystemStatus PosixFileSystem::Close(int fd) {
  // Linux frees the descriptor even when close is interrupted; trying again could close a
  // descriptor that another open has been given meanwhile.
  return StatusOf(close(fd));
}

SystemStatus PosixFileSystem::Unlink(const std::string& path) {
  return StatusOf(RetryOnInterrupt([&] { return unlink(path.c_str()); }));
}

SystemResult<std::uint64_t> PosixFileSystem::FreeSpace(const std::string& directory) {
  struct statvfs info {};
  if (RetryOnInterrupt([&] { return statvfs(directory.c_str(), &info); }) == -1) {
    return Failed<std::uint64_t>(errno);
  }
  return Succeeded(static_cast<std::uint64_t>(info.f_bavail) *
                   static_cast<std::uint64_t>(info.f_frsize));
}

SystemResult<int> PosixFileSystem::CreateUnnamed(const std::string& directory) {
  const int fd = RetryOnInterrupt(
      [&] { return open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); });
  if (fd == -1) return Failed<int>(errno);
  return Succeeded(fd);
}

SystemResult<int> PosixFileSystem::CreateOpen(const std::string& path) {
  const int fd = RetryOnInterrupt(
      [&] { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666); });
  if (fd == -1) return Failed<int>(errno);
  return Succeeded(fd);
}

SystemResult<int> PosixFileSystem::OpenWriteNoFollow(const std::string& path) {
  const int fd = RetryOnInterrupt(
      [&] { return open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY); });
  if (fd == -1) return Failed<int>(errno);
  return Succeeded(fd);
}

SystemStatus PosixFileSystem::LinkOpenFile(int fd, const std::string& path) {
  // AT_EMPTY_PATH needs a privilege that an ordinary user may lack; /proc does the same for
  // anyone where it is mounted.
  if (RetryOnInterrupt([&] { return linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH); }) ==
      0) {
    return {};
  }
  if (!IsOneOf(errno, {EPERM, ENOENT, EINVAL})) return SystemStatus{errno};
  char proc_path[32];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
  return StatusOf(RetryOnInterrupt(
      [&] { return linkat(AT_FDCWD, proc_path, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW); }));
}

SystemStatus PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  return StatusOf(RetryOnInterrupt([&] { return rename(from.c_str(), to.c_str()); }));
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : file_system_(other.file_system_), fd_(std::exchange(other.fd_, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    Close();
    file_system_ = other.file_system_;
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileHandle::~FileHandle() { Close(); }

SystemStatus FileHandle::Close() {
  if (file_system_ == nullptr) fd_ = -1;
  if (fd_ == -1) return {};
  return file_system_->Close(std::exchange(fd_, -1));
}

int FailureForError(int error, ErrorSite site) {
  // Device trouble means the same wherever it is met.
  if (error == ENOMEDIUM) return kDiskNotReady;
  if (error == EMEDIUMTYPE) return kDiskMediaError;
  if (IsOneOf(error, {EIO, ENXIO, ENODEV})) return kDeviceIoError;

  switch (site) {
    case ErrorSite::kSearch:
      // A directory that is missing holds no match; one that may not be read is another matter.
      return IsOneOf(error, {EACCES, EPERM}) ? kPathFileAccessError : kFileNotFound;
    case ErrorSite::kDelete:
      // A write-protected disk is "Permission denied" here as everywhere.
      if (error == EROFS) return kPermissionDenied;
      return IsOneOf(error, {EACCES, EPERM}) ? kPathFileAccessError : kFileNotFound;
    case ErrorSite::kReadingOpen:
      if (error == ENOENT) return kFileNotFound;
      break;
    default:
      break;
  }

  if (IsOneOf(error, {ENOENT, ENOTDIR}) && site != ErrorSite::kTransfer) return kPathNotFound;
  if (IsOneOf(error, {ENOSPC, EDQUOT, EFBIG})) return kDiskFull;
  // A write-protected disk, a running program's text, and lock conflicts.
  if (IsOneOf(error, {EROFS, ETXTBSY, EAGAIN, EWOULDBLOCK, EDEADLK, ENOLCK})) {
    return kPermissionDenied;
  }
  // ELOOP: a link where the output refuses to follow one.
  if (IsOneOf(error, {EACCES, EPERM, EISDIR, ELOOP})) return kPathFileAccessError;
  return site == ErrorSite::kOutputOpen ? kTooManyFiles : kPathFileAccessError;
}

bool IsAccessRefusal(int error) {
  return IsOneOf(error, {EACCES, EPERM, EROFS, ETXTBSY, EAGAIN, EWOULDBLOCK});
}

void RaiseSystemFailure(int error, ErrorSite site, SourceLocation where) {
  RaiseFailure(FailureForError(error, site), where);
}

}  // namespace kelmar
