// The run's output has no name until the repair is complete, then takes the name fixed.sit in
// one step: an earlier fixed.sit survives every failure and every signal, a link planted under
// the name is replaced rather than followed, and nothing of a failed output stays behind.

#include "app/run_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/repair_archive.h"
#include "app/runtime.h"
#include "app/signals.h"
#include "app/termination.h"
#include "support/fake_file_system.h"
#include "support/fake_terminal.h"
#include "support/screen_assertions.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace kelmar {
namespace {

using testing::Call;
using testing::FakeFileSystem;
using testing::FakeTerminal;
using testing::PatternBytes;
using testing::RepairedBytes;

constexpr char kEarlierOutput[] = "an earlier run's output";
constexpr char kVictim[] = "a file of someone else's";

const std::string& Input() {
  // Of the 4500 bytes, 255 are the front and 4245 the body, which is copied as chunks of 2000,
  // 2000 and 245. The copy can therefore be disturbed between chunks.
  static const std::string input = PatternBytes(4500);
  return input;
}

// What is kept of a run after its terminal and runtime are gone: the exit code, a dump of the
// screen for messages, and whether the failure screen was showing.
struct Ending {
  int exit_code = 0;
  std::string screen;
  bool failure_screen = false;
};

// Runs the whole program with `tail` as its command line on the given fake disk. The caller keeps
// the disk and inspects it afterwards; terminal and runtime end with this function, so the screen
// is copied out first.
Ending RunProgram(FakeFileSystem& file_system, const std::string& tail = "FONTS") {
  FakeTerminal terminal(ConsoleStart{.rows = 25, .cursor_row = 1, .cursor_column = 1});
  Runtime runtime(terminal, file_system);
  Ending run;
  run.exit_code = runtime.Run(tail);
  run.screen = testing::DumpScreen(runtime.console());
  // rfind with position 0 matches only at the start of the row, so the text appearing further
  // along would not count as the failure screen.
  run.failure_screen = runtime.console().RowText(10).rfind("Something isn't right. ", 0) == 0;
  return run;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The fallbacks of the output, through the fake file system: each ends in a complete repair
// under fixed.sit with no other name left, or in failure with the earlier file as it was.
TEST(RunOutputTest, EachWayOfMakingTheOutputEndsWholeOrAbsent) {
  struct Case {
    const char* what;
    std::function<void(FakeFileSystem&)> plan;
    bool earlier;
    int exit_code;
    bool complete;               // fixed.sit holds the repair
    std::vector<Call> used;      // calls that must have been made
    std::vector<Call> not_used;  // and calls that must not
  };
  const auto no_unnamed = [](int error) {
    return [error](FakeFileSystem& fs) { fs.FailCall(Call::kCreateUnnamed, 1, error); };
  };
  const Case kCases[] = {
      {"an unnamed file",
       {},
       true,
       kExitSuccess,
       true,
       {Call::kCreateUnnamed, Call::kLinkOpenFile, Call::kRename},
       {Call::kCreateOpen}},
      {"an unnamed file that could never be linked: a hidden name from the start",
       [](FakeFileSystem& fs) { fs.set_unnamed_linkable(false); },
       true,
       kExitSuccess,
       true,
       {Call::kCreateUnnamed, Call::kCreateOpen, Call::kRename},
       {Call::kLinkOpenFile}},
      {"no O_TMPFILE: a hidden name",
       no_unnamed(EOPNOTSUPP),
       true,
       kExitSuccess,
       true,
       {Call::kCreateOpen, Call::kRename},
       {Call::kLinkOpenFile}},
      {"EISDIR: a hidden name",
       no_unnamed(EISDIR),
       false,
       kExitSuccess,
       true,
       {Call::kCreateOpen, Call::kRename},
       {Call::kLinkOpenFile}},
      {"EINVAL: a hidden name",
       no_unnamed(EINVAL),
       true,
       kExitSuccess,
       true,
       {Call::kCreateOpen, Call::kRename},
       {}},
      {"a hidden name taken: the next one",
       [](FakeFileSystem& fs) {
         fs.set_unnamed_files(false);
         fs.FailCall(Call::kCreateOpen, 1, EEXIST, 2);
       },
       true,
       kExitSuccess,
       true,
       {Call::kCreateOpen},
       {}},
      {"a private name taken: the next one",
       [](FakeFileSystem& fs) { fs.FailCall(Call::kLinkOpenFile, 1, EEXIST); },
       true,
       kExitSuccess,
       true,
       {Call::kLinkOpenFile},
       {}},
      {"the hidden name cannot be made",
       [](FakeFileSystem& fs) {
         fs.set_unnamed_files(false);
         fs.FailCall(Call::kCreateOpen, 1, ENOSPC);
       },
       true,
       kExitFailure,
       false,
       {},
       {Call::kRename}},
      {"the hidden name cannot take the name",
       [](FakeFileSystem& fs) {
         fs.set_unnamed_files(false);
         fs.FailCall(Call::kRename, 1, EACCES);
       },
       true,
       kExitFailure,
       false,
       {Call::kUnlink},
       {}},
      {"the private name cannot take the name",
       [](FakeFileSystem& fs) { fs.FailCall(Call::kRename, 1, EIO); },
       true,
       kExitFailure,
       false,
       {Call::kUnlink},
       {}},
      {"the output cannot be linked",
       [](FakeFileSystem& fs) { fs.FailCall(Call::kLinkOpenFile, 1, EDQUOT); },
       true,
       kExitFailure,
       false,
       {},
       {Call::kRename}},
      {"no earlier file: linked straight to its name",
       {},
       false,
       kExitSuccess,
       true,
       {Call::kFlushData, Call::kLinkOpenFile},
       {Call::kRename}},
      {"no earlier file, and it cannot be linked",
       [](FakeFileSystem& fs) { fs.FailCall(Call::kLinkOpenFile, 1, EDQUOT); },
       false,
       kExitFailure,
       false,
       {},
       {Call::kRename}},
      {"a file that appeared under the name meanwhile is replaced",
       [](FakeFileSystem& fs) {
         fs.AfterCall(Call::kFlushData, 1, [&fs] { fs.AddFile("/fixed.sit", "appeared"); });
       },
       false,
       kExitSuccess,
       true,
       {Call::kRename},
       {}},
      {"the data cannot be written through",
       [](FakeFileSystem& fs) { fs.FailCall(Call::kFlushData, 1, EIO); },
       true,
       kExitFailure,
       false,
       {},
       {Call::kLinkOpenFile, Call::kRename}},
      {"the data under a hidden name cannot be written through",
       [](FakeFileSystem& fs) {
         fs.set_unnamed_files(false);
         fs.FailCall(Call::kFlushData, 1, ENOSPC);
       },
       false,
       kExitFailure,
       false,
       {Call::kUnlink},
       {Call::kRename}},
      {"a file system with nothing to write through",
       [](FakeFileSystem& fs) { fs.FailCall(Call::kFlushData, 1, EINVAL); },
       true,
       kExitSuccess,
       true,
       {Call::kRename},
       {}},
      {"a short input with a hidden name",
       [](FakeFileSystem& fs) {
         fs.set_unnamed_files(false);
         fs.AddFile("/FONTS.sit", PatternBytes(200));
       },
       true,
       kExitFailure,
       false,
       {Call::kCreateOpen, Call::kUnlink},
       {Call::kRename}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem file_system;
    file_system.AddFile("/FONTS.sit", Input());
    if (c.earlier) file_system.AddFile("/fixed.sit", kEarlierOutput);
    if (c.plan) c.plan(file_system);
    const std::string input = *file_system.Contents("/FONTS.sit");
    const Ending run = RunProgram(file_system);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.screen;
    if (c.complete) {
      EXPECT_TRUE(file_system.Contents("/fixed.sit") == RepairedBytes(input));
    } else if (c.earlier) {
      EXPECT_EQ(file_system.Contents("/fixed.sit"), kEarlierOutput);
    } else {
      EXPECT_FALSE(file_system.Exists("/fixed.sit"));
    }
    std::vector<std::string> expected = {"FONTS.sit"};
    if (c.complete || c.earlier) expected.push_back("fixed.sit");
    EXPECT_EQ(Sorted(file_system.NamesIn("/")), Sorted(expected)) << "nothing else is left";
    EXPECT_EQ(file_system.Contents("/FONTS.sit"), input);
    EXPECT_EQ(file_system.open_descriptors(), 0);
    // No name is given to data that is not yet written through.
    bool flushed = false;
    for (const testing::CallRecord& record : file_system.calls()) {
      flushed = flushed || record.call == Call::kFlushData;
      const bool names = record.call == Call::kLinkOpenFile || record.call == Call::kRename;
      if (names && record.error == 0) {
        EXPECT_TRUE(flushed) << CallName(record.call);
      }
    }
    for (Call call : c.used) EXPECT_GT(file_system.CallCount(call), 0) << CallName(call);
    for (Call call : c.not_used) EXPECT_EQ(file_system.CallCount(call), 0) << CallName(call);
  }
}

// A run that writes removes the hidden names that runs killed before it left: the user's own
// regular files whose process is gone, and nothing else.
TEST(RunOutputTest, TheHiddenNamesOfDeadRunsAreRemovedByARunThatWrites) {
  const std::string own = ".kelmar-" + std::to_string(getpid()) + "-7";
  struct Case {
    const char* what;
    std::string tail;
    bool cleared;  // the names of dead runs are gone
  };
  const std::vector<std::string> kept = {".kelmar-12-",     ".kelmar-12",   ".kelmar-12-1a",
                                         ".kelmar-x-1",     ".kelmar--1",   ".kelmar-0-1",
                                         "kelmar-999999-1", ".kelmar-2002-1", ".kelmar-2003-1",
                                         ".kelmar-2004-1", ".kelmar-2005-3", own};
  const Case kCases[] = {
      {"a repair", "FONTS", true},
      {"a run that ends before it writes", "NOSUCH", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem file_system;
    file_system.AddFile("/FONTS.sit", Input());
    file_system.AddFile("/fixed.sit", kEarlierOutput);
    std::vector<std::string> planted = {".kelmar-2001-1", ".kelmar-2001-2", ".kelmar-77-10"};
    planted.insert(planted.end(), kept.begin(), kept.end());
    for (const std::string& name : planted) file_system.AddFile("/" + name, "litter");
    file_system.AddRunningProcess(2002);           // still running
    file_system.SetForeign("/.kelmar-2003-1");     // another user's
    file_system.AddDirectory("/.kelmar-2004-1");  // not a file
    file_system.AddLink("/.kelmar-2005-3", "/fixed.sit");
    const Ending run = RunProgram(file_system, c.tail);
    std::vector<std::string> expected = c.cleared ? kept : planted;
    expected.insert(expected.end(), {"FONTS.sit", "fixed.sit"});
    EXPECT_EQ(Sorted(file_system.NamesIn("/")), Sorted(expected)) << run.screen;
  }
}

// The working folder is held from the start: renamed during the run, with a new folder made
// under its old path, it still receives the output, and the new one nothing.
TEST(RunOutputTest, TheOutputGoesToTheFolderTheRunStartedIn) {
  struct Case {
    const char* what;
    Call after;  // the folder is moved right after the first call of this kind
    int exit_code;
  };
  const Case kCases[] = {
      {"moved during the copy", Call::kWriteAt, kExitSuccess},
      // Before the output was looked for: the folder found under the path is the new one.
      {"moved before the output was looked for", Call::kIdentity, kExitFailure},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem file_system;
    file_system.AddDirectory("/work");
    file_system.SetWorkingDirectory("/work");
    file_system.AddFile("/work/FONTS.sit", Input());
    file_system.AfterCall(c.after, 1, [&] {
      file_system.MoveEntry("/work", "/moved");
      file_system.AddDirectory("/work");
    });
    const Ending run = RunProgram(file_system);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.screen;
    EXPECT_EQ(file_system.NamesIn("/work"), std::vector<std::string>{}) << "the new folder";
    if (c.exit_code == kExitSuccess) {
      EXPECT_TRUE(file_system.Contents("/moved/fixed.sit") == RepairedBytes(Input()));
    } else {
      EXPECT_TRUE(run.failure_screen) << run.screen;
      EXPECT_EQ(file_system.NamesIn("/moved"), std::vector<std::string>{"FONTS.sit"});
    }
    EXPECT_EQ(file_system.open_descriptors(), 0);
  }
}

TEST(RunOutputTest, ALinkPlantedAsFixedSitIsReplacedNotFollowed) {
  // Seen from /work, the relative target leads to the same victim as the absolute one, so both
  // forms of link are tried against one file.
  for (const char* target : {"/elsewhere/victim", "../elsewhere/victim"}) {
    SCOPED_TRACE(target);
    FakeFileSystem file_system;
    file_system.AddDirectory("/work");
    file_system.SetWorkingDirectory("/work");
    file_system.AddFile("/work/FONTS.sit", Input());
    file_system.AddFile("/elsewhere/victim", kVictim);
    file_system.AddLink("/work/fixed.sit", target);
    const Ending run = RunProgram(file_system);
    EXPECT_EQ(run.exit_code, kExitSuccess) << run.screen;
    EXPECT_EQ(file_system.Contents("/elsewhere/victim"), kVictim);
    // The victim being unchanged is not enough: the name itself must now be a regular file holding
    // the repair, not the link.
    EXPECT_FALSE(file_system.IsLink("/work/fixed.sit"));
    EXPECT_TRUE(file_system.Contents("/work/fixed.sit") == RepairedBytes(Input()));
  }
}

TEST(RunOutputTest, AnEarlierOutputKeepsItsOwnSpelling) {
  FakeFileSystem file_system;
  file_system.AddFile("/FONTS.sit", Input());
  // The existing file differs from fixed.sit only in case. The new output has to replace it under
  // that spelling, so the folder ends with two names and not three.
  file_system.AddFile("/Fixed.SIT", kEarlierOutput);
  EXPECT_EQ(RunProgram(file_system).exit_code, kExitSuccess);
  EXPECT_EQ(Sorted(file_system.NamesIn("/")), Sorted({"FONTS.sit", "Fixed.SIT"}));
  EXPECT_TRUE(file_system.Contents("/Fixed.SIT") == RepairedBytes(Input()));
}

// A folder that takes no new file: an earlier fixed.sit that may be written is written in
// place, a link never.
TEST(RunOutputTest, AFolderThatTakesNoNewFileIsWrittenInPlace) {
  struct Case {
    const char* what;
    bool earlier;
    bool link;
    int exit_code;
    bool second_name = false;  // the earlier fixed.sit is also /victim
  };
  const Case kCases[] = {
      {"an earlier fixed.sit", true, false, kExitSuccess},
      {"a link as fixed.sit", false, true, kExitFailure},
      {"no fixed.sit", false, false, kExitFailure},
      {"a hard link as fixed.sit", false, false, kExitFailure, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem file_system;
    file_system.AddDirectory("/work");
    file_system.SetWorkingDirectory("/work");
    file_system.AddFile("/work/FONTS.sit", Input());
    file_system.AddFile("/victim", kVictim);
    if (c.earlier) file_system.AddFile("/work/fixed.sit", std::string(9000, 'o'));
    if (c.link) file_system.AddLink("/work/fixed.sit", "/victim");
    if (c.second_name) file_system.AddHardLink("/work/fixed.sit", "/victim");
    file_system.SetMode("/work", 0555);
    const Ending run = RunProgram(file_system);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.screen;
    EXPECT_EQ(file_system.Contents("/victim"), kVictim);
    if (c.second_name) {
      EXPECT_EQ(file_system.Contents("/work/fixed.sit"), kVictim) << "untouched";
    }
    if (c.earlier) {
      EXPECT_TRUE(file_system.Contents("/work/fixed.sit") == RepairedBytes(Input()));
    } else {
      EXPECT_TRUE(run.failure_screen) << run.screen;
    }
  }
}

// A failure after writing in place has begun: the partial goes, and where the folder refuses
// the delete it is emptied, so no part of a repair stays under the name.
TEST(RunOutputTest, APartWrittenInPlaceIsDeletedOrElseEmptied) {
  struct Case {
    const char* what;
    bool folder_takes_deletes;
    bool emptying_fails;
    std::optional<std::string> left;  // at fixed.sit
    bool failure_screen;              // else the report of the failed delete
  };
  const Case kCases[] = {
      {"the folder refuses the delete", false, false, std::string(), true},
      {"the delete is refused and the emptying fails", false, true, std::nullopt, false},
      {"the delete is refused by the disk", true, false, std::nullopt, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem file_system;
    file_system.AddDirectory("/work");
    file_system.SetWorkingDirectory("/work");
    file_system.AddFile("/work/FONTS.sit", Input());
    file_system.AddFile("/work/fixed.sit", std::string(9000, 'o'));
    file_system.SetMode("/work", 0555);
    // The disk fills after the first part is written.
    file_system.FailCall(Call::kWriteAt, 2, ENOSPC);
    if (c.folder_takes_deletes) {
      file_system.AfterCall(Call::kWriteAt, 2, [&] { file_system.SetMode("/work", 0755); });
    }
    // The emptying when the file opened is Truncate #1.
    if (c.emptying_fails) file_system.FailCall(Call::kTruncate, 2, EIO);
    const Ending run = RunProgram(file_system);
    EXPECT_EQ(run.exit_code, kExitFailure);
    EXPECT_EQ(run.failure_screen, c.failure_screen) << run.screen;
    if (c.left) {
      EXPECT_EQ(file_system.Contents("/work/fixed.sit"), *c.left);
    } else if (!c.emptying_fails) {
      EXPECT_FALSE(file_system.Exists("/work/fixed.sit"));
    } else {
      EXPECT_NE(run.screen.find("Path/File access error"), std::string::npos) << run.screen;
    }
    EXPECT_EQ(file_system.open_descriptors(), 0);
  }
}

// An earlier file that cannot be emptied is not written in place: a longer one would keep its
// tail behind the repair.
TEST(RunOutputTest, AnEarlierFileThatCannotBeEmptiedIsNotWrittenInPlace) {
  FakeFileSystem file_system;
  file_system.AddDirectory("/work");
  file_system.SetWorkingDirectory("/work");
  file_system.AddFile("/work/FONTS.sit", Input());
  file_system.AddFile("/work/fixed.sit", std::string(9000, 'o'));
  file_system.SetMode("/work", 0555);
  file_system.FailCall(Call::kTruncate, 1, EIO);
  const Ending run = RunProgram(file_system);
  EXPECT_EQ(run.exit_code, kExitFailure);
  EXPECT_TRUE(run.failure_screen) << run.screen;
  EXPECT_EQ(file_system.Contents("/work/fixed.sit"), "") << "emptied as the failure screen does";
  EXPECT_EQ(file_system.CallCount(Call::kWriteAt), 0);
}

// An input that shrinks while it is copied comes up short of its length: failure 62 on the
// failure screen, and the earlier output stays.
TEST(RunOutputTest, AnInputThatShrankMidCopyIsNoRepair) {
  // Read 3 is the first chunk of the body; the input is cut after each in turn.
  for (int nth : {1, 2, 3, 4}) {
    SCOPED_TRACE(nth);
    FakeFileSystem file_system;
    file_system.AddFile("/FONTS.sit", Input());
    file_system.AddFile("/fixed.sit", kEarlierOutput);
    // The reads follow one another, so after read 3 the copy stands at 255 + 2000 = 2255. With the
    // input cut to 3000 bytes, read 4 finds 745 of its 2000. A cut after read 4 leaves read 5 to
    // start at 4255, beyond the end.
    file_system.AfterCall(Call::kReadAt, nth,
                          [&] { file_system.AddFile("/FONTS.sit", PatternBytes(3000)); });
    const Ending run = RunProgram(file_system);
    EXPECT_EQ(run.exit_code, kExitFailure);
    EXPECT_TRUE(run.failure_screen) << run.screen;
    EXPECT_EQ(file_system.Contents("/fixed.sit"), kEarlierOutput);
    EXPECT_EQ(Sorted(file_system.NamesIn("/")), Sorted({"FONTS.sit", "fixed.sit"}));
  }
}

// The failure itself, without the screen around it.
TEST(RunOutputTest, AnInputThatShrankIsFailure62) {
  FakeFileSystem file_system;
  file_system.AddFile("/FONTS.sit", Input());
  // The next chunk starts at 2255 and finds only 245 of its 2000 bytes before the new end at 2500.
  file_system.AfterCall(Call::kReadAt, 3,
                        [&] { file_system.AddFile("/FONTS.sit", PatternBytes(2500)); });
  DosDrive drive(file_system);
  FileTable files(drive, [] { return std::nullopt; });
  RunOutput output(file_system);
  // Stays 0 if nothing is thrown, which then fails the comparison below.
  int number = 0;
  try {
    RepairArchive("FONTS", files, output);
  } catch (const Failure& failure) {
    number = failure.number();
  }
  EXPECT_EQ(number, kInputPastEndOfFile);
  EXPECT_TRUE(output.started());
  // The files are closed before the output is finished, as at the end of a normal run. Finishing
  // after a failure must not give the partial copy a name.
  files.CloseFile({});
  output.Finish();
  EXPECT_FALSE(file_system.Exists("/fixed.sit"));
}

class RunOutputOnDiskTest : public testing::TempDirTest {};

// The new fixed.sit has the mode of a newly created file.
TEST_F(RunOutputOnDiskTest, TheNewOutputHasTheModeOfANewFile) {
  // A new file gets 0666 without the bits of the mask: 022 gives 0644, 027 gives 0640, 0 gives
  // 0666 and 077 gives 0600.
  for (mode_t mask : {mode_t{022}, mode_t{027}, mode_t{0}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    // The file of the previous round has to go, so that each round looks at a newly made one and
    // not at a replacement.
    std::remove((dir_ / "fixed.sit").c_str());
    WriteFile("FONTS.sit", Input());
    const mode_t before = umask(mask);
    PosixFileSystem file_system;
    FakeTerminal terminal(ConsoleStart{.rows = 25, .cursor_row = 1, .cursor_column = 1});
    const int exit_code = Runtime(terminal, file_system).Run("FONTS");
    // The mask belongs to the whole process. It is put back before the checks, so that an
    // assertion that leaves the test early cannot carry it into later tests.
    umask(before);
    EXPECT_EQ(exit_code, kExitSuccess);
    struct stat info {};
    ASSERT_EQ(stat((dir_ / "fixed.sit").c_str(), &info), 0);
    // The mask 07777 drops the file type from st_mode and keeps the permission bits together with
    // set-user-ID, set-group-ID and sticky, which must all be clear.
    EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask);
    EXPECT_TRUE(ReadFile("fixed.sit") == RepairedBytes(Input()));
  }
}

class RunOutputDeathTest : public testing::TempDirTest {
 protected:
  // Repairs FONTS on a fake disk laid over the test's folder, with no unnamed files there, and
  // raises `signal_number` right after the `nth` call of `call`. Every name the fake gives
  // the output is made on the real disk too, where the handler removes it through the real
  // folder the fake holds.
  [[noreturn]] void RepairUntilSignal(Call call, int nth, int signal_number, bool unnamed) {
    InstallSignalHandlers();
    FakeFileSystem file_system;
    file_system.SetWorkingDirectory(dir_.path());
    file_system.AddFile(dir_ / "FONTS.sit", Input());
    file_system.AddFile(dir_ / "fixed.sit", kEarlierOutput);
    file_system.set_unnamed_files(unnamed);
    file_system.set_real_folders(true);
    const auto mirror = [&file_system, this] {
      const std::string& path = file_system.calls().back().path;
      if (file_system.calls().back().error == 0) {
        WriteFile(path.substr(dir_.path().size() + 1), "");
      }
    };
    for (int i = 1; i <= 3; ++i) {
      file_system.AfterCall(Call::kCreateOpen, i, mirror);
      file_system.AfterCall(Call::kLinkOpenFile, i, mirror);
    }
    file_system.AfterCall(call, nth, [signal_number] { std::raise(signal_number); });
    FakeTerminal terminal(ConsoleStart{.rows = 25, .cursor_row = 1, .cursor_column = 1});
    Runtime runtime(terminal, file_system);
    runtime.Run("FONTS");
    std::exit(0);  // the signal never came
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename());
    }
    // A directory iterator gives its entries in no particular order, so they are sorted before
    // they are compared.
    return Sorted(names);
  }
};

TEST_F(RunOutputDeathTest, ASignalLeavesNoNameOfTheOutputBehind) {
  struct Case {
    const char* when;
    Call call;  // the signal comes right after this call
    int nth;
    bool unnamed;
  };
  const Case kCases[] = {
      {"right after the hidden name was made", Call::kCreateOpen, 1, false},
      {"during the copy under a hidden name", Call::kWriteAt, 2, false},
      {"right after the output was linked to its private name", Call::kLinkOpenFile, 1, true},
  };
  // One signal asks the process to end, the other reports a crash. In both cases the child must
  // die of the signal itself, so the handler has to clean up and still let it take effect.
  for (int signal_number : {SIGTERM, SIGSEGV}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.when) + ", " + strsignal(signal_number));
      WriteFile("FONTS.sit", Input());
      WriteFile("fixed.sit", kEarlierOutput);
      EXPECT_EXIT(RepairUntilSignal(c.call, c.nth, signal_number, c.unnamed),
                  ::testing::KilledBySignal(signal_number), "");
      EXPECT_EQ(ReadFile("fixed.sit"), kEarlierOutput);
      EXPECT_EQ(Names(), Sorted({"FONTS.sit", "fixed.sit"}));
    }
  }
}

}  // namespace
}  // namespace kelmar
