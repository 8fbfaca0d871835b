/*
 * Checks PosixFileSystem against real files, links, FIFOs and folders, and checks the functions
 * that classify an errno without touching the disk. The file system tests lay out entries in the
 * fixture's temporary directory, make the calls, and compare the results with known contents or
 * with what stat and the standard library say about the same paths. A failed call is recognised by
 * the errno in its result. The last two tests look at processes through Linux's /proc: one counts
 * open descriptors around repeated listings, the other forks a child and interrupts its blocked
 * open with a signal.
 */
#include "files/file_system.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <string>

#include "failures/failure.h"
#include "kelmar_platform.h"
#include "support/build_platform.h"
#include "support/temp_dir.h"
#include "support/unprivileged_user.h"

namespace kelmar {
namespace {

using FileSystemTest = testing::TempDirTest;

TEST_F(FileSystemTest, ListsNamesAndDescribesEntriesFollowingLinks) {
  WriteFile("file.sit", "x");
  std::filesystem::create_directory(dir_ / "Sub");
  std::filesystem::create_symlink("file.sit", dir_ / "to-file");
  std::filesystem::create_symlink("Sub", dir_ / "to-dir");
  std::filesystem::create_symlink("missing", dir_ / "dangling");
  // A FIFO exists but is neither a regular file nor a folder, so it must be listed and yet
  // described as kOther.
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);

  PosixFileSystem file_system;
  SystemResult<DirectoryListing> listed = file_system.ListDirectory(dir_.path());
  ASSERT_TRUE(listed.ok()) << listed.error;
  std::vector<std::string> names = listed.value.names.ToStrings();
  // A folder gives its entries in no fixed order, so the names are sorted before they are compared
  // with a fixed list.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(listed.value.directory.kind, EntryKind::kDirectory);
  // The listing also describes the folder it read, and that must be the same folder a separate
  // Describe of the path finds.
  EXPECT_EQ(listed.value.directory.identity, file_system.Describe(dir_.path()).identity);
  // "." and ".." are left out.
  EXPECT_EQ(names,
            (std::vector<std::string>{"Sub", "dangling", "fifo", "file.sit", "to-dir", "to-file"}));

  struct Case {
    std::string name;
    EntryKind kind;
  };
  // Describe reports no error of its own: a name that was never created, "missing", comes back as
  // kOther just like the dangling link and the FIFO. A caller can't tell these apart by kind
  // alone.
  const Case kCases[] = {
      {"file.sit", EntryKind::kRegularFile}, {"Sub", EntryKind::kDirectory},
      {"to-file", EntryKind::kRegularFile},  {"to-dir", EntryKind::kDirectory},
      {"dangling", EntryKind::kOther},       {"fifo", EntryKind::kOther},
      {"missing", EntryKind::kOther},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(file_system.Describe(dir_ / c.name).kind, c.kind);
  }
  // A link has the identity of the file it points to.
  EXPECT_EQ(file_system.Describe(dir_ / "to-file").identity,
            file_system.Describe(dir_ / "file.sit").identity);
  // With no target to identify, the identity stays at its default value instead of falling back to
  // the link's own inode.
  EXPECT_EQ(file_system.Describe(dir_ / "dangling").identity, FileIdentity{});
}

TEST_F(FileSystemTest, GivesBirthTimesOfEntriesThemselves) {
  WriteFile("first", "");
  WriteFile("second", "");
  std::filesystem::create_symlink("missing", dir_ / "dangling");
  PosixFileSystem file_system;
  const EntryBirthTime first = file_system.Describe(dir_ / "first").birth;
  if (!testing::kBuildReadsBirthTimes) {
    // Linux's struct stat holds no birth time, so the portable build there gives none.
    EXPECT_EQ(first, std::nullopt);
    EXPECT_EQ(file_system.Describe(dir_ / "dangling").birth, std::nullopt);
  } else {
    // In a build that can read birth times, an empty value for an existing file means the file
    // system doesn't store them, so nothing after this point could be checked.
    if (!first) GTEST_SKIP() << "this file system keeps no birth times";
    const EntryBirthTime second = file_system.Describe(dir_ / "second").birth;
    ASSERT_TRUE(second.has_value());
    // Equal times are allowed because two files created in quick succession can get the same
    // timestamp.
    EXPECT_LE(*first, *second);
    // A dangling link has a birth of its own.
    EXPECT_TRUE(file_system.Describe(dir_ / "dangling").birth.has_value());
  }
  EXPECT_EQ(file_system.Describe(dir_ / "missing").birth, std::nullopt);
  // Writing to a file leaves its birth alone; a new entry changes its folder.
  const std::int64_t folder = file_system.Describe(dir_.path()).modified;
  // Rewriting an existing name changes the file's contents but adds no entry to the folder, so the
  // folder's modification time must stay as it was. Creating "third" below does add one.
  WriteFile("first", "more");
  EXPECT_EQ(file_system.Describe(dir_ / "first").birth, first);
  EXPECT_EQ(file_system.Describe(dir_.path()).modified, folder);
  WriteFile("third", "");
  EXPECT_NE(file_system.Describe(dir_.path()).modified, folder);
}

// Root passes permission checks whatever the mode bits say, so the question is put in a child
// process that runs as an ordinary user. Starting such a child takes root itself, hence the skip
// when there is no status.
TEST_F(FileSystemTest, TellsWhatTheUnprivilegedUserMayWrite) {
  WriteFile("open.sit", "x");
  WriteFile("locked.sit", "x");
  std::filesystem::permissions(dir_ / "open.sit", std::filesystem::perms::all);
  std::filesystem::permissions(dir_ / "locked.sit", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::group_read |
                                                        std::filesystem::perms::others_read);
  // The other user must be able to pass through the folder. Otherwise even open.sit would be out
  // of reach and the test would fail for the wrong reason.
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);

  const std::string path = dir_.path();
  const std::optional<int> status = testing::RunAsUnprivilegedUser([&] {
    PosixFileSystem file_system;
    const bool open = file_system.Writable(path + "/open.sit");
    const bool locked = file_system.Writable(path + "/locked.sit");
    // Both answers have to be right for a 0: a Writable that said yes to everything, or no to
    // everything, would give 3.
    return open && !locked ? 0 : 3;
  });
  if (!status) GTEST_SKIP() << "needs root to run a child as an unprivileged user";
  EXPECT_EQ(*status, 0);
}

TEST_F(FileSystemTest, OpensReadsWritesAndCutsFiles) {
  PosixFileSystem file_system;
  const std::string path = dir_ / "data.bin";
  EXPECT_EQ(file_system.Open(path, Access::kReadWrite).error, ENOENT) << "open never creates";
  ASSERT_TRUE(file_system.CreateExclusive(path).ok());
  // The second creation must fail on the file the first one made, which shows that an existing
  // file is never taken over.
  EXPECT_EQ(file_system.CreateExclusive(path).error, EEXIST);

  const SystemResult<int> opened = file_system.Open(path, Access::kReadWrite);
  ASSERT_TRUE(opened.ok());
  FileHandle handle(file_system, opened.value);
  const std::string bytes = "0123456789";
  EXPECT_EQ(file_system.WriteAt(handle.fd(), bytes, 0).value, bytes.size());
  // Writes go to the offset given, not to the end: "AB" at 4 replaces bytes 4 and 5, turning
  // 0123456789 into 0123AB6789, and the size stays 10.
  EXPECT_EQ(file_system.WriteAt(handle.fd(), std::string("AB"), 4).value, 2u);

  // The buffer is longer than what remains: 8 bytes asked for at offset 6 of a 10-byte file give
  // 4. Reading at offset 10, exactly the end, is a success with 0 bytes and not an error.
  std::string target(8, '?');
  // Reads at the end give what is there, and nothing past it.
  EXPECT_EQ(file_system.ReadAt(handle.fd(), target, 6).value, 4u);
  EXPECT_EQ(target.substr(0, 4), "6789");
  EXPECT_EQ(file_system.ReadAt(handle.fd(), target, 10).value, 0u);
  EXPECT_EQ(file_system.Size(handle.fd()).value, 10);
  EXPECT_EQ(ReadFile("data.bin"), "0123AB6789");

  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  const FileIdentity identity = file_system.Identity(handle.fd()).value;
  EXPECT_EQ(identity.device, static_cast<std::uint64_t>(info.st_dev));
  EXPECT_EQ(identity.inode, static_cast<std::uint64_t>(info.st_ino));

  EXPECT_TRUE(file_system.Truncate(handle.fd()).ok());
  EXPECT_EQ(file_system.Size(handle.fd()).value, 0);
  EXPECT_TRUE(handle.Close().ok());
  EXPECT_TRUE(handle.Close().ok()) << "closing twice does nothing";
  EXPECT_TRUE(file_system.Unlink(path).ok());
  EXPECT_FALSE(Exists("data.bin"));
  EXPECT_EQ(file_system.Unlink(path).error, ENOENT);
}

TEST_F(FileSystemTest, CreatesWithTheUmask) {
  PosixFileSystem file_system;
  // The umask belongs to the whole process, so it is put back before the first assertion that
  // could leave the test early.
  const mode_t old_mask = umask(027);
  const SystemStatus created = file_system.CreateExclusive(dir_ / "masked");
  umask(old_mask);
  ASSERT_TRUE(created.ok());
  struct stat info {};
  ASSERT_EQ(stat((dir_ / "masked").c_str(), &info), 0);
  // A mode of 0666 cut by the mask 027 gives 0640: the group loses write and others lose
  // everything. The 0777 strips the file type bits from st_mode.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(info.st_size, 0);
}

TEST_F(FileSystemTest, ReportsErrnoOfFailedCalls) {
  WriteFile("plain", "x");
  PosixFileSystem file_system;
  EXPECT_EQ(file_system.ListDirectory(dir_ / "plain").error, ENOTDIR);
  EXPECT_EQ(file_system.ListDirectory(dir_ / "missing").error, ENOENT);
  EXPECT_EQ(file_system.Open(dir_ / "missing/x", Access::kReadOnly).error, ENOENT);
  EXPECT_EQ(file_system.FreeSpace(dir_ / "missing").error, ENOENT);
  // A write that would follow a link is refused.
  std::filesystem::create_symlink("plain", dir_ / "link");
  const SystemResult<HeldFolder> folder = file_system.OpenFolder(dir_.path());
  ASSERT_TRUE(folder.ok());
  const FileHandle held(file_system, folder.value.fd);
  // The name is looked up in the held folder. The link's target "plain" exists, so ELOOP can only
  // come from the refusal to follow the link, unlike the ENOENT of a name that isn't there.
  EXPECT_EQ(file_system.OpenWriteNoFollow(held.fd(), "link").error, ELOOP);
  EXPECT_EQ(file_system.OpenWriteNoFollow(held.fd(), "missing").error, ENOENT);
  EXPECT_EQ(file_system.OpenFolder(dir_ / "plain").error, ENOTDIR);

  const SystemResult<int> opened = file_system.Open(dir_ / "plain", Access::kReadOnly);
  ASSERT_TRUE(opened.ok());
  FileHandle handle(file_system, opened.value);
  // The descriptor is open, but only for reading, and a write through it gives EBADF just as a
  // closed one would.
  EXPECT_EQ(file_system.WriteAt(handle.fd(), std::string("y"), 0).error, EBADF);
}

TEST_F(FileSystemTest, GivesTheWorkingDirectoryAndFreeSpace) {
  PosixFileSystem file_system;
  EXPECT_EQ(file_system.WorkingDirectory().value, std::filesystem::current_path().string());
  // The free space moves with whatever else the machine writes; the block size bounds it.
  const SystemResult<std::uint64_t> free_space = file_system.FreeSpace(dir_.path());
  ASSERT_TRUE(free_space.ok());
  const std::uint64_t available = std::filesystem::space(dir_.path()).available;
  // The two measurements are taken at different moments, so they may differ by up to 64 MiB either
  // way.
  const std::uint64_t slack = std::uint64_t{64} << 20;
  EXPECT_LE(free_space.value, available + slack);
  // The slack is added on this side because the numbers are unsigned: subtracting it from
  // `available` would wrap around on a disk with less than 64 MiB free.
  EXPECT_GE(free_space.value + slack, available);
}

TEST(FailureForError, MapsErrnoByWhereItWasMet) {
  struct Case {
    int error;
    ErrorSite site;
    int failure;
  };
  // The site decides as much as the errno does. EMFILE is kTooManyFiles when opening for output
  // but kPathFileAccessError for a binary open or a search, and ENOENT gives either kFileNotFound
  // or kPathNotFound. Each site also has its own answer for an errno without a special rule, as
  // ENAMETOOLONG shows for kOutputOpen and EBUSY for kDelete.
  const Case kCases[] = {
      // A missing file is "File not found" only where it must exist.
      {ENOENT, ErrorSite::kReadingOpen, kFileNotFound},
      {ENOENT, ErrorSite::kDirectoryOnTheWay, kPathNotFound},
      {ENOTDIR, ErrorSite::kDirectoryOnTheWay, kPathNotFound},
      {ENOENT, ErrorSite::kBinaryOpen, kPathNotFound},
      {ENOENT, ErrorSite::kOutputOpen, kPathNotFound},
      // Refused access.
      {EACCES, ErrorSite::kBinaryOpen, kPathFileAccessError},
      {EPERM, ErrorSite::kOutputOpen, kPathFileAccessError},
      {EISDIR, ErrorSite::kReadingOpen, kPathFileAccessError},
      {ELOOP, ErrorSite::kOutputOpen, kPathFileAccessError},  // a link the output won't follow
      {EACCES, ErrorSite::kDirectoryOnTheWay, kPathFileAccessError},
      {EBADF, ErrorSite::kTransfer, kPathFileAccessError},
      // Write-protected disks and lock conflicts.
      {EROFS, ErrorSite::kOutputOpen, kPermissionDenied},
      {ETXTBSY, ErrorSite::kBinaryOpen, kPermissionDenied},
      {EAGAIN, ErrorSite::kTransfer, kPermissionDenied},
      {EWOULDBLOCK, ErrorSite::kTransfer, kPermissionDenied},
      // Full disks.
      {ENOSPC, ErrorSite::kTransfer, kDiskFull},
      {EDQUOT, ErrorSite::kTransfer, kDiskFull},
      {EFBIG, ErrorSite::kTransfer, kDiskFull},
      {ENOSPC, ErrorSite::kOutputOpen, kDiskFull},
      // No handle left, and any other refusal.
      {EMFILE, ErrorSite::kOutputOpen, kTooManyFiles},
      {ENFILE, ErrorSite::kOutputOpen, kTooManyFiles},
      {EMFILE, ErrorSite::kBinaryOpen, kPathFileAccessError},
      {ENFILE, ErrorSite::kReadingOpen, kPathFileAccessError},
      {ENAMETOOLONG, ErrorSite::kOutputOpen, kTooManyFiles},
      {EEXIST, ErrorSite::kBinaryOpen, kPathFileAccessError},
      // Device trouble, wherever it is met. A build for a system without the medium errors
      // leaves them out (configured so here, they fall with any other refusal).
      {ENOMEDIUM, ErrorSite::kReadingOpen,
       KELMAR_HAVE_ENOMEDIUM ? kDiskNotReady : kPathFileAccessError},
      {EMEDIUMTYPE, ErrorSite::kTransfer,
       KELMAR_HAVE_EMEDIUMTYPE ? kDiskMediaError : kPathFileAccessError},
      {EIO, ErrorSite::kTransfer, kDeviceIoError},
      {EIO, ErrorSite::kSearch, kDeviceIoError},
      {EIO, ErrorSite::kDelete, kDeviceIoError},
      // A search of a missing directory finds nothing; one it may not read is refused.
      {ENOENT, ErrorSite::kSearch, kFileNotFound},
      {ENOTDIR, ErrorSite::kSearch, kFileNotFound},
      {EACCES, ErrorSite::kSearch, kPathFileAccessError},
      {EMFILE, ErrorSite::kSearch, kPathFileAccessError},
      {ENFILE, ErrorSite::kSearch, kPathFileAccessError},
      {ENOMEM, ErrorSite::kSearch, kPathFileAccessError},
      {EPERM, ErrorSite::kSearch, kPathFileAccessError},
      // A deletion refused for lack of access, or for anything else.
      {EACCES, ErrorSite::kDelete, kPathFileAccessError},
      {EPERM, ErrorSite::kDelete, kPathFileAccessError},
      // A write-protected disk is "Permission denied" for a deletion too.
      {EROFS, ErrorSite::kDelete, kPermissionDenied},
      {ENOENT, ErrorSite::kDelete, kFileNotFound},
      {EBUSY, ErrorSite::kDelete, kFileNotFound},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << "errno " << c.error << " at site " << static_cast<int>(c.site));
    EXPECT_EQ(FailureForError(c.error, c.site), c.failure);
  }
}

// This set doesn't follow the failure numbers above. EROFS, ETXTBSY and EAGAIN count as refusals
// although they map to kPermissionDenied, while EISDIR doesn't count although it maps to
// kPathFileAccessError as EACCES does.
TEST(IsAccessRefusal, NarrowsOnlyForRefusedAccess) {
  for (int error : {EACCES, EPERM, EROFS, ETXTBSY, EAGAIN}) EXPECT_TRUE(IsAccessRefusal(error));
  for (int error : {ENOENT, EMFILE, EIO, EISDIR}) EXPECT_FALSE(IsAccessRefusal(error));
}

}  // namespace
}  // namespace kelmar

namespace kelmar {
namespace {

std::ptrdiff_t OpenDescriptors() {
  // The iterator holds a descriptor on /proc/self/fd while it counts, so each result is one too
  // high. That cancels out when two counts are compared.
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                       std::filesystem::directory_iterator());
}

TEST_F(FileSystemTest, ListingAFolderLeavesNoDescriptorOpen) {
  WriteFile("plain", "x");
  PosixFileSystem file_system;
  const std::ptrdiff_t before = OpenDescriptors();
  // Each round takes both the successful path and the ENOTDIR one, since a descriptor could be
  // left behind on either.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(file_system.ListDirectory(dir_.path()).ok());
    EXPECT_EQ(file_system.ListDirectory(dir_ / "plain").error, ENOTDIR);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

// The first number in /proc/PID/syscall: the call the process is blocked in, or -1 when it is
// running.
long BlockedIn(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long call = -1;
  in >> call;
  // For a running process the file holds a word instead of a number. The failed extraction then
  // sets `call` to 0, which is itself a valid call number on some machines, so the stream's state
  // is tested rather than the value.
  return in ? call : -1;
}

// Waits, for at most a minute, until `done` holds; gives whether it did.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 60'000; ++i) {
    // `done` isn't called again once it has held. That matters for a condition with a side effect,
    // such as one that reaps a child with waitpid.
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Global because a signal handler can't capture anything. The pipe is made before the fork, so the
// child's handler writes to [1] and the parent reads from [0].
int signal_seen[2];

TEST_F(FileSystemTest, ACallInterruptedByASignalIsMadeAgain) {
  const std::string fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(pipe(signal_seen), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A handler without SA_RESTART: the blocked open comes back with EINTR.
    struct sigaction action {};
    // Only async-signal-safe calls may be made in a handler, and write is one of them.
    action.sa_handler = [](int) { (void)!write(signal_seen[1], "s", 1); };
    sigemptyset(&action.sa_mask);
    // Installed before the open, so once the parent sees the child blocked there, SIGUSR1 runs the
    // handler instead of ending the process by default.
    sigaction(SIGUSR1, &action, nullptr);
    PosixFileSystem file_system;
    const SystemResult<int> opened = file_system.Open(fifo, Access::kReadOnly);
    // Leaves at once, so the child runs neither the rest of the test program nor the fixture's
    // cleanup of the directory it shares with the parent.
    _exit(opened.ok() ? 0 : 1);
  }
  // Blocked in the open of the FIFO, which waits for a writer.
  ASSERT_TRUE(WaitFor([&] { return BlockedIn(pid) == SYS_openat; }));
  kill(pid, SIGUSR1);
  char seen = 0;
  // Blocks until the handler has written its byte. Without this step the next wait could still see
  // the first open, not yet interrupted, and take it for the repeated one.
  ASSERT_EQ(read(signal_seen[0], &seen, 1), 1) << "the handler ran";
  // Made again, the open waits once more; given up, the process ends.
  int status = 0;
  ASSERT_TRUE(WaitFor([&] {
    return BlockedIn(pid) == SYS_openat || waitpid(pid, &status, WNOHANG) == pid;
  }));
  // Opening the write end releases a child waiting in its open. With O_NONBLOCK the call fails at
  // once if no reader is left, where a plain open would hang the test.
  const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (writer != -1) close(writer);
  if (!WIFEXITED(status)) waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the interrupted open was given up";
  close(signal_seen[0]);
  close(signal_seen[1]);
}

}  // namespace
}  // namespace kelmar
