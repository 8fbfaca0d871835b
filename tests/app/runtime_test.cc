/*
 * Each test runs the whole program, from a command line or from typed or piped keys, on a fake
 * terminal but with real files in the current directory, then checks the exit code, the last
 * screen and what became of `fixed.sit`. Keys and redirection are fixed when the terminal is
 * built, so a test sets them before it calls the fixture's `Run`, which returns only once the
 * program has ended. Tests that must see the screen in the middle of a run build the terminal and
 * the runtime themselves, to hook the wait for a key.
 */
#include "app/runtime.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "screens/title_screen.h"
#include "support/fake_terminal.h"
#include "support/screen_assertions.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace kelmar {
namespace {

using testing::DumpScreen;
using testing::FakeTerminal;
using testing::Padded;
using testing::PatternBytes;

class RuntimeTest : public testing::TempDirTest {
 protected:
  // Runs the whole program on a fake 25 x 80 terminal whose cursor stands
  // on row `start_row`, and gives its exit code.
  int Run(const std::string& tail, int start_row = 1) {
    terminal_ = std::make_unique<FakeTerminal>(ConsoleStart{.rows = 25,
                                                            .cursor_row = start_row,
                                                            .cursor_column = 1,
                                                            .output_redirected = output_redirected_,
                                                            .input_redirected = input_redirected_});
    // Queued before the run starts, since nothing can be typed once the call below blocks. The
    // list is not emptied afterwards, so a further run in the same test gets the same keys unless
    // it is set again.
    for (const std::string& keys : keys_) terminal_->TypeLater(keys);
    runtime_ = std::make_unique<Runtime>(*terminal_, file_system_);
    return runtime_->Run(tail);
  }
  // The console belongs to the runtime: ask for it only once a runtime exists, and not across a
  // second run, which replaces it.
  const Console& console() const { return runtime_->console(); }

  void ExpectTitleScreen() const { testing::ExpectTitleScreen(testing::ViewOf(console())); }
  void ExpectFailureScreen() const { testing::ExpectFailureScreen(testing::ViewOf(console())); }

  PosixFileSystem file_system_;
  // Declared before the runtime, and so destroyed after it: the runtime is given references to
  // this terminal and to the file system.
  std::unique_ptr<FakeTerminal> terminal_;
  std::unique_ptr<Runtime> runtime_;
  std::vector<std::string> keys_;
  bool input_redirected_ = false;
  bool output_redirected_ = false;
};

TEST_F(RuntimeTest, CommandLineRepairEndsOnTheTitleScreen) {
  // The name on disk and the one on the command line differ in case, so the lookup must ignore
  // case even where the file system does not.
  WriteFile("FONTS.sit", PatternBytes(5000));
  EXPECT_EQ(Run("FONTS.SIT"), kExitSuccess);
  ExpectTitleScreen();
  // A repaired archive is 112 bytes shorter than its input: 5000 becomes 4888.
  EXPECT_EQ(ReadFile("fixed.sit").size(), 5000u - 112);
  EXPECT_EQ(terminal_->blocking_reads(), 0);
  // Given back once, with the cursor below the title screen, having asked where the cursor
  // stood, as every run on a terminal does.
  EXPECT_EQ(terminal_->give_backs(), 1);
  EXPECT_EQ(terminal_->give_back_cursor(), std::make_pair(24, 1));
  // ESC [6n is the standard request for the cursor position.
  EXPECT_NE(terminal_->screen().find("\x1b[6n"), std::string::npos);
}

TEST_F(RuntimeTest, HelpTouchesNoFile) {
  // An archive of this very name is there, so a run that took the text for a name would leave a
  // `fixed.sit`; its absence shows that the help switch won.
  WriteFile("X-H.sit", PatternBytes(500));
  EXPECT_EQ(Run("X-H"), kExitSuccess);
  ExpectTitleScreen();
  EXPECT_FALSE(Exists("fixed.sit"));
}

TEST_F(RuntimeTest, BadCommandLinesEndOnTheFailureScreenWithNothingLost) {
  // Several tails have a partner below: SUB finds a directory, SHORT has 100 bytes where a repair
  // drops 112, EMPTY has none, and FIXED names the output itself as input. NINECHARS is one letter
  // over the eight of a DOS name.
  const char* kTails[] = {
      "FONTZ",        "NINECHARS", "FONTS.SIT.SIT", ".SIT",  "FONTS ", "??",    "X?",
      "NODIR\\FONTS", "SUB",       "LPT1:",         "SHORT", "EMPTY",  "FIXED", "TWO WORDS"};
  for (const char* tail : kTails) {
    SCOPED_TRACE(tail);
    // Written anew for each tail, so that damage done by one cannot show up as the failure of
    // another. Only the directory stays: making it again fails, which does no harm.
    WriteFile("FONTS.sit", PatternBytes(600));
    WriteFile("SHORT.SIT", PatternBytes(100));
    WriteFile("EMPTY.SIT", "");
    WriteFile("fixed.sit", "an earlier run's output");
    mkdir("SUB.SIT", 0755);
    EXPECT_EQ(Run(tail), kExitFailure);
    ExpectFailureScreen();
    EXPECT_EQ(ReadFile("FONTS.sit"), PatternBytes(600));
    EXPECT_EQ(ReadFile("SHORT.SIT"), PatternBytes(100));
    // Failures before the repair opened its files and after it (the short inputs) alike
    // keep the old output.
    EXPECT_EQ(ReadFile("fixed.sit"), "an earlier run's output");
  }
}

TEST_F(RuntimeTest, InteractiveListingPromptAndRepair) {
  for (const char* name : {"ARCHIVE1.SIT", "SERIF.SIT", "A.SIT", "SANS.SIT"}) {
    WriteFile(name, PatternBytes(300));
  }
  mkdir("OLD.SIT", 0755);
  keys_ = {"serif\r"};
  EXPECT_EQ(Run("", 3), kExitSuccess);
  ExpectTitleScreen();
  EXPECT_EQ(ReadFile("fixed.sit").size(), 300u - 112);
}

TEST_F(RuntimeTest, InteractiveScreenBeforeTheAnswer) {
  for (const char* name : {"ARCHIVE1.SIT", "SERIF.SIT", "A.SIT", "SANS.SIT"}) {
    WriteFile(name, PatternBytes(300));
  }
  mkdir("OLD.SIT", 0755);
  keys_ = {"x"};  // then the keyboard ends: failure screen
  bool looked = false;
  int start_row = 3;
  terminal_.reset();
  // Watch the screen at the first wait for a key.
  auto run = [&] {
    terminal_ = std::make_unique<FakeTerminal>(
        ConsoleStart{.rows = 25, .cursor_row = start_row, .cursor_column = 1});
    // The title or failure screen replaces the listing by the end of the run, so it has to be
    // examined from inside the wait. Later waits are ignored, and `looked` proves that the checks
    // ran at all.
    terminal_->set_on_blocking_read([&](int reads) {
      if (reads != 1) return;
      looked = true;
      const Console& c = runtime_->console();
      EXPECT_EQ(c.RowText(3).substr(0, 3), "C:\\");
      // Sorted by name, not by order of creation. Each entry takes 18 columns, 12 for the padded
      // name and 6 for the directory mark or blanks, so four fit in 80 columns and the fifth goes
      // to the next row.
      EXPECT_EQ(c.RowText(4), Padded("A       .SIT      ARCHIVE1.SIT      OLD     .SIT<DIR> "
                                     "SANS    .SIT"))
          << DumpScreen(c);
      EXPECT_EQ(c.RowText(5), Padded("SERIF   .SIT"));
      EXPECT_EQ(c.RowText(6).substr(0, 1), " ");
      EXPECT_NE(c.RowText(6).find(" Bytes free"), std::string::npos);
      EXPECT_EQ(c.RowText(7), Padded(""));
      EXPECT_EQ(c.RowText(8), Padded(""));
      EXPECT_EQ(c.RowText(9), Padded(".SIT to Convert: "));
      EXPECT_EQ(c.cursor().row, 9);
      // The prompt is 17 characters long, its last blank included, so typing starts in column 18.
      EXPECT_EQ(c.cursor().column, 18);
    });
    runtime_ = std::make_unique<Runtime>(*terminal_, file_system_);
    return runtime_->Run("");
  };
  EXPECT_EQ(run(), kExitFailure);  // the keyboard ended before Enter
  EXPECT_TRUE(looked);
}

TEST_F(RuntimeTest, EmptyDirectoryShowsTheNoticeAndThePromptOnRow10) {
  mkdir("other", 0755);
  // An archive in a subdirectory does not count for the listing, yet can be reached by typing its
  // path.
  WriteFile("other/FONTS.SIT", PatternBytes(400));
  bool looked = false;
  terminal_ =
      std::make_unique<FakeTerminal>(ConsoleStart{.rows = 25, .cursor_row = 1, .cursor_column = 1});
  terminal_->TypeLater("other/fonts\r");
  terminal_->set_on_blocking_read([&](int reads) {
    if (reads != 1) return;
    looked = true;
    const Console& c = runtime_->console();
    EXPECT_EQ(c.RowText(5), Padded("No .SIT files in this directory!")) << DumpScreen(c);
    for (int row : {1, 2, 3, 4, 6, 7, 8, 9}) EXPECT_EQ(c.RowText(row), Padded("")) << row;
    EXPECT_EQ(c.RowText(10), Padded(".SIT to Convert: "));
  });
  runtime_ = std::make_unique<Runtime>(*terminal_, file_system_);
  EXPECT_EQ(runtime_->Run(""), kExitSuccess);
  EXPECT_TRUE(looked);
  ExpectTitleScreen();
  // The output is written to the current directory.
  EXPECT_EQ(ReadFile("fixed.sit").size(), 400u - 112);
}

TEST_F(RuntimeTest, EmptyAnswerEndsOnTheTitleScreen) {
  WriteFile("FONTS.SIT", PatternBytes(400));
  // Blanks alone count as an empty answer, which ends the run as a success without a repair.
  keys_ = {"   \r"};
  EXPECT_EQ(Run(""), kExitSuccess);
  ExpectTitleScreen();
  EXPECT_FALSE(Exists("fixed.sit"));
}

TEST_F(RuntimeTest, ACursorReportBegunInTheWaitIsNotLeftForTheShell) {
  WriteFile("FONTS.SIT", PatternBytes(400));
  terminal_ =
      std::make_unique<FakeTerminal>(ConsoleStart{.rows = 25, .cursor_row = 1, .cursor_column = 1});
  // The terminal gives no answer of its own, so the test can deliver the report ESC [1;1R in two
  // pieces, with Enter to end the prompt. Were the second piece left unread, the shell would take
  // it for typed text.
  terminal_->set_cursor_answer("");
  terminal_->TypeAt(900, "\x1b[1");
  terminal_->TypeLater("\r");
  // Its rest long after the start-up wait, as the run ends.
  terminal_->TypeAt(1300, ";1R");
  runtime_ = std::make_unique<Runtime>(*terminal_, file_system_);
  EXPECT_EQ(runtime_->Run(""), kExitSuccess);
  ExpectTitleScreen();
  EXPECT_EQ(terminal_->unread(), "");
}

TEST_F(RuntimeTest, TypedFullNameIsInvalid) {
  WriteFile("FONTS.SIT", PatternBytes(400));
  // The archive exists, so it is the typed extension that fails; the command line accepts the same
  // full name.
  keys_ = {"FONTS.SIT\r"};
  EXPECT_EQ(Run(""), kExitFailure);
  ExpectFailureScreen();
}

TEST_F(RuntimeTest, PipedAnswersRepair) {
  // LF, CR and CR LF each end a piped answer. In the last case the line with the comma is not
  // accepted as an answer, and the next line is read instead.
  for (const char* piped : {"FONTS\n", "FONTS\r", "FONTS\r\n", "a,b\nFONTS\n"}) {
    SCOPED_TRACE(piped);
    WriteFile("FONTS.SIT", PatternBytes(400));
    input_redirected_ = true;
    keys_ = {piped};
    EXPECT_EQ(Run(""), kExitSuccess);
    ExpectTitleScreen();
    EXPECT_EQ(ReadFile("fixed.sit").size(), 400u - 112);
  }
}

TEST_F(RuntimeTest, StandardInputThatEndsIsFailure62OnTheFailureScreen) {
  WriteFile("FONTS.SIT", PatternBytes(400));
  input_redirected_ = true;
  // The input ends in the middle of a line, with no line end to complete the answer.
  keys_ = {"FON"};
  EXPECT_EQ(Run(""), kExitFailure);
  ExpectFailureScreen();
}

TEST_F(RuntimeTest, BreakAtThePromptEndsWithTheWaitPrompt) {
  WriteFile("FONTS.SIT", PatternBytes(400));
  // Ctrl-C breaks off the answer, and the last key satisfies the wait that follows. A break counts
  // as a success, not a failure.
  keys_ = {"abc", "\x03", "k"};
  EXPECT_EQ(Run("", 1), kExitSuccess);
  // The directory line, one entry, the free space, two empty lines, the prompt.
  EXPECT_EQ(console().RowText(6), Padded(".SIT to Convert: abc*Break*")) << DumpScreen(console());
  EXPECT_EQ(console().RowText(7), Padded("Hit any key to return to system"));
  EXPECT_EQ(console().cursor().row, 8);
  EXPECT_FALSE(Exists("fixed.sit"));
}

}  // namespace
}  // namespace kelmar
