// Ctrl-T's function-key line at every terminal size, through libvterm and tmux: a second
// Ctrl-T gives its row back, and no ending leaves it behind.
#include <signal.h>

#include <algorithm>

#include "scenario.h"
#include "support/tmux_session.h"

namespace kelmar::testing {
namespace {

// Ten labels, each padded to 8 columns, make exactly 80 characters, the form in which RowBytes
// gives a row with its trailing blanks.
const std::string kKeyLine =
    "1       2       3       4       5       6       7       8       9       10      ";
// The same line for the tmux tests, whose rows come without trailing blanks: 9 labels of 8 columns
// and the two digits of 10 make 74 characters.
const std::string kKeyLineTrimmed =
    "1       2       3       4       5       6       7       8       9"
    "       10";

// The order matters: EndingName uses the value as an index into its names.
enum class Ending { kBreak, kEmptyAnswer, kFailure, kSigterm };

// One ending at one terminal height; the key line is expected on the last row, so `rows` is also
// the row to look at.
struct EndingCase {
  Ending ending;
  int rows;
};

// Builds the case's part of the test name from letters and digits alone, as GoogleTest requires:
// kBreak at 24 rows gives Break24Rows. Names must differ within a suite, so the height is part of
// them.
std::string EndingName(const ::testing::TestParamInfo<EndingCase>& param) {
  static const char* const kNames[] = {"Break", "EmptyAnswer", "Failure", "Sigterm"};
  return kNames[static_cast<int>(param.param.ending)] + std::to_string(param.param.rows) + "Rows";
}

// Pairs each height with each of the four endings, so {24, 25, 30} gives 12 cases.
std::vector<EndingCase> AllEndings(std::initializer_list<int> rows) {
  std::vector<EndingCase> cases;
  for (int r : rows) {
    for (Ending e : {Ending::kBreak, Ending::kEmptyAnswer, Ending::kFailure, Ending::kSigterm}) {
      cases.push_back({e, r});
    }
  }
  return cases;
}

// At 80 x 24, started on row 1: the prompt on row 7, the text area's rows 1 to 24 in view.
TEST(KeyLineE2e, ASecondCtrlTGivesRow24BackAt80x24) {
  FiveArchives run([](PtyOptions& options) {
    options.rows = 24;
    options.start_text.clear();
  });
  PtySession& session = run.session;
  ASSERT_TRUE(WaitForPrompt(session, 7)) << session.Dump();
  session.Send("se");
  ASSERT_TRUE(session.WaitForText(7, ".SIT to Convert: se")) << session.Dump();
  // Rows 1 to 23 only, row 1 at index 0; row 24 is the one that Ctrl-T changes and is checked by
  // itself.
  std::vector<std::string> before;
  for (int row = 1; row <= 23; ++row) before.push_back(session.RowUtf8(row));
  session.Send("\x14");
  ASSERT_TRUE(session.WaitUntil([&] { return session.RowBytes(24) == kKeyLine; }))
      << session.Dump();
  session.Send("\x14");
  ASSERT_TRUE(session.WaitUntil([&] { return session.RowBytes(24) == Padded(""); }))
      << session.Dump();
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(session.RowUtf8(row), before[static_cast<std::size_t>(row - 1)]) << row;
  }
  EXPECT_EQ(session.cursor_row(), 7);
  // The prompt and its blank take 17 columns, so the answer starts in column 18 and the cursor
  // stands in column 20 after "se".
  EXPECT_EQ(session.cursor_column(), 20);
  // Completes the "se" typed before the two Ctrl-T presses: the repair of SERIF succeeds only if
  // the key line left the half-typed answer intact.
  session.Send("rif\r");
  ExpectEnded(session, 0);
  EXPECT_TRUE(ReadBytes(run.dir / "fixed.sit") == RepairedBytes(PatternBytes(2500)));
}

class KeyLineEndingE2e : public ::testing::TestWithParam<EndingCase> {};

// Shows the key line, ends the run in one of four ways, then looks for the line on the whole
// screen.
TEST_P(KeyLineEndingE2e, LeavesNoKeyLineBehind) {
  const EndingCase c = GetParam();
  FiveArchives run([&](PtyOptions& options) { options.rows = c.rows; });
  PtySession& session = run.session;
  ASSERT_TRUE(WaitForPrompt(session, 8)) << session.Dump();
  session.Send("\x14");
  ASSERT_TRUE(session.WaitUntil([&] { return session.RowBytes(c.rows).substr(0, 80) == kKeyLine; }))
      << session.Dump();
  switch (c.ending) {
    case Ending::kBreak:
      session.Send("\x03");
      ASSERT_TRUE(session.WaitUntil([&] {
        return RowWith(session, "Hit any key to return to system", c.rows) != 0;
      })) << session.Dump();
      // The wait drops keys typed during its pause.
      session.WaitUntil([&] {
        // Each round sends one key and gives the run 300 ms to exit; ExpectEnded below then judges
        // the outcome, so the result of the loop itself is not needed.
        session.Send("x");
        return session.WaitUntil([&] { return session.exited(); }, std::chrono::milliseconds(300));
      });
      ExpectEnded(session, 0);
      break;
    case Ending::kEmptyAnswer:
      session.Send("\r");
      ExpectEnded(session, 0);
      break;
    case Ending::kFailure:
      session.Send("fontz\r");
      ExpectEnded(session, 1);
      ExpectFailureScreen(session);
      break;
    case Ending::kSigterm:
      session.Kill(SIGTERM);
      // The run must be reported as ended by the signal itself, not by an exit code, and still
      // have put the terminal's settings back first.
      EXPECT_EQ(session.WaitExit().signal, SIGTERM);
      EXPECT_TRUE(SameSettings(session.Settings(), session.settings_before()));
      break;
  }
  // Looks at every row, not just the last, because output written at the end can scroll a leftover
  // key line upwards.
  for (int row = 1; row <= c.rows; ++row) {
    EXPECT_NE(session.RowBytes(row).substr(0, 80), kKeyLine) << row << "\n" << session.Dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, KeyLineEndingE2e, ::testing::ValuesIn(AllEndings({24, 25, 30})),
                         EndingName);

// Ctrl-C at the prompt, then a key once the break notice asks for one.
void BreakInTmux(TmuxSession& tmux) {
  tmux.SendKeys({"C-c"});
  // A fatal failure here returns from this helper alone, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop their own test too.
  ASSERT_NE(tmux.WaitForRowStarting("Hit any key"), 0) << tmux.Dump();
  // The wait drops keys typed during its pause.
  tmux.WaitUntil([&] {
    tmux.Type("x");
    return tmux.WaitExit(std::chrono::milliseconds(300)).has_value();
  });
  EXPECT_EQ(tmux.WaitExit(), 0);
}

class TmuxKeyLineE2e : public ::testing::TestWithParam<EndingCase> {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so the body needs no check of its own.
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
};

// Has a suite name of its own because GoogleTest does not let a plain TEST share a suite with the
// TEST_P tests of a fixture.
TEST(TmuxKeyLineTwiceE2e, ASecondCtrlTGivesRow24BackAt80x24) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  FiveArchivesAndADirectory(dir);
  TmuxOptions options;
  options.cwd = dir.path();
  options.rows = 24;
  TmuxSession tmux(options);
  ASSERT_EQ(tmux.WaitForRowStarting(".SIT to Convert:"), 7) << tmux.Dump();
  const std::vector<std::string> before = tmux.Screen();
  tmux.SendKeys({"C-t"});
  ASSERT_TRUE(tmux.WaitUntil([&] { return tmux.Row(24) == kKeyLineTrimmed; })) << tmux.Dump();
  tmux.SendKeys({"C-t"});
  ASSERT_TRUE(tmux.WaitUntil([&] { return tmux.Row(24).empty(); })) << tmux.Dump();
  // Compares the whole screen, row 24 included, with the one saved before the first Ctrl-T.
  EXPECT_EQ(tmux.Screen(), before);
  EXPECT_EQ(tmux.cursor_row(), 7);
  EXPECT_EQ(tmux.cursor_column(), 18);
}

TEST_P(TmuxKeyLineE2e, LeavesNoKeyLineBehind) {
  const EndingCase c = GetParam();
  TempDir dir;
  FiveArchivesAndADirectory(dir);
  TmuxOptions options;
  options.cwd = dir.path();
  options.rows = c.rows;
  // One line printed ahead of the run moves the prompt from row 7 to row 8.
  options.shell_before = "echo '$ kelmar'";
  TmuxSession tmux(options);
  ASSERT_EQ(tmux.WaitForRowStarting(".SIT to Convert:"), 8) << tmux.Dump();
  tmux.SendKeys({"C-t"});
  ASSERT_TRUE(tmux.WaitUntil([&] { return tmux.Row(c.rows) == kKeyLineTrimmed; })) << tmux.Dump();
  switch (c.ending) {
    case Ending::kBreak:
      ASSERT_NO_FATAL_FAILURE(BreakInTmux(tmux));
      break;
    case Ending::kEmptyAnswer:
      tmux.SendKeys({"Enter"});
      EXPECT_EQ(tmux.WaitExit(), 0);
      break;
    case Ending::kFailure:
      tmux.Type("fontz");
      tmux.SendKeys({"Enter"});
      EXPECT_EQ(tmux.WaitExit(), 1);
      EXPECT_EQ(tmux.Row(10), "Something isn't right.") << tmux.Dump();
      break;
    case Ending::kSigterm:
      tmux.Kill(SIGTERM);
      // Here the status comes in the shell's form, 128 plus the signal number, so SIGTERM (15)
      // gives 143.
      EXPECT_EQ(tmux.WaitExit(), 128 + SIGTERM);
      break;
  }
  // Includes the scrollback, since a key line that scrolled off the top would still have been left
  // behind.
  for (const std::string& line : tmux.ScrollbackAndScreen()) {
    EXPECT_NE(line, kKeyLineTrimmed) << tmux.Dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, TmuxKeyLineE2e, ::testing::ValuesIn(AllEndings({24, 25})),
                         EndingName);

// At 80 x 24 under 18 shell lines the listing leaves the prompt on the last row, so a Ctrl-T
// slides the window down a row: the rows that leave the top go to the scrollback, and nothing of
// the shell's or the listing's is lost, whatever the ending and however often Ctrl-T was pressed.
enum class TmuxEnding { kRepair, kFailure, kBreak, kEscThenEnter };

// The ending's value is an index into the names in SlideName, so the two lists must keep the same
// order.
struct SlideCase {
  TmuxEnding ending;
  int presses;  // Ctrl-T: odd ends with the key line shown
};

std::string SlideName(const ::testing::TestParamInfo<SlideCase>& param) {
  static const char* const kNames[] = {"Repair", "Failure", "Break", "EscThenEnter"};
  return kNames[static_cast<int>(param.param.ending)] + std::to_string(param.param.presses) +
         "Presses";
}

std::vector<SlideCase> AllSlides() {
  std::vector<SlideCase> cases;
  for (TmuxEnding e :
       {TmuxEnding::kRepair, TmuxEnding::kFailure, TmuxEnding::kBreak, TmuxEnding::kEscThenEnter}) {
    // One press shows the line, two hide it again, and three show it once more after the window
    // has already slid.
    for (int presses : {1, 2, 3}) cases.push_back({e, presses});
  }
  return cases;
}

class TmuxSlideE2e : public ::testing::TestWithParam<SlideCase> {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(TmuxSlideE2e, EveryShellLineAndListingRowCanBeReadBack) {
  const SlideCase c = GetParam();
  TempDir dir;
  FiveArchivesAndADirectory(dir);
  TmuxOptions options;
  options.cwd = dir.path();
  options.rows = 24;
  options.shell_before = "seq 1 18";
  TmuxSession tmux(options);
  // The 18 numbers put the directory line on row 19, and the prompt six rows below it would be row
  // 25. The screen therefore scrolls once: "1" goes to the scrollback, 2 to 18 fill rows 1 to 17,
  // and the listing starts on row 18.
  ASSERT_EQ(tmux.WaitForRowStarting(".SIT to Convert:"), 24) << tmux.Dump();
  std::vector<std::string> listing = tmux.Screen();
  listing.erase(listing.begin(), listing.begin() + 17);  // from the directory line on
  listing.erase(std::remove(listing.begin(), listing.end(), std::string()), listing.end());
  // The directory line, two rows of names, the free bytes and the prompt; the two blank rows
  // between are dropped.
  ASSERT_EQ(listing.size(), 5u) << tmux.Dump();
  for (int press = 1; press <= c.presses; ++press) {
    tmux.SendKeys({"C-t"});
    const bool shown = press % 2 == 1;
    ASSERT_TRUE(tmux.WaitUntil([&] {
      // With the key line shown the prompt must have moved up to row 23; hidden, the prompt is
      // back on row 24.
      return shown ? tmux.Row(24) == kKeyLineTrimmed && tmux.Row(23).rfind(".SIT", 0) == 0
                   : tmux.Row(24).rfind(".SIT", 0) == 0;
    })) << tmux.Dump();
  }
  switch (c.ending) {
    case TmuxEnding::kRepair:
      tmux.Type("serif");
      tmux.SendKeys({"Enter"});
      EXPECT_EQ(tmux.WaitExit(), 0);
      break;
    case TmuxEnding::kFailure:
      tmux.Type("fontz");
      tmux.SendKeys({"Enter"});
      EXPECT_EQ(tmux.WaitExit(), 1);
      break;
    case TmuxEnding::kBreak:
      ASSERT_NO_FATAL_FAILURE(BreakInTmux(tmux));
      break;
    case TmuxEnding::kEscThenEnter:
      // Esc drops what was typed; Enter only once it has, so that the two come apart.
      tmux.Type("serif");
      // The five letters of "serif" take the cursor from column 18 to 23; column 18 again means
      // that Esc has been handled.
      ASSERT_TRUE(tmux.WaitUntil([&] { return tmux.cursor_column() == 23; })) << tmux.Dump();
      tmux.SendKeys({"Escape"});
      ASSERT_TRUE(tmux.WaitUntil([&] { return tmux.cursor_column() == 18; })) << tmux.Dump();
      tmux.SendKeys({"Enter"});
      EXPECT_EQ(tmux.WaitExit(), 0);
      break;
  }
  std::vector<std::string> expected;
  for (int i = 1; i <= 18; ++i) expected.push_back(std::to_string(i));
  // Leaves out the prompt, the last entry, because its row may now hold an answer; it is looked
  // for by its beginning further down.
  expected.insert(expected.end(), listing.begin(), listing.end() - 1);
  const std::vector<std::string> lines = tmux.ScrollbackAndScreen();
  std::string all;
  for (const std::string& line : lines) all += "|" + line + "|\n";
  // Each in order, the prompt's row with whatever answer it took.
  std::size_t at = 0;
  // `at` only moves forward, so a line that survives but stands out of order counts as lost. Other
  // rows in between are passed over.
  for (const std::string& line : expected) {
    while (at < lines.size() && lines[at] != line) ++at;
    ASSERT_LT(at, lines.size()) << "lost: " << line << "\n" << all;
  }
  while (at < lines.size() && lines[at].rfind(".SIT to Convert:", 0) != 0) ++at;
  EXPECT_LT(at, lines.size()) << "lost: the prompt\n" << all;
  for (const std::string& line : lines) EXPECT_NE(line, kKeyLineTrimmed) << all;
}

INSTANTIATE_TEST_SUITE_P(Endings, TmuxSlideE2e, ::testing::ValuesIn(AllSlides()), SlideName);

}  // namespace
}  // namespace kelmar::testing
