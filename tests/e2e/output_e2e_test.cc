// fixed.sit on a real disk, with real processes: whole or absent whatever ends the run, never
// through a planted link, and one whole repair when two runs share a folder.

#include <signal.h>
#include <stdlib.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <optional>
#include <random>
#include <thread>

#include "scenario.h"
#include "support/build_platform.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "support/unnamed_output.h"
#include "support/unprivileged_user.h"

namespace kelmar::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kEarlier[] = "the earlier fixed.sit, which must survive";

std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A sparse input of `size` bytes whose front is a pattern; it costs no disk.
void MakeBigInput(const std::string& path, std::uintmax_t size) {
  WriteBytes(path, PatternBytes(4000));
  fs::resize_file(path, size);
}

// Whether `name` is the hidden name that one of the runs `pids` gave its output.
bool IsOwnNameOfAny(const std::string& name, const std::vector<pid_t>& pids) {
  return std::any_of(pids.begin(), pids.end(), [&](pid_t pid) {
    return name.rfind(".kelmar-" + std::to_string(pid) + "-", 0) == 0;
  });
}

bool IsRepairOf(const std::string& output_path, const std::string& input_path) {
  const std::uintmax_t size = fs::file_size(input_path);
  if (fs::file_size(output_path) != size - 112) return false;
  return ReadBytes(output_path).substr(0, 3000) ==
         RepairedBytes(PatternBytes(4000)).substr(0, 3000);
}

// The names in `now` that are not in `before`.
std::vector<std::string> NewNames(const std::vector<std::string>& now,
                                  const std::vector<std::string>& before) {
  std::vector<std::string> added;
  std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                      std::back_inserter(added));
  return added;
}

// The run's own private name, as a run of process `pid` gives it first.
std::string PrivateName(pid_t pid) { return ".kelmar-" + std::to_string(pid) + "-1"; }

// Starts a repair of GOOD.SIT in `dir` that stops itself between the link of its output and
// the rename over fixed.sit.
pid_t StartPausedBeforeTheRename(const TempDir& dir) {
  setenv("KELMAR_PAUSE_AT", "link-rename", 1);
  const pid_t pid = StartWithoutTerminal({"good"}, dir.path());
  unsetenv("KELMAR_PAUSE_AT");
  return pid;
}

[[maybe_unused]] constexpr char kNoPausePoints[] = "needs a build with KELMAR_PAUSE_POINTS";

// Whatever the moment of the kill, fixed.sit is the earlier file or the whole repair, and the
// only entries kills may add are the private names of killed runs, each holding the whole
// repair, beside the earlier file; the next run that writes clears them, so one clean run at
// the end leaves the folder as it was, with the repair.
TEST(OutputE2e, KilledAtRandomPointsTheRunLeavesTheEarlierFileAndNoNewEntry) {
  TempDir dir;
  const std::string input = dir / "HUGE.SIT";
  MakeBigInput(input, 16'000'000);
  const std::string output = dir / "fixed.sit";

  // How long a whole repair takes, so that the kills spread over it; nothing is asserted of
  // the moments they fall on.
  WriteBytes(output, kEarlier);
  const Clock::time_point start = Clock::now();
  ASSERT_EQ(RunWithoutTerminal({"huge"}, dir.path(), {}).code, 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  ASSERT_TRUE(IsRepairOf(output, input));

  std::mt19937 random(20261224);
  std::uniform_int_distribution<long> when(0, whole.count());
  const std::vector<std::string> names = NamesIn(dir.path());
  std::vector<std::string> killed_runs_names;
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    WriteBytes(output, kEarlier);
    const pid_t pid = StartWithoutTerminal({"huge"}, dir.path());
    killed_runs_names.push_back(PrivateName(pid));
    std::this_thread::sleep_for(std::chrono::microseconds(when(random)));
    kill(pid, SIGKILL);
    const ExitStatus status = WaitForExit(pid);
    EXPECT_TRUE(status.signal == SIGKILL || status.code == 0) << status.signal << status.code;
    const bool earlier = ReadBytes(output) == kEarlier;
    EXPECT_TRUE(earlier || IsRepairOf(output, input)) << "neither the earlier file nor the repair";
    if (status.code == 0) {
      EXPECT_FALSE(earlier) << "a success keeps its repair";
    }
    const std::vector<std::string> added = NewNames(NamesIn(dir.path()), names);
    // A run that named its output cleared every dead run's name before.
    if (!earlier) {
      EXPECT_EQ(added, std::vector<std::string>{});
    }
    for (const std::string& name : added) {
      EXPECT_NE(std::find(killed_runs_names.begin(), killed_runs_names.end(), name),
                killed_runs_names.end())
          << name << " is no killed run's private name";
      // The portable build writes under that hidden name from the start, so a SIGKILL may
      // leave a part there; with an unnamed output the name is only ever the whole repair.
      if (kUnnamedOutput) {
        EXPECT_TRUE(IsRepairOf(dir / name, input)) << name << " holds a part";
      }
    }
  }
  ASSERT_EQ(RunWithoutTerminal({"huge"}, dir.path(), {}).code, 0);
  EXPECT_TRUE(IsRepairOf(output, input));
  EXPECT_EQ(NamesIn(dir.path()), names) << "no hidden name left after one clean run";
}

// Killed in the one window no call can close, between the link to its private name and the
// rename over fixed.sit, the run leaves fixed.sit as it was and the whole repair under that
// name, never a part.
TEST(OutputE2e, KilledBetweenTheLinkAndTheRenameTheRunLeavesTheWholeRepairHidden) {
#if !KELMAR_PAUSE_POINTS
  GTEST_SKIP() << kNoPausePoints;
#endif
  if (!kUnnamedOutput) {
    GTEST_SKIP() << "the portable build's output has its hidden name from the start";
  }
  TempDir dir;
  const std::string input = PatternBytes(300'000);
  WriteBytes(dir / "GOOD.SIT", input);
  WriteBytes(dir / "fixed.sit", kEarlier);
  const std::vector<std::string> names = NamesIn(dir.path());
  const pid_t pid = StartPausedBeforeTheRename(dir);
  ASSERT_TRUE(WaitForStop(pid)) << "the run ended without reaching the rename";
  kill(pid, SIGKILL);
  EXPECT_EQ(WaitForExit(pid).signal, SIGKILL);
  EXPECT_EQ(ReadBytes(dir / "fixed.sit"), kEarlier);
  EXPECT_EQ(NewNames(NamesIn(dir.path()), names), (std::vector<std::string>{PrivateName(pid)}));
  EXPECT_TRUE(ReadBytes(dir / PrivateName(pid)) == RepairedBytes(input));

  // The next run that writes clears the dead run's name, and only names of dead runs of the
  // same user: another user's, and one whose process still runs, stay.
  const std::string foreign = ".kelmar-" + std::to_string(pid) + "-2";
  WriteBytes(dir / foreign, "another user's");
  ASSERT_EQ(chown((dir / foreign).c_str(), kUnprivilegedId, kUnprivilegedId), 0);
  const std::string living = ".kelmar-" + std::to_string(getpid()) + "-1";
  WriteBytes(dir / living, "a run that still runs");
  ASSERT_EQ(RunWithoutTerminal({"good"}, dir.path(), {}).code, 0);
  EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == RepairedBytes(input));
  std::vector<std::string> left = {foreign, living};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(NewNames(NamesIn(dir.path()), names), left);
}

// Where no fixed.sit stands, the output is linked straight to that name: there is no step
// between a link and a rename to stop at, and no name of the run's own at any moment.
TEST(OutputE2e, WithNoEarlierFileTheOutputIsLinkedStraightToItsName) {
#if !KELMAR_PAUSE_POINTS
  GTEST_SKIP() << kNoPausePoints;
#endif
  TempDir dir;
  const std::string input = PatternBytes(300'000);
  WriteBytes(dir / "GOOD.SIT", input);
  const pid_t pid = StartPausedBeforeTheRename(dir);
  if (WaitForStop(pid)) {
    ADD_FAILURE() << "the output took a private name first";
    kill(pid, SIGKILL);
    WaitForExit(pid);
  }
  EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == RepairedBytes(input));
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"GOOD.SIT", "fixed.sit"}));
}

TEST(OutputE2e, EndingSignalsMidCopyLeaveTheEarlierFile) {
  for (int signal_number : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal_number);
    TempDir dir;
    MakeBigInput(dir / "HUGE.SIT", 2'000'000'000);
    WriteBytes(dir / "fixed.sit", kEarlier);
    const pid_t pid = StartWithoutTerminal({"huge"}, dir.path());
    // Well into the copy.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    while (OutputBeingWrittenSize(dir.path()).value_or(0) < 1'000'000 && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(OutputBeingWrittenSize(dir.path()).value_or(0), 1'000'000u);
    EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == kEarlier) << "untouched while it is written";
    kill(pid, signal_number);
    EXPECT_EQ(WaitForExit(pid).signal, signal_number);
    EXPECT_EQ(ReadBytes(dir / "fixed.sit"), kEarlier);
    std::vector<std::string> names = NamesIn(dir.path());
    if (!kUnnamedOutput && signal_number == SIGKILL) {
      // The portable build: SIGKILL leaves the part under the run's own hidden name.
      ASSERT_EQ(names.size(), 3u);
      EXPECT_TRUE(IsOwnNameOfAny(names[0], {pid})) << names[0];
      EXPECT_GE(fs::file_size(dir / names[0]), 1'000'000u);
      names.erase(names.begin());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"HUGE.SIT", "fixed.sit"}));
  }
}

TEST(OutputE2e, AnInputCutShortByAnotherProgramMidCopyIsAFailure) {
  TempDir dir;
  const std::string input = dir / "HUGE.SIT";
  MakeBigInput(input, 2'000'000'000);
  WriteBytes(dir / "fixed.sit", kEarlier);
  const pid_t pid = StartWithoutTerminal({"huge"}, dir.path());
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
  while (OutputBeingWrittenSize(dir.path()).value_or(0) < 1'000'000 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Another program rewrites it, shorter than what has been copied.
  ASSERT_EQ(truncate(input.c_str(), 500'000), 0);
  const ExitStatus status = WaitForExit(pid);
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 1) << "the failure screen, not a repair padded with zeros";
  EXPECT_EQ(ReadBytes(dir / "fixed.sit"), kEarlier);
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"HUGE.SIT", "fixed.sit"}));
}

TEST(OutputE2e, AFixedSitLinkToAFileOutsideIsReplacedNotFollowed) {
  TempDir outside;
  const std::string victim = outside / "thesis.tex";
  WriteBytes(victim, "a file the link's planter wants overwritten");
  // A shared folder, sticky as /tmp is, with the link planted in it.
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
  const std::string input = PatternBytes(9000);
  WriteBytes(dir / "GOOD.SIT", input);
  fs::create_symlink(victim, dir / "fixed.sit");
  PtySession session(InDirectory(dir.path(), {"good"}));
  ExpectEnded(session, 0);
  EXPECT_EQ(ReadBytes(victim), "a file the link's planter wants overwritten");
  EXPECT_FALSE(fs::is_symlink(dir / "fixed.sit"));
  EXPECT_TRUE(fs::is_regular_file(dir / "fixed.sit"));
  EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == RepairedBytes(input));
}

// The run's folder renamed while it runs, and a new one made under the old path: the output
// goes to the folder the run started in, and the new one receives nothing.
TEST(OutputE2e, AFolderMovedDuringTheRunStillReceivesTheOutput) {
#if !KELMAR_PAUSE_POINTS
  GTEST_SKIP() << kNoPausePoints;
#endif
  TempDir dir;
  const std::string work = dir / "WORK";
  fs::create_directory(work);
  const std::string input = PatternBytes(300'000);
  WriteBytes(work + "/GOOD.SIT", input);
  setenv("KELMAR_PAUSE_AT", "naming", 1);
  const pid_t pid = StartWithoutTerminal({"good"}, work);
  unsetenv("KELMAR_PAUSE_AT");
  ASSERT_TRUE(WaitForStop(pid)) << "the run ended before it named its output";
  fs::rename(work, dir / "MOVED");
  fs::create_directory(work);
  kill(pid, SIGCONT);
  EXPECT_EQ(WaitForExit(pid).code, 0);
  EXPECT_TRUE(ReadBytes(dir / "MOVED/fixed.sit") == RepairedBytes(input));
  EXPECT_TRUE(fs::is_empty(work)) << "the folder made under the old path";
}

// Below a home of mode 0711, which its user may pass through but not list, the listing names
// the folder by the DOS form of its own name, and the typed answer is repaired.
TEST(OutputE2e, AnInteractiveRunBelowAFolderThatCannotBeListedWorks) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string home = dir / "HOME";
  fs::create_directory(home);
  ASSERT_EQ(chmod(home.c_str(), 0711), 0);
  const std::string work = home + "/Font Folder";
  fs::create_directory(work);
  ASSERT_EQ(chown(work.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
  const std::string input = PatternBytes(9000);
  WriteBytes(work + "/FONTS.SIT", input);
  PtyOptions options = InDirectory(work);
  options.in_child = [] {
    if (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 ||
        setuid(kUnprivilegedId) != 0) {
      _exit(125);
    }
  };
  PtySession session(options);
  ASSERT_TRUE(session.WaitUntil([&] { return RowWith(session, kPrompt) != 0; }))
      << session.Dump();
  EXPECT_NE(RowWith(session, "\\HOME\\FONTFO~1"), 0) << session.Dump();
  session.Send("fonts\r");
  ExpectEnded(session, 0);
  ExpectTitleScreen(session);
  EXPECT_TRUE(ReadBytes(work + "/fixed.sit") == RepairedBytes(input));
}

// Where the unnamed output could be linked neither by descriptor (no privilege) nor through
// /proc (its descriptors not there), the run knows it before the copy and writes under a hidden name from
// the start: the repair is kept, not thrown away at the end.
TEST(OutputE2e, WithNoWayToLinkTheUnnamedFileTheRepairIsStillMade) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hide /proc and run as another user";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const std::string input = PatternBytes(9000);
  WriteBytes(dir / "GOOD.SIT", input);
  WriteBytes(dir / "fixed.sit", kEarlier);
  const std::string program = ProgramPath();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Its own mounts, with an empty folder over its descriptors in /proc (the rest of /proc
    // stays, for the sanitizers), then no privilege at all.
    const std::string descriptors = "/proc/" + std::to_string(getpid()) + "/fd";
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", descriptors.c_str(), "tmpfs", 0, nullptr) != 0) {
      _exit(124);
    }
    if (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 ||
        setuid(kUnprivilegedId) != 0 || chdir(dir.path().c_str()) != 0) {
      _exit(125);
    }
    setsid();
    execl(program.c_str(), program.c_str(), "good", static_cast<char*>(nullptr));
    _exit(127);
  }
  const ExitStatus status = WaitForExit(pid);
  if (status.code == 124) GTEST_SKIP() << "cannot hide /proc here";
  EXPECT_EQ(status.code, 0);
  EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == RepairedBytes(input));
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"GOOD.SIT", "fixed.sit"}));
}

// In a sticky shared folder another user's fixed.sit, a link or a file, may not be replaced by
// this user: the run fails, what stands there and a link's target are untouched, and no name
// of the run is left there.
TEST(OutputE2e, AnotherUsersFixedSitInAStickyFolderIsNeitherFollowedNorLeftWithLitter) {
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "a link" : "a file");
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
    const std::string victim = dir / "mine.tex";
    WriteBytes(victim, "the user's own file");
    ASSERT_EQ(chown(victim.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    ASSERT_EQ(chmod(victim.c_str(), 0644), 0);
    WriteBytes(dir / "GOOD.SIT", PatternBytes(5000));
    // Planted by root, the other user here.
    if (link) {
      fs::create_symlink(victim, dir / "fixed.sit");
    } else {
      WriteBytes(dir / "fixed.sit", kEarlier);
    }
    const std::vector<std::string> names = NamesIn(dir.path());
    const std::optional<int> code = RunAsUnprivilegedUser(
        [&] { return WaitForExit(StartWithoutTerminal({"good"}, dir.path())).code; });
    if (!code) GTEST_SKIP() << "needs root to run as another user";
    EXPECT_EQ(*code, 1) << "the failure screen: the name cannot be taken";
    EXPECT_EQ(ReadBytes(victim), "the user's own file");
    EXPECT_EQ(fs::is_symlink(dir / "fixed.sit"), link);
    if (!link) {
      EXPECT_EQ(ReadBytes(dir / "fixed.sit"), kEarlier);
    }
    EXPECT_EQ(NamesIn(dir.path()), names);
  }
}

// In a folder the user may not add to, a fixed.sit that is a second name of the user's own
// private file (planted where links to others' files are not protected) is refused, never
// written: the failure screen, and both names hold what they held.
TEST(OutputE2e, AFixedSitWithASecondNameIsNotWrittenInPlace) {
  TempDir outside;
  TempDir dir;
  for (const std::string& folder : {outside.path(), dir.path()}) {
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  }
  const std::string secret = outside / "secret";
  WriteBytes(secret, "the user's private notes");
  ASSERT_EQ(chown(secret.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  ASSERT_EQ(link(secret.c_str(), (dir / "fixed.sit").c_str()), 0);
  WriteBytes(dir / "GOOD.SIT", PatternBytes(7000));
  const std::optional<int> code = RunAsUnprivilegedUser(
      [&] { return WaitForExit(StartWithoutTerminal({"good"}, dir.path())).code; });
  if (!code) GTEST_SKIP() << "needs root to run as another user";
  EXPECT_EQ(*code, 1) << "the failure screen";
  EXPECT_EQ(ReadBytes(secret), "the user's private notes");
  EXPECT_EQ(fs::hard_link_count(secret), 2u);
}

// A full disk in a folder the user may not add to: the earlier fixed.sit, written in place,
// cannot be deleted when the copy fails, so it is emptied, and no part of the repair stays.
TEST(OutputE2e, APartWrittenInPlaceOnAFullDiskIsEmptiedWhereItCannotBeDeleted) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string mount_point = dir / "FULL";
  fs::create_directory(mount_point);
  SmallDisk disk(mount_point, "64k");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  ASSERT_EQ(chmod(mount_point.c_str(), 0755), 0);
  const std::string input = PatternBytes(300'000);
  WriteBytes(dir / "BIG.SIT", input);
  const std::string output = mount_point + "/fixed.sit";
  WriteBytes(output, kEarlier);
  ASSERT_EQ(chown(output.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
  const std::optional<int> code = RunAsUnprivilegedUser(
      [&] { return WaitForExit(StartWithoutTerminal({"..\\big"}, mount_point)).code; });
  if (!code) GTEST_SKIP() << "needs root to run as another user";
  EXPECT_EQ(*code, 1) << "the failure screen";
  EXPECT_EQ(NamesIn(mount_point), (std::vector<std::string>{"fixed.sit"}));
  EXPECT_EQ(fs::file_size(output), 0u) << "no part of the repair under the name";
}

// A folder the user may not add to: an earlier fixed.sit that the user may write is written in
// place, and a link there is refused rather than followed.
TEST(OutputE2e, AFolderThatTakesNoNewFileIsWrittenInPlaceNeverThroughALink) {
  TempDir outside;
  const std::string victim = outside / "victim";
  TempDir dir;
  for (const std::string& folder : {outside.path(), dir.path()}) {
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  }
  const std::string input = PatternBytes(7000);
  WriteBytes(dir / "GOOD.SIT", input);
  const auto run = [&] {
    return RunAsUnprivilegedUser(
        [&] { return WaitForExit(StartWithoutTerminal({"good"}, dir.path())).code; });
  };

  WriteBytes(dir / "fixed.sit", std::string(20000, 'o'));
  ASSERT_EQ(chmod((dir / "fixed.sit").c_str(), 0666), 0);
  const std::optional<int> in_place = run();
  if (!in_place) GTEST_SKIP() << "needs root to run as another user";
  EXPECT_EQ(*in_place, 0);
  EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == RepairedBytes(input));

  fs::remove(dir / "fixed.sit");
  WriteBytes(victim, "a file the link's planter wants overwritten");
  ASSERT_EQ(chmod(victim.c_str(), 0666), 0);
  fs::create_symlink(victim, dir / "fixed.sit");
  EXPECT_EQ(run(), 1) << "the failure screen";
  EXPECT_EQ(ReadBytes(victim), "a file the link's planter wants overwritten");
  EXPECT_TRUE(fs::is_symlink(dir / "fixed.sit"));
}

TEST(OutputE2e, TwoRepairsAtOnceLeaveOneOfThemWhole) {
  TempDir dir;
  const std::string big = PatternBytes(600'000);
  std::string fonts = PatternBytes(300'000);
  for (char& byte : fonts) byte = static_cast<char>(~byte);
  WriteBytes(dir / "BIG.SIT", big);
  WriteBytes(dir / "FONTS.SIT", fonts);
  const std::string big_repair = RepairedBytes(big);
  const std::string fonts_repair = RepairedBytes(fonts);
  int big_last = 0;
  int fonts_last = 0;
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    const pid_t first = StartWithoutTerminal({"BIG"}, dir.path());
    const pid_t second = StartWithoutTerminal({"FONTS"}, dir.path());
    EXPECT_EQ(WaitForExit(first).code, 0);
    EXPECT_EQ(WaitForExit(second).code, 0);
    const std::string output = ReadBytes(dir / "fixed.sit");
    const bool whole_big = output == big_repair;
    const bool whole_fonts = output == fonts_repair;
    EXPECT_TRUE(whole_big || whole_fonts) << "fixed.sit is " << output.size() << " other bytes";
    big_last += whole_big ? 1 : 0;
    fonts_last += whole_fonts ? 1 : 0;
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"BIG.SIT", "FONTS.SIT", "fixed.sit"}));
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(big_last + fonts_last, 60);
}

}  // namespace
}  // namespace kelmar::testing
