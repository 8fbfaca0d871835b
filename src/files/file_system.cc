/*
 * Does the file services' operating-system work through POSIX and Linux calls, and turns the
 * errors into failure numbers. An errno travels up in a SystemStatus or SystemResult until a
 * caller passes it, with the site where it was met, to FailureForError or RaiseSystemFailure.
 * PosixFileSystem holds no state, so a descriptor it hands out belongs to the caller, who may give
 * it to a FileHandle to close. An unnamed output goes through OpenFolder, CreateUnnamed, the
 * writes and then LinkOpenFile, with names looked up from the held folder. Platform differences
 * are settled at compile time by the KELMAR_HAVE switches.
 */
#include "files/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "kelmar_platform.h"
#if KELMAR_HAVE_UNNAMED_FILES
#include <linux/capability.h>
#include <sys/syscall.h>
#endif
#if KELMAR_HAVE_STATX && KELMAR_HAVE_SYS_SYSMACROS_H
#include <sys/sysmacros.h>
#endif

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
    // errno means something only after -1, since a success may leave an old EINTR in it; hence the
    // result is tested first. Any other failure leaves errno as the call set it, for the caller to
    // read next.
    if (result != -1 || errno != EINTR) return result;
  }
}

// Reads errno at once, so the system call belongs directly in the argument: another call in
// between could change it.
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
  // Reached only by a value that is none of the enumerators; it gets the narrowest access.
  return O_RDONLY;
}

// A descriptor, closed on every way out.
class Descriptor {
 public:
  // Takes the descriptor over. -1, from an open that failed, is accepted and leaves nothing to
  // close.
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ != -1) close(fd_);
  }
  // A copy would close the same number twice, the second time perhaps a file opened since.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// A link's own mode gives kOther, so callers pass the mode of the target when links are to be
// followed.
EntryKind KindOf(mode_t mode) {
  return S_ISREG(mode)   ? EntryKind::kRegularFile
         : S_ISDIR(mode) ? EntryKind::kDirectory
                         : EntryKind::kOther;
}

#if KELMAR_HAVE_STATX
// 2 s and 5 ns give 2,000,000,005. Times before 1970 work too, as the nanoseconds count forward:
// -1 s and 500,000,000 ns give -500,000,000.
std::int64_t Nanoseconds(const statx_timestamp& time) {
  return static_cast<std::int64_t>(time.tv_sec) * kNanosecondsPerSecond +
         static_cast<std::int64_t>(time.tv_nsec);
}

// What statx found: the kind, identity and change time of `info`.
void Fill(const struct statx& info, EntryAttributes& attributes) {
  attributes.kind = KindOf(info.stx_mode);
  // statx gives the device in two halves; joined, they compare equal to the st_dev that Identity
  // and OpenFolder report for the same file.
  attributes.identity = {makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino};
  attributes.modified = Nanoseconds(info.stx_mtime);
  attributes.size = info.stx_size;
}

// The mask is only a request: a file system without birth times leaves STATX_BTIME out of
// stx_mask, which Describe checks before using the time.
constexpr unsigned kAttributesAsked =
    STATX_TYPE | STATX_INO | STATX_MTIME | STATX_BTIME | STATX_SIZE;
#else
std::int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * kNanosecondsPerSecond +
         static_cast<std::int64_t>(time.tv_nsec);
}

// What stat found: the kind, identity and change time of `info`.
void Fill(const struct stat& info, EntryAttributes& attributes) {
  attributes.kind = KindOf(info.st_mode);
  attributes.identity = {static_cast<std::uint64_t>(info.st_dev),
                         static_cast<std::uint64_t>(info.st_ino)};
#if KELMAR_HAVE_ST_MTIMESPEC
  attributes.modified = Nanoseconds(info.st_mtimespec);
#else
  attributes.modified = Nanoseconds(info.st_mtim);
#endif
  attributes.size = static_cast<std::uint64_t>(info.st_size);
}

// The birth time from whichever field this platform's stat has, nullopt when it has neither. A
// birth before the second second of 1970 also reads as none.
EntryBirthTime BirthOf(const struct stat& info) {
#if KELMAR_HAVE_ST_BIRTHTIM || KELMAR_HAVE_ST_BIRTHTIMESPEC
#if KELMAR_HAVE_ST_BIRTHTIM
  const struct timespec& birth = info.st_birthtim;
#else
  const struct timespec& birth = info.st_birthtimespec;
#endif
  // A file system that keeps none gives -1 seconds (FreeBSD) or 0 (macOS).
  if (birth.tv_sec <= 0) return std::nullopt;
  return Nanoseconds(birth);
#else
  (void)info;
  return std::nullopt;
#endif
}
#endif

// The list may hold one number twice, as EAGAIN and EWOULDBLOCK are on Linux; a switch would
// reject the repeated case label.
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
      // Cuts the string at the terminator getcwd wrote; otherwise the unused zeros of the buffer
      // would count as part of the path.
      path.resize(std::string_view(path.c_str()).size());
      return Succeeded(std::move(path));
    }
    if (errno != ERANGE) return Failed<std::string>(errno);
    // A path of 300 characters needs 301 bytes: it fails with ERANGE at 256 and fits at 512.
    path.resize(path.size() * 2);
  }
}

SystemResult<DirectoryListing> PosixFileSystem::ListDirectory(const std::string& path) {
  // O_DIRECTORY makes anything but a directory fail with ENOTDIR. Attributes and names both come
  // from this one descriptor, so they describe the same directory even if the path is renamed
  // meanwhile.
  const Descriptor directory(
      RetryOnInterrupt([&] { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (directory.get() == -1) return Failed<DirectoryListing>(errno);
  DirectoryListing listing;
#if KELMAR_HAVE_STATX
  struct statx info {};
  if (RetryOnInterrupt([&] {
        return statx(directory.get(), "", AT_EMPTY_PATH, kAttributesAsked, &info);
      }) == -1) {
    return Failed<DirectoryListing>(errno);
  }
#else
  struct stat info {};
  if (RetryOnInterrupt([&] { return fstat(directory.get(), &info); }) == -1) {
    return Failed<DirectoryListing>(errno);
  }
#endif
  // Taken before the names are read: an entry added during the reading can then show as a later
  // change time than the one recorded, where the reverse order would hide it. Fill sets no birth,
  // so that stays nullopt here.
  Fill(info, listing.directory);

  // Names only, read straight from the kernel's records: what each entry is costs a call of
  // its own, asked for when it is needed.
#if KELMAR_HAVE_GETDENTS64
  alignas(dirent64) char buffer[32768];
  while (true) {
    const ssize_t count =
        RetryOnInterrupt([&] { return getdents64(directory.get(), buffer, sizeof buffer); });
    if (count == -1) return Failed<DirectoryListing>(errno);
    if (count == 0) break;
    for (ssize_t offset = 0; offset < count;) {
      const auto* record = reinterpret_cast<const dirent64*>(buffer + offset);
      // Records differ in length, so each gives the step to the next: lengths 24 and 32 lead from
      // 0 to 24 to 56. The step comes before the "." test, whose continue would otherwise meet the
      // same record forever.
      offset += record->d_reclen;
      const std::string_view name = record->d_name;
      if (name == "." || name == "..") continue;
      listing.names.emplace_back(name);
    }
  }
#else
  // The stream takes its descriptor over, so it gets a copy of its own.
  const int copy = RetryOnInterrupt([&] { return fcntl(directory.get(), F_DUPFD_CLOEXEC, 0); });
  if (copy == -1) return Failed<DirectoryListing>(errno);
  DIR* const stream = fdopendir(copy);
  if (stream == nullptr) {
    // Saved first, because close may change errno.
    const int error = errno;
    close(copy);
    return Failed<DirectoryListing>(error);
  }
  while (true) {
    // readdir returns null both at the end and on an error; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    const dirent* record = readdir(stream);
    if (record == nullptr) break;
    const std::string_view name = record->d_name;
    if (name == "." || name == "..") continue;
    listing.names.emplace_back(name);
  }
  // Read before closedir, which may overwrite it. From here the copied descriptor is closed along
  // with the stream.
  const int error = errno;
  closedir(stream);
  if (error != 0) return Failed<DirectoryListing>(error);
#endif
  return Succeeded(std::move(listing));
}

EntryAttributes PosixFileSystem::Describe(const std::string& path) {
  EntryAttributes attributes;
#if KELMAR_HAVE_STATX
  struct statx info {};
  // The entry itself first, for its birth; a link then costs one more call for its target.
  if (RetryOnInterrupt([&] {
        return statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, kAttributesAsked, &info);
      }) == -1) {
    return attributes;
  }
  // Must come before the second statx, which overwrites `info` with the link's target.
  if ((info.stx_mask & STATX_BTIME) != 0) attributes.birth = Nanoseconds(info.stx_btime);
  if (S_ISLNK(info.stx_mode) && RetryOnInterrupt([&] {
                                  return statx(AT_FDCWD, path.c_str(), 0, kAttributesAsked, &info);
                                }) == -1) {
    // A dangling link is a system entry, with no identity.
    return attributes;
  }
#else
  struct stat info {};
  if (RetryOnInterrupt([&] { return lstat(path.c_str(), &info); }) == -1) return attributes;
  // Taken before stat replaces the link's own data with its target's.
  attributes.birth = BirthOf(info);
  if (S_ISLNK(info.st_mode) && RetryOnInterrupt([&] { return stat(path.c_str(), &info); }) == -1) {
    return attributes;
  }
#endif
  // Sets everything but the birth, so a link keeps its own birth beside the kind, identity, time
  // and size of its target.
  Fill(info, attributes);
  return attributes;
}

// Any failure reads as false, a missing entry included. access goes by the real user id, while
// open goes by the effective one.
bool PosixFileSystem::Writable(const std::string& path) {
  // EROFS as well as EACCES: a read-only file system makes every file read-only.
  return RetryOnInterrupt([&] { return access(path.c_str(), W_OK); }) == 0;
}

SystemResult<int> PosixFileSystem::Open(const std::string& path, Access access) {
  // O_CLOEXEC keeps the descriptor out of programs this process starts; O_NOCTTY keeps a terminal
  // opened by name from becoming the controlling one.
  const int fd = RetryOnInterrupt(
      [&] { return open(path.c_str(), OpenFlags(access) | O_CLOEXEC | O_NOCTTY); });
  if (fd == -1) return Failed<int>(errno);
  return Succeeded(fd);
}

SystemStatus PosixFileSystem::CreateExclusive(const std::string& path) {
  // With O_EXCL a name already taken, even by a dangling link, gives EEXIST and is left untouched.
  const int fd = RetryOnInterrupt(
      [&] { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666); });
  if (fd == -1) return SystemStatus{errno};
  // A close error is reported although the file exists by then.
  return StatusOf(close(fd));
}

SystemResult<std::size_t> PosixFileSystem::ReadAt(int fd, std::span<char> bytes,
                                                  std::int64_t offset) {
  // pread leaves the descriptor's own position alone. It may give less than asked: 100 bytes
  // wanted at offset 50 of a 120-byte file give 70.
  const ssize_t count = RetryOnInterrupt(
      [&] { return pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)); });
  if (count == -1) return Failed<std::size_t>(errno);
  return Succeeded(static_cast<std::size_t>(count));
}

SystemResult<std::size_t> PosixFileSystem::WriteAt(int fd, std::span<const char> bytes,
                                                   std::int64_t offset) {
  // A short count is a success, not an error: if 1000 of 4096 bytes are written at offset 0, the
  // caller continues with the rest at offset 1000.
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

// Asks the descriptor, not a name, so the answer holds even after the file is renamed or unlinked.
SystemResult<FileIdentity> PosixFileSystem::Identity(int fd) {
  struct stat info {};
  if (RetryOnInterrupt([&] { return fstat(fd, &info); }) == -1) {
    return Failed<FileIdentity>(errno);
  }
  return Succeeded(FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                                static_cast<std::uint64_t>(info.st_ino)});
}

// The descriptor must be open for writing.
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
  // f_bavail counts units of f_frsize, not f_bsize: 1000 units of 4096 bytes are 4,096,000. Both
  // are widened first so that the product is not cut to a narrower type.
  return Succeeded(static_cast<std::uint64_t>(info.f_bavail) *
                   static_cast<std::uint64_t>(info.f_frsize));
}

SystemResult<HeldFolder> PosixFileSystem::OpenFolder(const std::string& path) {
#ifdef O_PATH
  constexpr int kHold = O_PATH;
#else
  // Without O_PATH the folder must be readable to be held.
  constexpr int kHold = O_RDONLY;
#endif
  const int fd =
      RetryOnInterrupt([&] { return open(path.c_str(), kHold | O_DIRECTORY | O_CLOEXEC); });
  if (fd == -1) return Failed<HeldFolder>(errno);
  struct stat info {};
  // Asked of the descriptor, so the identity is that of the folder held, whatever `path` names by
  // now. On success the caller must close the descriptor.
  if (RetryOnInterrupt([&] { return fstat(fd, &info); }) == -1) {
    const int error = errno;
    close(fd);
    return Failed<HeldFolder>(error);
  }
  return Succeeded(HeldFolder{fd, {static_cast<std::uint64_t>(info.st_dev),
                                   static_cast<std::uint64_t>(info.st_ino)}});
}

SystemResult<int> PosixFileSystem::CreateUnnamed(int folder) {
#if KELMAR_HAVE_UNNAMED_FILES
  // O_TMPFILE takes the folder, here ".", not a file name, and demands write access. Adding O_EXCL
  // would forbid naming the file later, which LinkOpenFile depends on.
  const int fd = RetryOnInterrupt(
      [&] { return openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); });
  if (fd == -1) return Failed<int>(errno);
  return Succeeded(fd);
#else
  // As a Linux file system without them answers: the output takes a hidden name instead.
  (void)folder;
  return Failed<int>(EOPNOTSUPP);
#endif
}

SystemResult<int> PosixFileSystem::CreateOpen(int folder, const std::string& name) {
  const int fd = RetryOnInterrupt([&] {
    return openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  });
  if (fd == -1) return Failed<int>(errno);
  return Succeeded(fd);
}

SystemResult<int> PosixFileSystem::OpenWriteNoFollow(int folder, const std::string& name) {
  // There is no O_TRUNC: the old contents stay until Truncate or a write replaces them. A missing
  // file is an error, since nothing is created.
  const int fd = RetryOnInterrupt(
      [&] { return openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY); });
  if (fd == -1) return Failed<int>(errno);
  return Succeeded(fd);
}

bool PosixFileSystem::CanNameUnnamed(int fd) {
#if KELMAR_HAVE_UNNAMED_FILES
  char proc_path[32];
  // At most 26 bytes: 14 for the fixed part, 11 for any 32-bit int and the terminator.
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
  struct stat info {};
  // Success shows that /proc is mounted, so LinkOpenFile's second way is open.
  if (RetryOnInterrupt([&] { return stat(proc_path, &info); }) == 0) return true;
  // No /proc: only the privilege to link by descriptor is left.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  // The capability sets come as 32-bit words: the number divided by 32 picks the word, the
  // remainder the bit. CAP_DAC_READ_SEARCH is 2, so this tests bit 2 of word 0.
  return (data[CAP_DAC_READ_SEARCH / 32].effective & (1u << (CAP_DAC_READ_SEARCH % 32))) != 0;
#else
  (void)fd;
  return false;
#endif
}

SystemStatus PosixFileSystem::LinkOpenFile(int fd, int folder, const std::string& name) {
#if KELMAR_HAVE_UNNAMED_FILES
  // AT_EMPTY_PATH needs a privilege that an ordinary user may lack; /proc does the same for
  // anyone where it is mounted.
  if (RetryOnInterrupt([&] { return linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH); }) ==
      0) {
    return {};
  }
  // Only these errors lead on to /proc; Linux reports the missing privilege as ENOENT. Others are
  // final, such as EEXIST for a name already taken.
  if (!IsOneOf(errno, {EPERM, ENOENT, EINVAL})) return SystemStatus{errno};
  char proc_path[32];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
  // The /proc entry is itself a symbolic link; without AT_SYMLINK_FOLLOW the call would try to
  // link that instead of the open file.
  return StatusOf(RetryOnInterrupt(
      [&] { return linkat(AT_FDCWD, proc_path, folder, name.c_str(), AT_SYMLINK_FOLLOW); }));
#else
  (void)fd;
  (void)folder;
  (void)name;
  return SystemStatus{EOPNOTSUPP};
#endif
}

// When both are already names of the same file, POSIX makes this a success that changes nothing,
// and `from` remains.
SystemStatus PosixFileSystem::Rename(int folder, const std::string& from, const std::string& to) {
  return StatusOf(
      RetryOnInterrupt([&] { return renameat(folder, from.c_str(), folder, to.c_str()); }));
}

// With flags 0 a directory is refused; removing one would take AT_REMOVEDIR.
SystemStatus PosixFileSystem::UnlinkIn(int folder, const std::string& name) {
  return StatusOf(RetryOnInterrupt([&] { return unlinkat(folder, name.c_str(), 0); }));
}

// fdatasync covers the data and what is needed to read it back, such as the size, but not the
// file's name in its folder.
SystemStatus PosixFileSystem::FlushData(int fd) {
  return StatusOf(RetryOnInterrupt([&] { return fdatasync(fd); }));
}

// 0 for a file that was never named or has lost its last name; above 1 when hard links share it.
SystemResult<std::uint64_t> PosixFileSystem::LinkCount(int fd) {
  struct stat info {};
  if (RetryOnInterrupt([&] { return fstat(fd, &info); }) == -1) {
    return Failed<std::uint64_t>(errno);
  }
  return Succeeded(static_cast<std::uint64_t>(info.st_nlink));
}

bool PosixFileSystem::IsOwnRegularFile(int folder, const std::string& name) {
  struct stat info {};
  if (RetryOnInterrupt([&] { return fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW); }) ==
      -1) {
    return false;
  }
  // A link fails the first test because it was not followed. The effective user is compared, as
  // that is who owns the files this process creates.
  return S_ISREG(info.st_mode) && info.st_uid == geteuid();
}

// Signal 0 delivers nothing and only checks that the process exists. `pid` must be positive, since
// 0 and negative numbers address groups of processes. A number reused by a new process counts as
// running.
bool PosixFileSystem::ProcessGone(int pid) {
  // EPERM: it runs, as another user.
  return kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;
}

// The source is left with -1, so its destructor closes nothing and the descriptor keeps one owner.
FileHandle::FileHandle(FileHandle&& other) noexcept
    : file_system_(other.file_system_), fd_(std::exchange(other.fd_, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // Without this test, moving a handle onto itself would close its descriptor.
  if (this != &other) {
    Close();
    file_system_ = other.file_system_;
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

// The result is lost here; whoever must know of a close error calls Close() first.
FileHandle::~FileHandle() { Close(); }

SystemStatus FileHandle::Close() {
  // A borrowed handle just forgets the number; its owner still has to close it.
  if (file_system_ == nullptr) fd_ = -1;
  if (fd_ == -1) return {};
  // fd_ becomes -1 before the call, so even a failed close is not tried again and a repeat returns
  // success.
  return file_system_->Close(std::exchange(fd_, -1));
}

// The order decides: device errors first, then the site's own rules, then the general ones. ENOENT
// thus gives kFileNotFound for kReadingOpen, kPathNotFound for kBinaryOpen and
// kPathFileAccessError for kTransfer.
int FailureForError(int error, ErrorSite site) {
  // Device trouble means the same wherever it is met.
#if KELMAR_HAVE_ENOMEDIUM
  if (error == ENOMEDIUM) return kDiskNotReady;
#endif
#if KELMAR_HAVE_EMEDIUMTYPE
  if (error == EMEDIUMTYPE) return kDiskMediaError;
#endif
  if (IsOneOf(error, {EIO, ENXIO, ENODEV})) return kDeviceIoError;

  // kSearch and kDelete are settled completely in here; the other sites can go on to the general
  // rules.
  switch (site) {
    case ErrorSite::kSearch:
      // A directory that is missing holds no match; one that may not be read is another
      // matter, and so is one the system lacked the descriptors or memory to open: the search
      // reads as the binary modes do, so those are access errors.
      return IsOneOf(error, {EACCES, EPERM, EMFILE, ENFILE, ENOMEM}) ? kPathFileAccessError
                                                                     : kFileNotFound;
    case ErrorSite::kDelete:
      // A write-protected disk is "Permission denied" here as everywhere.
      if (error == EROFS) return kPermissionDenied;
      return IsOneOf(error, {EACCES, EPERM}) ? kPathFileAccessError : kFileNotFound;
    case ErrorSite::kReadingOpen:
      // Only the file itself missing counts here; ENOTDIR, a wrong part on the way, goes on to
      // kPathNotFound.
      if (error == ENOENT) return kFileNotFound;
      break;
    default:
      break;
  }

  // An open file needs no path any more, so for kTransfer these errors fall through to the last
  // line.
  if (IsOneOf(error, {ENOENT, ENOTDIR}) && site != ErrorSite::kTransfer) return kPathNotFound;
  if (IsOneOf(error, {ENOSPC, EDQUOT, EFBIG})) return kDiskFull;
  // A write-protected disk, a running program's text, and lock conflicts.
  if (IsOneOf(error, {EROFS, ETXTBSY, EAGAIN, EWOULDBLOCK, EDEADLK, ENOLCK})) {
    return kPermissionDenied;
  }
  // ELOOP: a link where the output refuses to follow one.
  if (IsOneOf(error, {EACCES, EPERM, EISDIR, ELOOP})) return kPathFileAccessError;
  // Whatever is left, such as EMFILE: kTooManyFiles when opening for output, an access error
  // elsewhere.
  return site == ErrorSite::kOutputOpen ? kTooManyFiles : kPathFileAccessError;
}

// Narrower than the refusals in FailureForError: EISDIR, ELOOP, EDEADLK and ENOLCK are not in it.
bool IsAccessRefusal(int error) {
  return IsOneOf(error, {EACCES, EPERM, EROFS, ETXTBSY, EAGAIN, EWOULDBLOCK});
}

// `where` defaults to the place of the call, so it is passed on; left out here, the failure could
// not carry the caller's place.
void RaiseSystemFailure(int error, ErrorSite site, SourceLocation where) {
  RaiseFailure(FailureForError(error, site), where);
}

}  // namespace kelmar
