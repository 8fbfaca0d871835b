#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "failures/source_location.h"
#include "files/name_list.h"

namespace kelmar {

/// The errno of one system call; 0 when it succeeded.
struct SystemStatus {
  int error = 0;
  bool ok() const { return error == 0; }
};

/// The value of a system call that succeeded, or the errno of one that failed.
template <typename T>
struct SystemResult : SystemStatus {
  T value{};
};

/// A result that carries `error`.
template <typename T>
SystemResult<T> Failed(int error) {
  SystemResult<T> result;
  result.error = error;
  return result;
}

/// A result that carries `value`.
template <typename T>
SystemResult<T> Succeeded(T value) {
  SystemResult<T> result;
  result.value = std::move(value);
  return result;
}

/// What a directory entry is, with symbolic links followed; a dangling link is kOther.
enum class EntryKind { kRegularFile, kDirectory, kOther };

/// The device and inode of a file: two names with the same identity are one file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

/// When an entry was made, in nanoseconds since the epoch; nullopt where the file system
/// keeps no birth time.
using EntryBirthTime = std::optional<std::int64_t>;

/// What a directory entry is, asked for only of the entries a service uses: one statx serves
/// what it is and when it was born.
struct EntryAttributes {
  EntryKind kind = EntryKind::kOther;
  FileIdentity identity;  // zero for a dangling link
  /// Of the entry itself (a link, not its target); nullopt also when it cannot be had.
  EntryBirthTime birth;
  /// The last change of its contents, in nanoseconds: for a directory, the last time an
  /// entry was added, removed or renamed.
  std::int64_t modified = 0;
  /// Its size in bytes: for a directory on some file systems (tmpfs), a measure of its
  /// entries, which changes when they do even within one tick of a coarse clock.
  std::uint64_t size = 0;
};

/// A directory's entries, with what the directory itself is as it was read.
struct DirectoryListing {
  EntryAttributes directory;
  NameList names;  // in no particular order, "." and ".." left out
};

/// A folder held open, and which folder it is.
struct HeldFolder {
  int fd = -1;
  FileIdentity identity;
};

/// The access an open file is granted.
enum class Access { kReadWrite, kWriteOnly, kReadOnly };

/// The few operating-system operations the file services need. Abstract so that tests can
/// replace parts of it; PosixFileSystem is the real one. Each call reports errno through its
/// result and retries EINTR (except Close, whose descriptor is gone either way).
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// The working directory, an absolute Linux path.
  virtual SystemResult<std::string> WorkingDirectory() = 0;
  /// The names of a directory's entries, and the identity and change time of the directory
  /// that was read.
  virtual SystemResult<DirectoryListing> ListDirectory(const std::string& path) = 0;
  /// What the entry at `path` is, symbolic links followed, and when the entry itself was
  /// born; one that cannot be had is kOther without identity or birth.
  virtual EntryAttributes Describe(const std::string& path) = 0;
  /// The running user may write the entry at `path`, and its file system is not read-only.
  virtual bool Writable(const std::string& path) = 0;
  /// Opens an existing file; gives its descriptor. Never creates, never truncates.
  virtual SystemResult<int> Open(const std::string& path, Access access) = 0;
  /// Creates a file that must not exist yet, empty, mode 0666 less the umask, and closes it.
  virtual SystemStatus CreateExclusive(const std::string& path) = 0;
  /// One positioned read straight into `bytes`; gives the count read (0 at the end).
  virtual SystemResult<std::size_t> ReadAt(int fd, std::span<char> bytes, std::int64_t offset) = 0;
  /// One positioned write straight from `bytes`; gives the count written.
  virtual SystemResult<std::size_t> WriteAt(int fd, std::span<const char> bytes,
                                            std::int64_t offset) = 0;
  virtual SystemResult<std::int64_t> Size(int fd) = 0;
  virtual SystemResult<FileIdentity> Identity(int fd) = 0;
  /// Cuts the file to length 0.
  virtual SystemStatus Truncate(int fd) = 0;
  virtual SystemStatus Close(int fd) = 0;
  virtual SystemStatus Unlink(const std::string& path) = 0;
  /// The bytes an unprivileged user may still fill on the file system holding `directory`.
  virtual SystemResult<std::uint64_t> FreeSpace(const std::string& directory) = 0;

  // The output of a repair: a file that has no name until it is complete. Its folder is held
  // by a descriptor, and every call names an entry of it: a folder renamed and made again
  // under its old path meanwhile is not the one written.

  /// A descriptor that holds the folder `path` (O_PATH: it needs no right to read it), and the
  /// folder's identity.
  virtual SystemResult<HeldFolder> OpenFolder(const std::string& path) = 0;
  /// A new file of the folder that has no name (O_TMPFILE), open for writing, mode 0666 less
  /// the umask; it goes with its last descriptor. EOPNOTSUPP, EISDIR or EINVAL where the file
  /// system cannot make one.
  virtual SystemResult<int> CreateUnnamed(int folder) = 0;
  /// Creates `name` in the folder, which must not exist yet (no link is followed), and keeps
  /// it open for writing; mode 0666 less the umask.
  virtual SystemResult<int> CreateOpen(int folder, const std::string& name) = 0;
  /// Opens an existing file of the folder for writing only, refusing (ELOOP) a symbolic link.
  virtual SystemResult<int> OpenWriteNoFollow(int folder, const std::string& name) = 0;
  /// Whether LinkOpenFile can give the unnamed file `fd` a name at all: by descriptor, which
  /// needs a privilege, or through /proc. False on a system that allows neither.
  virtual bool CanNameUnnamed(int fd) = 0;
  /// Gives the open file `fd` the name `name` in the folder, which must not exist yet.
  virtual SystemStatus LinkOpenFile(int fd, int folder, const std::string& name) = 0;
  /// Moves the folder's entry `from` to `to` in one step, replacing what `to` names (a link
  /// itself, never its target).
  virtual SystemStatus Rename(int folder, const std::string& from, const std::string& to) = 0;
  /// Removes the folder's entry `name`, a file.
  virtual SystemStatus UnlinkIn(int folder, const std::string& name) = 0;
  /// Writes the file's data through to the disk (fdatasync).
  virtual SystemStatus FlushData(int fd) = 0;
  /// How many names the open file has.
  virtual SystemResult<std::uint64_t> LinkCount(int fd) = 0;

  // What a run that was killed may have left.

  /// The folder's entry `name` itself (no link followed) is a regular file of the running user.
  virtual bool IsOwnRegularFile(int folder, const std::string& name) = 0;
  /// No process `pid` runs any more.
  virtual bool ProcessGone(int pid) = 0;
};

/// The real file system, through the POSIX calls.
class PosixFileSystem : public FileSystem {
 public:
  SystemResult<std::string> WorkingDirectory() override;
  SystemResult<DirectoryListing> ListDirectory(const std::string& path) override;
  EntryAttributes Describe(const std::string& path) override;
  bool Writable(const std::string& path) override;
  SystemResult<int> Open(const std::string& path, Access access) override;
  SystemStatus CreateExclusive(const std::string& path) override;
  SystemResult<std::size_t> ReadAt(int fd, std::span<char> bytes, std::int64_t offset) override;
  SystemResult<std::size_t> WriteAt(int fd, std::span<const char> bytes,
                                    std::int64_t offset) override;
  SystemResult<std::int64_t> Size(int fd) override;
  SystemResult<FileIdentity> Identity(int fd) override;
  SystemStatus Truncate(int fd) override;
  SystemStatus Close(int fd) override;
  SystemStatus Unlink(const std::string& path) override;
  SystemResult<std::uint64_t> FreeSpace(const std::string& directory) override;
  SystemResult<HeldFolder> OpenFolder(const std::string& path) override;
  SystemResult<int> CreateUnnamed(int folder) override;
  SystemResult<int> CreateOpen(int folder, const std::string& name) override;
  SystemResult<int> OpenWriteNoFollow(int folder, const std::string& name) override;
  bool CanNameUnnamed(int fd) override;
  SystemStatus LinkOpenFile(int fd, int folder, const std::string& name) override;
  SystemStatus Rename(int folder, const std::string& from, const std::string& to) override;
  SystemStatus UnlinkIn(int folder, const std::string& name) override;
  SystemStatus FlushData(int fd) override;
  SystemResult<std::uint64_t> LinkCount(int fd) override;
  bool IsOwnRegularFile(int folder, const std::string& name) override;
  bool ProcessGone(int pid) override;
};

/// An open descriptor of a FileSystem, closed quietly when dropped; Close() reports instead.
class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(FileSystem& file_system, int fd) : file_system_(&file_system), fd_(fd) {}
  /// A descriptor that another owner closes: this handle only uses it.
  static FileHandle Borrowed(int fd) {
    FileHandle handle;
    handle.fd_ = fd;
    return handle;
  }
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  ~FileHandle();

  int fd() const { return fd_; }
  /// Closes the descriptor now; safe to repeat.
  SystemStatus Close();

 private:
  FileSystem* file_system_ = nullptr;  // null for a borrowed descriptor
  int fd_ = -1;
};

/// Where an operating-system error met the file services; it decides the failure number.
enum class ErrorSite {
  kDirectoryOnTheWay,  // reaching the directory of a name to open
  kBinaryOpen,         // opening or creating in a binary mode
  kReadingOpen,        // opening in binary reading mode: a missing file is "File not found"
  kOutputOpen,         // opening or creating in output mode
  kTransfer,           // reading, writing, sizing, emptying or closing an open file
  kSearch,             // reaching or reading the directory of a search
  kDelete,             // deleting a match of a search
};

/// The failure number for `error` (an errno) met at `site`.
int FailureForError(int error, ErrorSite site);

/// An open refused for lack of access: a file the user may not write, a read-only file
/// system, a sharing or lock conflict. Binary mode then asks for narrower access.
bool IsAccessRefusal(int error);

/// Raises the failure FailureForError gives; its place is the caller's.
[[noreturn]] void RaiseSystemFailure(int error, ErrorSite site,
                                     SourceLocation where = SourceLocation::current());

}  // namespace kelmar
