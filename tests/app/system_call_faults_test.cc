// Every system call of a repair, failed in turn: the run must end as the user can trust,
// with the input untouched, an earlier fixed.sit intact unless the repair completed, and
// nothing of a failed output left under any name.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/repair_archive.h"
#include "app/runtime.h"
#include "console/console_output.h"
#include "failures/failure.h"
#include "files/directory_listing.h"
#include "files/dos_drive.h"
#include "files/file_table.h"
#include "support/fake_file_system.h"
#include "support/fake_terminal.h"
#include "support/test_data.h"

namespace kelmar {
namespace {

using testing::Call;
using testing::CallName;
using testing::CallRecord;
using testing::DumpScreen;
using testing::FakeFileSystem;
using testing::FakeTerminal;
using testing::Padded;
using testing::PatternBytes;

// The run works in the root, so that each folder it lists is the folder of the open or the
// search that follows: below the root, the working directory's DOS form lists folders too.
constexpr char kInputPath[] = "/FONTS.sit";
constexpr char kOutputPath[] = "/fixed.sit";
constexpr char kEarlierOutput[] = "an earlier run's output";
// Two full chunks and a short one.
const std::string& Input() {
  static const std::string input = PatternBytes(4500);
  return input;
}

// One repair to walk through: from the command line, or typed at the prompt.
struct Walk {
  const char* name;
  std::string tail;
  std::string keys;
  bool earlier_output;        // a fixed.sit from an earlier run is there
  bool unnamed_files = true;  // false: the file system makes none, the output has a hidden name
};

const Walk kWalks[] = {
    {"CommandLine", "FONTS", "", true},
    {"CommandLineNoEarlierOutput", "FONTS", "", false},
    {"Interactive", "", "fonts\r", true},
    {"InteractiveNoEarlierOutput", "", "fonts\r", false},
    {"HiddenName", "FONTS", "", true, false},
    {"HiddenNameNoEarlierOutput", "FONTS", "", false, false},
};

void Build(FakeFileSystem& file_system, const Walk& walk) {
  file_system.AddFile(kInputPath, Input());
  if (walk.earlier_output) file_system.AddFile(kOutputPath, kEarlierOutput);
  file_system.set_unnamed_files(walk.unnamed_files);
}

// The whole program on a fake 25 x 80 terminal, run to its end.
class ProgramRun {
 public:
  ProgramRun(FakeFileSystem& file_system, const Walk& walk)
      : terminal_(ConsoleStart{.rows = 25, .cursor_row = 1, .cursor_column = 1}) {
    if (!walk.keys.empty()) terminal_.TypeLater(walk.keys);
    runtime_ = std::make_unique<Runtime>(terminal_, file_system);
    exit_code_ = runtime_->Run(walk.tail);
  }
  int exit_code() const { return exit_code_; }
  const Console& console() const { return runtime_->console(); }

 private:
  FakeTerminal terminal_;
  std::unique_ptr<Runtime> runtime_;
  int exit_code_ = 0;
};

// The texts of the failures these faults can end in.
std::string TextOf(int number) {
  switch (number) {
    case kFileNotFound:
      return "File not found";
    case kDeviceIoError:
      return "Device I/O error";
    case kDiskFull:
      return "Disk full";
    case kTooManyFiles:
      return "Too many files";
    case kDeviceUnavailable:
      return "Device unavailable";
    case kPathFileAccessError:
      return "Path/File access error";
    case kPermissionDenied:
      return "Permission denied";
  }
  return "?";
}

// The row of the untrapped-failure report of `number`, or 0.
int ReportRow(const Console& console, int number) {
  const std::string start =
      TextOf(number) + " in line No line number in module KELMAR   at address ";
  for (int row = 1; row <= console.rows(); ++row) {
    if (console.RowText(row).rfind(start, 0) == 0) return row;
  }
  return 0;
}

// Where a system call met the file services, as the user's action sees it.
enum class Step {
  kWorkingDirectory,  // the drive's current directory
  kListing,           // the listing of "*.sit" at the prompt
  kListingFreeSpace,
  kOnTheWay,  // reading the folder of a name to open
  kInputOpen,
  kOutputOpen,   // the unnamed output
  kOutputClose,  // emptying the output
  kBinaryOpen,
  kCopy,
  kEnd,     // the end step, after the title screen, closes both files
  kLettingGo,  // the folder of the output, held from the start, is let go: nothing hangs on it
  kNaming,  // the complete output takes its name before the title screen: link, close, rename
};

const int kErrors[] = {ENOSPC, EIO, EACCES, EMFILE};

// No failure: binary mode asks again with narrower access, which is granted.
constexpr int kNarrowed = 0;

// The failure number of each step and errno, written out from the table of errno meanings.
int ExpectedNumber(Step step, Call call, int error, bool earlier_output) {
  // A folder that takes no new file: the earlier output is written in place.
  if (step == Step::kOutputOpen && (call == Call::kCreateUnnamed || call == Call::kCreateOpen) &&
      error == EACCES && earlier_output) {
    return kNarrowed;
  }
  // Only the open itself asks again with narrower access; the look at what it opened does not.
  if (step == Step::kBinaryOpen && call != Call::kOpen && error == EACCES) {
    return kPathFileAccessError;
  }
  struct Row {
    Step step;
    int enospc, eio, eacces, emfile;
  };
  static const Row kTable[] = {
      {Step::kWorkingDirectory, 68, 68, 68, 68},  // no current directory: "Device unavailable"
      // A refused folder is no empty one, nor is one without a handle to read it.
      {Step::kListing, 53, 57, 75, 75},
      {Step::kListingFreeSpace, 61, 57, 75, 75},
      {Step::kOnTheWay, 61, 57, 75, 75},
      {Step::kInputOpen, 61, 57, 75, 75},
      {Step::kOutputOpen, 61, 57, 75, 67},  // no handle left in output mode: "Too many files"
      {Step::kOutputClose, 61, 57, 75, 75},
      {Step::kBinaryOpen, 61, 57, kNarrowed, 75},
      {Step::kCopy, 61, 57, 75, 75},
      {Step::kEnd, 61, 57, 75, 75},
      {Step::kNaming, 61, 57, 75, 75},
      {Step::kLettingGo, kNarrowed, kNarrowed, kNarrowed, kNarrowed},
  };
  for (const Row& row : kTable) {
    if (row.step != step) continue;
    switch (error) {
      case ENOSPC:
        return row.enospc;
      case EIO:
        return row.eio;
      case EACCES:
        return row.eacces;
      case EMFILE:
        return row.emfile;
    }
  }
  throw std::logic_error("no expectation for this step and errno");
}

// Where the program's own mapping of errno can be asked, it must agree with the table.
std::optional<ErrorSite> SiteOf(Step step) {
  switch (step) {
    case Step::kListing:
      return ErrorSite::kSearch;
    case Step::kOnTheWay:
      return ErrorSite::kDirectoryOnTheWay;
    case Step::kInputOpen:
      return ErrorSite::kReadingOpen;
    case Step::kOutputOpen:
      return ErrorSite::kOutputOpen;
    case Step::kBinaryOpen:
      return ErrorSite::kBinaryOpen;
    case Step::kListingFreeSpace:
    case Step::kOutputClose:
    case Step::kCopy:
    case Step::kEnd:
    case Step::kNaming:
      return ErrorSite::kTransfer;
    case Step::kWorkingDirectory:
    case Step::kLettingGo:
      return std::nullopt;
  }
  return std::nullopt;
}

bool IsQuestion(Call call) { return call == Call::kDescribe || call == Call::kWritable; }

// The steps of the calls of a run that failed nowhere. A call that reads a folder or the
// working directory belongs to the next call that does the step's own work.
std::vector<Step> StepsOf(const std::vector<CallRecord>& calls) {
  std::vector<Step> steps(calls.size(), Step::kCopy);
  std::optional<Step> last_open;  // for the Identity that follows it
  std::string folder;             // the one held for the output
  bool copied = false;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const CallRecord& call = calls[i];
    switch (call.call) {
      case Call::kOpen:
        last_open = call.access == Access::kReadOnly    ? Step::kInputOpen
                    : call.access == Access::kWriteOnly ? Step::kOutputOpen
                                                        : Step::kBinaryOpen;
        steps[i] = *last_open;
        break;
      case Call::kCreateExclusive:
      case Call::kCreateUnnamed:
      case Call::kCreateOpen:
      case Call::kOpenWriteNoFollow:
      case Call::kLinkCount:
        steps[i] = Step::kOutputOpen;
        break;
      case Call::kOpenFolder:
        // Held from the start, and a failure to hold it is the output's.
        folder = call.path;
        steps[i] = Step::kOutputOpen;
        break;
      case Call::kLinkOpenFile:
      case Call::kRename:
      case Call::kFlushData:
        steps[i] = Step::kNaming;
        break;
      case Call::kIdentity:
        if (!last_open) throw std::logic_error("Identity before any Open");
        steps[i] = *last_open;
        break;
      case Call::kTruncate:
        steps[i] = Step::kOutputClose;
        break;
      case Call::kClose:
        // The output's own descriptor is closed as it takes its name.
        steps[i] = call.path == folder       ? Step::kLettingGo
                   : !copied                 ? Step::kOutputClose
                   : call.path == kInputPath ? Step::kEnd
                                             : Step::kNaming;
        break;
      case Call::kFreeSpace:
        steps[i] = Step::kListingFreeSpace;
        break;
      case Call::kSize:
      case Call::kReadAt:
      case Call::kWriteAt:
        copied = true;
        steps[i] = Step::kCopy;
        break;
      case Call::kWorkingDirectory:
        steps[i] = Step::kWorkingDirectory;
        break;
      case Call::kListDirectory:
      case Call::kDescribe:
      case Call::kWritable:
        // Settled below by the call that follows.
        break;
      case Call::kUnlink:
        throw std::logic_error("a repair that fails nowhere deletes nothing");
    }
  }
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].call != Call::kListDirectory) continue;
    std::size_t next = i + 1;
    while (next < calls.size() &&
           (calls[next].call == Call::kListDirectory ||
            calls[next].call == Call::kWorkingDirectory || IsQuestion(calls[next].call))) {
      ++next;
    }
    if (next == calls.size()) throw std::logic_error("a listing that nothing follows");
    steps[i] = calls[next].call == Call::kFreeSpace ? Step::kListing : Step::kOnTheWay;
  }
  return steps;
}

// What is left at fixed.sit.
enum class Output { kEarlier, kNone, kComplete };

const char* OutputName(Output output) {
  switch (output) {
    case Output::kEarlier:
      return "the earlier output";
    case Output::kNone:
      return "none";
    case Output::kComplete:
      return "the repaired archive";
  }
  return "?";
}

Output OutputOf(const FakeFileSystem& file_system) {
  const std::optional<std::string> contents = file_system.Contents(kOutputPath);
  if (!contents) return Output::kNone;
  if (*contents == kEarlierOutput) return Output::kEarlier;
  if (*contents == testing::RepairedBytes(Input())) return Output::kComplete;
  throw std::logic_error("fixed.sit holds " + std::to_string(contents->size()) + " other bytes");
}

// The number of the first failure of the run's services under the same fault, without the
// program flow around them; 0 when none.
int ServicesFailure(const Walk& walk, Call call, int nth, int error) {
  FakeFileSystem file_system;
  Build(file_system, walk);
  file_system.FailCall(call, nth, error);
  DosDrive drive(file_system);
  FileTable files(drive, [] { return std::nullopt; });
  RunOutput run_output(file_system);
  Console console(ConsoleStart{});
  ConsoleOutput output(console, false);
  try {
    if (walk.tail.empty()) ListFiles("*.sit", drive, output);
    RepairArchive(walk.tail.empty() ? "fonts" : walk.tail, files, run_output);
    // As the program does it: named before the end step closes the files.
    run_output.Finish();
    files.CloseFile({});
  } catch (const Failure& failure) {
    return failure.number();
  }
  return 0;
}

void PrintTo(const Walk& walk, std::ostream* out) { *out << walk.name; }

class SystemCallFaultsTest : public ::testing::TestWithParam<Walk> {};

TEST_P(SystemCallFaultsTest, EveryCallFailingEndsSafely) {
  const Walk& walk = GetParam();
  FakeFileSystem clean;
  Build(clean, walk);
  {
    const ProgramRun run(clean, walk);
    ASSERT_EQ(run.exit_code(), kExitSuccess) << DumpScreen(run.console());
    ASSERT_EQ(OutputOf(clean), Output::kComplete);
  }
  const std::vector<CallRecord> calls = clean.calls();
  const std::vector<Step> steps = StepsOf(calls);
  // The output is made without a name, and is named only at the end.
  ASSERT_EQ(clean.CallCount(Call::kCreateUnnamed), 1);
  ASSERT_EQ(clean.CallCount(Call::kCreateOpen), walk.unnamed_files ? 0 : 1);
  ASSERT_EQ(clean.CallCount(Call::kLinkOpenFile), walk.unnamed_files ? 1 : 0);
  // Where no fixed.sit stands, the unnamed output is linked straight to that name.
  ASSERT_EQ(clean.CallCount(Call::kRename), walk.earlier_output || !walk.unnamed_files ? 1 : 0);
  const std::vector<std::string> names_after = clean.NamesIn("/");

  for (std::size_t i = 0; i < calls.size(); ++i) {
    // What an entry is, whether it may be written and when it was born are questions whose
    // failure is an answer (a system entry, read-only, no birth time), never a failure.
    if (IsQuestion(calls[i].call)) continue;
    for (const int error : kErrors) {
      const CallRecord& call = calls[i];
      SCOPED_TRACE(std::string(CallName(call.call)) + " #" + std::to_string(call.nth) + " of " +
                   call.path + " fails with " + strerrordesc_np(error));
      const int expected = ExpectedNumber(steps[i], call.call, error, walk.earlier_output);
      if (const std::optional<ErrorSite> site = SiteOf(steps[i]); site && expected != kNarrowed) {
        EXPECT_EQ(FailureForError(error, *site), expected) << "the program's own mapping";
      }
      EXPECT_EQ(ServicesFailure(walk, call.call, call.nth, error), expected);

      FakeFileSystem file_system;
      Build(file_system, walk);
      file_system.FailCall(call.call, call.nth, error);
      const ProgramRun run(file_system, walk);
      const Console& console = run.console();

      // How the run ends, and what it leaves at fixed.sit.
      Output output;
      const bool completes =
          expected == kNarrowed || (steps[i] == Step::kListing && expected == kFileNotFound);
      if (completes) {
        // Narrower access, or no archives found: the notice and the prompt again, answered.
        EXPECT_EQ(run.exit_code(), kExitSuccess);
        testing::ExpectTitleScreen(testing::ViewOf(console));
        output = Output::kComplete;
      } else if (steps[i] == Step::kEnd) {
        // The end step, after the title screen, traps nothing: the report. The output took
        // its name before.
        EXPECT_EQ(run.exit_code(), kExitFailure);
        EXPECT_NE(ReportRow(console, expected), 0) << DumpScreen(console);
        output = Output::kComplete;
      } else {
        // Failures up to the naming of the output, which comes before the title screen.
        EXPECT_EQ(run.exit_code(), kExitFailure);
        testing::ExpectFailureScreen(testing::ViewOf(console));
        // Nothing of this run's output ever took the name.
        output = walk.earlier_output ? Output::kEarlier : Output::kNone;
      }
      EXPECT_EQ(OutputName(OutputOf(file_system)), std::string(OutputName(output)));
      // No name of a run's own is left behind (the input, an earlier output, fixed.sit).
      std::vector<std::string> names = file_system.NamesIn("/");
      if (output == Output::kNone) names.push_back("fixed.sit");
      std::sort(names.begin(), names.end());
      std::vector<std::string> expected_names = names_after;
      std::sort(expected_names.begin(), expected_names.end());
      EXPECT_EQ(names, expected_names) << "the folder holds what it held, and fixed.sit";
      EXPECT_EQ(file_system.Contents(kInputPath), Input()) << "the input is never changed";
      EXPECT_EQ(file_system.open_descriptors(), 0) << "every descriptor is closed";
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// A failure while the failure screen removes the output is not trapped: the report ends the
// run at once, and the clean-up is never tried again.
TEST(FailureScreenCleanUp, AFailureWhileRemovingTheOutputEndsInTheReport) {
  struct Case {
    Call call;  // fails from the clean-up on, every time
    int error;
    int number;
    bool hidden_name;  // no unnamed files: the output has a hidden name to delete
  };
  const Case kCases[] = {
      {Call::kUnlink, EIO, kDeviceIoError, true},
      {Call::kUnlink, EACCES, kPathFileAccessError, true},
      {Call::kUnlink, EROFS, kPermissionDenied, true},  // a write-protected disk
      {Call::kClose, EIO, kDeviceIoError, false},       // closing the input, before the deletion
      {Call::kClose, EIO, kDeviceIoError, true},
  };
  constexpr int kEveryTime = 1000;
  const Walk& walk = kWalks[0];
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(CallName(c.call)) + " fails with " + strerrordesc_np(c.error) +
                 (c.hidden_name ? ", hidden name" : ""));
    FakeFileSystem file_system;
    Build(file_system, walk);
    file_system.set_unnamed_files(!c.hidden_name);
    // The dropped part of the header cannot be read: the failure screen, with both files open.
    file_system.FailCall(Call::kReadAt, 2, EIO);
    file_system.AfterCall(Call::kReadAt, 2, [&] {
      const int next = file_system.CallCount(c.call) + 1;
      file_system.FailCall(c.call, next, c.error, kEveryTime);
      // The input, the output and the output's folder: three closes at the most.
      file_system.AfterCall(c.call, next + 3, [] {
        throw std::logic_error("the failure screen's clean-up runs again and again");
      });
    });
    std::optional<ProgramRun> run;
    try {
      run.emplace(file_system, walk);
    } catch (const std::logic_error& loop) {
      ADD_FAILURE() << loop.what();
      continue;
    }
    const Console& console = run->console();
    EXPECT_EQ(run->exit_code(), kExitFailure);
    // Right below the cleared screen's first row, and none of the failure screen's lines.
    EXPECT_EQ(ReportRow(console, c.number), 2) << DumpScreen(console);
    int wait_row = 0;
    for (int row = 1; row <= console.rows(); ++row) {
      if (console.RowText(row) == Padded("Hit any key to return to system")) wait_row = row;
    }
    EXPECT_GT(wait_row, 2) << DumpScreen(console);
    EXPECT_EQ(console.RowText(10), Padded(""));
    EXPECT_EQ(file_system.Contents(kInputPath), Input());
    EXPECT_EQ(file_system.open_descriptors(), 0);
  }
}

// The listing, the opens and the clean-up share one listing of the folder.
TEST(ListingFaults, ARunListsEachFolderOnce) {
  for (const Walk& walk : kWalks) {
    SCOPED_TRACE(walk.name);
    FakeFileSystem file_system;
    Build(file_system, walk);
    {
      const ProgramRun run(file_system, walk);
      ASSERT_EQ(OutputOf(file_system), Output::kComplete);
    }
    EXPECT_EQ(file_system.ListingsOf("/"), 1);
    EXPECT_EQ(file_system.CallCount(Call::kListDirectory), 1);
  }
  // A failed run's clean-up deletes the output by the names it has.
  FakeFileSystem file_system;
  Build(file_system, kWalks[1]);
  file_system.FailCall(Call::kReadAt, 2, EIO);
  {
    const ProgramRun run(file_system, kWalks[1]);
    EXPECT_EQ(run.exit_code(), kExitFailure);
  }
  EXPECT_EQ(OutputOf(file_system), Output::kNone);
  EXPECT_EQ(file_system.CallCount(Call::kListDirectory), 1);
}

// Without a descriptor or the memory to read the folder, the listing knows nothing of the
// archives in it: that is no empty folder.
TEST(ListingFaults, AFolderThatCannotBeOpenedForWantOfResourcesIsNoEmptyFolder) {
  const auto ShowsRow = [](const Console& console, const std::string& text) {
    for (int row = 1; row <= console.rows(); ++row) {
      if (console.RowText(row).find(text) != std::string::npos) return true;
    }
    return false;
  };
  for (const int error : {EMFILE, ENFILE, ENOMEM, ENOENT}) {
    SCOPED_TRACE(strerrordesc_np(error));
    FakeFileSystem file_system;
    const Walk& walk = kWalks[3];  // interactive, no earlier output
    Build(file_system, walk);
    file_system.FailCall(Call::kListDirectory, 1, error);
    const ProgramRun run(file_system, walk);
    const Console& console = run.console();
    // A missing folder is one without archives: the notice, the prompt, and the repair,
    // whose title screen then covers the notice.
    const bool no_archives = error == ENOENT;
    EXPECT_EQ(ShowsRow(console, "Something isn't right."), !no_archives) << DumpScreen(console);
    EXPECT_EQ(run.exit_code(), no_archives ? kExitSuccess : kExitFailure);
    EXPECT_EQ(ServicesFailure(walk, Call::kListDirectory, 1, error),
              no_archives ? kFileNotFound : kPathFileAccessError);
  }
}

INSTANTIATE_TEST_SUITE_P(Repairs, SystemCallFaultsTest, ::testing::ValuesIn(kWalks),
                         [](const ::testing::TestParamInfo<Walk>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace kelmar
