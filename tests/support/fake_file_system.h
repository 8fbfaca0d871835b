#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/file_system.h"

namespace kelmar::testing {

/// The calls of the FileSystem interface, one kind each, for counting them and planning faults.
enum class Call {
  kWorkingDirectory,
  kListDirectory,
  kDescribe,
  kWritable,
  kOpen,
  kCreateExclusive,
  kReadAt,
  kWriteAt,
  kSize,
  kIdentity,
  kTruncate,
  kClose,
  kUnlink,
  kFreeSpace,
  kCreateUnnamed,
  kCreateOpen,
  kOpenWriteNoFollow,
  kLinkOpenFile,
  kRename,
  kFlushData,
  kLinkCount,
  kOpenFolder,
};
constexpr int kCallKinds = static_cast<int>(Call::kOpenFolder) + 1;

/// "Open", "ReadAt", ... for messages.
const char* CallName(Call call);

/// One call as the fake saw it.
struct CallRecord {
  Call call = Call::kOpen;
  int nth = 0;                   // 1 for the first call of its kind
  std::string path;              // the path named, or the one the descriptor was opened by
  std::optional<Access> access;  // for Open
  int error = 0;                 // the errno it gave, planned or not
};

/// An in-memory FileSystem for tests: folders, files with contents, symbolic and hard links,
/// special files (FIFOs: system entries), modes and birth times, a working directory. The user
/// is the owner of everything and is not root, so the owner's mode bits decide. A fault plan
/// makes the Nth call of a kind fail with a chosen errno, and a hook runs after a chosen call.
/// Every call passes through one place that counts it, records it and applies the plan.
class FakeFileSystem : public FileSystem {
 public:
  /// An empty root, which is also the working directory.
  FakeFileSystem();
  ~FakeFileSystem() override;
  FakeFileSystem(const FakeFileSystem&) = delete;
  FakeFileSystem& operator=(const FakeFileSystem&) = delete;

  // Building the tree. Paths are absolute or relative to the working directory; missing
  // parents are made as folders. A new entry is born one tick after the one made before it.

  void AddDirectory(const std::string& path, unsigned mode = 0755);
  /// Makes the file, or gives an existing one these contents and this mode.
  void AddFile(const std::string& path, std::string contents = {}, unsigned mode = 0644);
  /// A symbolic link to `target`, which need not exist.
  void AddLink(const std::string& path, const std::string& target);
  /// A second name for the existing file `existing`.
  void AddHardLink(const std::string& path, const std::string& existing);
  /// A FIFO: neither a file nor a folder.
  void AddSpecial(const std::string& path);
  void SetMode(const std::string& path, unsigned mode);
  /// Moves the entry `from` to `to`, as another program's rename would; not a call.
  void MoveEntry(const std::string& from, const std::string& to);
  /// The entry `path` (not followed) belongs to another user.
  void SetForeign(const std::string& path);
  /// A process `pid` runs; every other one, but the test's own, is gone.
  void AddRunningProcess(int pid) { running_processes_.push_back(pid); }
  /// Cuts the file or grows it with zeros, as ftruncate does; the zeros take no memory.
  void SetSize(const std::string& path, std::int64_t size);
  void SetBirthTime(const std::string& path, std::int64_t nanoseconds);
  void SetWorkingDirectory(const std::string& path) { working_directory_ = path; }
  void set_free_space(std::uint64_t bytes) { free_space_ = bytes; }
  /// As if the file system kept no birth times: Describe gives none.
  void set_birth_times_kept(bool kept) { birth_times_kept_ = kept; }
  /// As if mounted read-only: every change is EROFS, and nothing is writable.
  void set_read_only(bool read_only) { read_only_ = read_only; }
  /// OpenFolder holds the real folder of the same path as well, under the descriptor number
  /// it gives: code that reaches the disk itself by that number (a signal handler) finds it.
  void set_real_folders(bool real) { real_folders_ = real; }
  /// As if unnamed files could be made but never linked (no /proc, no privilege): CanNameUnnamed
  /// says so, and LinkOpenFile of one gives ENOENT.
  void set_unnamed_linkable(bool linkable) { unnamed_linkable_ = linkable; }
  /// As if every change fell in one tick of a coarse clock: folders never change their time.
  void set_coarse_clock(bool coarse) { coarse_clock_ = coarse; }
  /// As if the file system could not make unnamed files: CreateUnnamed gives EOPNOTSUPP.
  void set_unnamed_files(bool kept) { unnamed_files_ = kept; }

  // Looking at it.

  /// The contents of the file `path` names (links followed); nullopt when it names no file.
  std::optional<std::string> Contents(const std::string& path) const;
  /// Whether `path` names an entry (a link counts, dangling or not).
  bool Exists(const std::string& path) const;
  std::optional<std::int64_t> BirthTimeOf(const std::string& path) const;
  /// The names in the folder `path`, as made; not a call of the interface, so never counted.
  std::vector<std::string> NamesIn(const std::string& path) const;
  /// The mode of the entry `path` names (links followed).
  std::optional<unsigned> ModeOf(const std::string& path) const;
  /// Whether `path` itself is a symbolic link.
  bool IsLink(const std::string& path) const;
  /// Descriptors open now: a run that closes what it opens leaves none.
  int open_descriptors() const { return static_cast<int>(descriptors_.size()); }

  // The fault plan.

  /// The `nth` call of `call` (from 1), and the `times - 1` after it, fail with `error`
  /// and do nothing else.
  void FailCall(Call call, int nth, int error, int times = 1);
  /// Runs `hook` right after the `nth` call of `call` has done its work (or failed).
  void AfterCall(Call call, int nth, std::function<void()> hook);
  /// Every call so far, in order.
  const std::vector<CallRecord>& calls() const { return calls_; }
  int CallCount(Call call) const { return counts_[static_cast<int>(call)]; }
  /// How many times the folder `path` (as the caller named it) was listed.
  int ListingsOf(const std::string& path) const;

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

 private:
  enum class Kind { kFile, kDirectory, kLink, kSpecial };
  struct Node;
  struct Found;
  struct Descriptor {
    std::shared_ptr<Node> node;
    Access access = Access::kReadOnly;
    std::string path;
  };
  struct Fault {
    int first = 0;
    int last = 0;
    int error = 0;
  };

  // Counts and records the call, then either fails it as planned or does `work`; runs the hooks.
  template <typename Result, typename Work>
  Result Perform(Call call, std::string path, std::optional<Access> access, Work work);
  std::string PathOf(int fd) const;
  // The entry `name` of the folder that `folder` holds; `name` "." is the folder itself, as
  // the parent with no node.
  Found InFolder(int folder, const std::string& name) const;
  // The path of `name` in the folder that `folder` was opened by.
  std::string PathIn(int folder, const std::string& name) const;
  EntryAttributes AttributesOf(const Node& node) const;

  // Follows `path` from the root or the working directory; the last part's link is followed
  // when `follow_last`.
  Found Walk(const std::string& path, bool follow_last) const;
  // The entry `path` names, for building; the test is wrong when there is none.
  std::shared_ptr<Node> Existing(const std::string& path) const;
  // Puts `node` at `path`, making missing parents, replacing what was there.
  void Place(const std::string& path, std::shared_ptr<Node> node);
  std::shared_ptr<Node> MakeNode(Kind kind, unsigned mode);
  int NewDescriptor(std::shared_ptr<Node> node, Access access, const std::string& path);

  std::shared_ptr<Node> root_;
  std::string working_directory_ = "/";
  std::uint64_t free_space_ = 1'000'000;
  bool read_only_ = false;
  bool birth_times_kept_ = true;
  bool unnamed_files_ = true;
  bool real_folders_ = false;
  bool unnamed_linkable_ = true;
  bool coarse_clock_ = false;
  std::uint64_t next_inode_ = 2;
  std::int64_t next_birth_ = 1'000'000'000;
  std::map<int, Descriptor> descriptors_;
  std::vector<int> running_processes_;
  std::vector<CallRecord> calls_;
  int counts_[kCallKinds] = {};
  std::vector<Fault> faults_[kCallKinds];
  std::multimap<int, std::function<void()>> hooks_[kCallKinds];
};

}  // namespace kelmar::testing
