/*
 * Runs the program as a separate process in fresh temporary directories and checks what it leaves
 * on disk, on the terminal and in its exit status. A test first writes its input archive, then
 * starts a session on a pseudo-terminal, or without a terminal where the standard streams are
 * closed. It waits for the end and only then compares files, since `fixed.sit` gets its name when
 * the copy is complete. Failure cases also check that no output remains, and signal cases that the
 * terminal settings and cursor come back.
 */
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "scenario.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "support/unnamed_output.h"

namespace kelmar::testing {
namespace {

TEST(RepairE2e, CommandLineRepairEndsOnTheTitleScreen) {
  TempDir dir;
  const std::string input = PatternBytes(10000);
  // The base name is found whatever the case of the Linux name.
  WriteBytes(dir / "Fonts.SIT", input);
  PtySession session(InDirectory(dir.path(), {"fonts.sit"}));
  ExpectEnded(session, 0);
  ExpectTitleScreen(session);
  // Compared inside EXPECT_TRUE rather than with EXPECT_EQ, so that a mismatch does not print
  // thousands of binary bytes.
  EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == RepairedBytes(input));
  EXPECT_TRUE(ReadBytes(dir / "Fonts.SIT") == input);
}

TEST(RepairE2e, ClosedStandardStreamsWithNoTerminalLeaveTheRepairIntact) {
  // A newly opened file takes the lowest free descriptor. With 1 closed at the start, an archive
  // could become descriptor 1 and receive whatever is written to standard output.
  const std::vector<int> kClosed[] = {{0, 1}, {1}, {0, 1, 2}};
  for (const std::vector<int>& closed : kClosed) {
    SCOPED_TRACE(::testing::PrintToString(closed));
    TempDir dir;
    const std::string input = PatternBytes(5000);
    WriteBytes(dir / "FONTS.SIT", input);
    ExitStatus status = RunWithoutTerminal({"FONTS"}, dir.path(), closed);
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 0);
    // No screen byte may land in the archive.
    EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == RepairedBytes(input));
    EXPECT_TRUE(ReadBytes(dir / "FONTS.SIT") == input);
  }
}

TEST(RepairE2e, ANewOutputGetsTheModeOfANewFile) {
  struct Case {
    mode_t umask;
    mode_t mode;
  };
  // The expected mode is 0666 with the umask's bits removed: 022 leaves 0644, 077 leaves 0600 and
  // 0 leaves 0666.
  for (const Case& c : {Case{022, 0644}, Case{077, 0600}, Case{0, 0666}}) {
    SCOPED_TRACE(c.umask);
    TempDir dir;
    WriteBytes(dir / "FONTS.SIT", PatternBytes(3000));
    // The program inherits the umask; the test's own is put back at once.
    const mode_t before = umask(c.umask);
    PtySession session(InDirectory(dir.path(), {"FONTS"}));
    umask(before);
    ExpectEnded(session, 0);
    struct stat made {};
    ASSERT_EQ(stat((dir / "fixed.sit").c_str(), &made), 0);
    // The mask drops the file type bits but keeps setuid, setgid and sticky, so a stray one of
    // those fails the test too.
    EXPECT_EQ(made.st_mode & 07777, c.mode);
  }
}

TEST(RepairE2e, ClosedStandardStreamsAreOpenedOnDevNull) {
  // Written to a closed output, --version would fail.
  for (const std::vector<int>& closed : {std::vector<int>{1}, std::vector<int>{0, 1, 2}}) {
    SCOPED_TRACE(::testing::PrintToString(closed));
    TempDir dir;
    ExitStatus status = RunWithoutTerminal({"--version"}, dir.path(), closed);
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 0);
  }
  // With output or errors closed, the run goes on with /dev/null in their place; the answer's
  // echo is on the terminal either way.
  for (int fd : {1, 2}) {
    SCOPED_TRACE(fd);
    FiveArchives run([fd](PtyOptions& options) { options.closed = {fd}; });
    PtySession& session = run.session;
    // The run has the terminal in raw mode, and its echo shows the answer.
    ASSERT_TRUE(session.WaitUntil([&] { return (session.Settings().c_lflag & ICANON) == 0; }));
    session.Send("sans");
    ASSERT_TRUE(session.WaitUntil([&] { return RowWith(session, "sans") != 0; })) << session.Dump();
    // The link must be read before Enter is sent: once the run ends, its descriptors are gone from
    // /proc.
    const std::string link = "/proc/" + std::to_string(session.pid()) + "/fd/" + std::to_string(fd);
    std::error_code error;
    // With the `error` argument a missing link gives an empty path and a failed expectation, not
    // an exception.
    EXPECT_EQ(std::filesystem::read_symlink(link, error), "/dev/null") << error.message();
    session.Send("\r");
    ExpectEnded(session, 0);
    EXPECT_TRUE(ReadBytes(run.dir / "fixed.sit") == RepairedBytes(PatternBytes(2500)));
  }
  // With input closed, the answer comes from /dev/null: it ends at once, as an empty file does.
  FiveArchives run([](PtyOptions& options) { options.closed = {0}; });
  // No key is sent before this wait, so the run has to end by itself.
  ExpectEnded(run.session, 1);
  ExpectFailureScreen(run.session);
  EXPECT_FALSE(std::filesystem::exists(run.dir / "fixed.sit"));
}

TEST(RepairE2e, LongLinuxNameIsReachedByItsAlias) {
  TempDir dir;
  const std::string input = PatternBytes(3000);
  WriteBytes(dir / "TimesNewRomanBold.sit", input);
  // The alias is the first six letters of the long name, in any case, followed by `~1`: "TimesN"
  // gives "timesn~1".
  PtySession session(InDirectory(dir.path(), {"timesn~1"}));
  ExpectEnded(session, 0);
  EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == RepairedBytes(input));
}

TEST(RepairE2e, MisspelledNameEndsOnTheFailureScreenAndCreatesNothing) {
  TempDir dir;
  WriteBytes(dir / "FONTS.SIT", PatternBytes(1000));
  PtySession session(InDirectory(dir.path(), {"FONTZ"}));
  ExpectEnded(session, 1);
  ExpectFailureScreen(session);
  EXPECT_FALSE(std::filesystem::exists(dir / "fixed.sit"));
  // The mistyped name must not come into being either, as it would if the input were opened in a
  // creating mode.
  EXPECT_FALSE(std::filesystem::exists(dir / "FONTZ.sit"));
}

TEST(RepairE2e, ShortInputLeavesNoOutputBehind) {
  TempDir dir;
  WriteBytes(dir / "SMALL.SIT", PatternBytes(100));
  PtySession session(InDirectory(dir.path(), {"small"}));
  ExpectEnded(session, 1);
  ExpectFailureScreen(session);
  EXPECT_FALSE(std::filesystem::exists(dir / "fixed.sit"));
  EXPECT_TRUE(ReadBytes(dir / "SMALL.SIT") == PatternBytes(100));
}

TEST(RepairE2e, FullDiskEndsOnTheFailureScreenWithNoOutputLeft) {
  TempDir dir;
  const std::string mount_point = dir / "FULL";
  std::filesystem::create_directory(mount_point);
  // 64k is 65536 bytes, so the 300000-byte archive cannot fit. Declared after `dir`, the disk is
  // destroyed before the directory that holds its mount point.
  SmallDisk disk(mount_point, "64k");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const std::string input = PatternBytes(300 * 1000);
  WriteBytes(dir / "BIG.SIT", input);
  // The run works on the small disk, so its output goes there, while the input is read from the
  // parent directory.
  PtySession session(InDirectory(mount_point, {"..\\big"}));
  ExpectEnded(session, 1);
  ExpectFailureScreen(session);
  // An empty directory rules out leftovers under any name, not just `fixed.sit`.
  EXPECT_TRUE(std::filesystem::is_empty(mount_point));
  EXPECT_TRUE(ReadBytes(dir / "BIG.SIT") == input);
}

TEST(RepairE2e, ReadOnlyDirectoryEndsOnTheFailureScreen) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a read-only bind mount";
  TempDir dir;
  const std::string locked = dir / "LOCKED";
  std::filesystem::create_directory(locked);
  // Written before the mount below, after which nothing can be created here.
  WriteBytes(locked + "/FONTS.SIT", PatternBytes(1000));
  // A read-only view of the directory: even root cannot create in it.
  if (system(("mount --bind " + locked + " " + locked + " && mount -o remount,bind,ro " + locked +
              " " + locked)
                 .c_str()) != 0) {
    GTEST_SKIP() << "cannot make a read-only bind mount";
  }
  {
    // The inner block destroys the session before the unmount, because a process still working in
    // the directory would keep the mount busy.
    PtySession session(InDirectory(locked, {"fonts"}));
    ExpectEnded(session, 1);
    ExpectFailureScreen(session);
  }
  EXPECT_EQ(system(("umount " + locked).c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(locked + "/fixed.sit"));
}

TEST(RepairE2e, TerminationDuringTheRepairLeavesNoOutputAndTheTerminalBack) {
  TempDir dir;
  // Big enough that the copy is still going when the signal comes; sparse,
  // so it costs no disk.
  const std::string input = dir / "HUGE.SIT";
  WriteBytes(input, PatternBytes(1000));
  // Growing the file adds a hole that reads as zeros, so only the first 1000 bytes are real data.
  std::filesystem::resize_file(input, 2'000'000'000);
  PtySession session(InDirectory(dir.path(), {"huge"}));
  ASSERT_TRUE(
      session.WaitUntil([&] { return OutputBeingWrittenSize(dir.path()).value_or(0) > 1'000'000; }));
  EXPECT_FALSE(std::filesystem::exists(dir / "fixed.sit")) << "no name until it is complete";
  session.Kill(SIGTERM);
  ExitStatus status = session.WaitExit();
  EXPECT_EQ(status.signal, SIGTERM);
  EXPECT_FALSE(std::filesystem::exists(dir / "fixed.sit"));
  // Counts the directory's entries: the one left is HUGE.SIT, so a partial output under any other
  // name would make it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_TRUE(SameSettings(session.Settings(), session.settings_before()));
  EXPECT_TRUE(session.screen().cursor_visible());
}

TEST(RepairE2e, SignalsAtThePromptGiveTheTerminalBack) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(signal_number);
    TempDir dir;
    // An output from an earlier run, which an interrupted prompt must leave untouched.
    WriteBytes(dir / "fixed.sit", "earlier");
    PtySession session(InDirectory(dir.path(), {}));
    // The signal must not be sent before the prompt shows, or it could arrive during start-up and
    // test something else.
    ASSERT_TRUE(session.WaitUntil([&] { return RowWith(session, ".SIT to Convert: ") != 0; }))
        << session.Dump();
    session.Kill(signal_number);
    ExitStatus status = session.WaitExit();
    // The run must die of the signal itself, not exit with a code, so that its parent can see what
    // ended it.
    EXPECT_EQ(status.signal, signal_number);
    EXPECT_TRUE(SameSettings(session.Settings(), session.settings_before()));
    EXPECT_EQ(ReadBytes(dir / "fixed.sit"), "earlier");
  }
}

}  // namespace
}  // namespace kelmar::testing
