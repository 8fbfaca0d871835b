// What a user reads back after a long listing, through libvterm and tmux: the scrollback and
// the screen hold every line in order, the shell's own first.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "scenario.h"
#include "support/tmux_session.h"

namespace kelmar::testing {
namespace {

// One listing to read back: the height of the terminal, the number of archives listed and the
// lines the shell printed before the run.
struct ReadBackCase {
  int rows;
  int archives;
  int shell_lines;
};

// {25, 100, 3} becomes "100ArchivesAt80x25". The shell's lines are not part of the name, so two
// cases that differ only in them would clash, and gtest needs unique names.
std::string CaseName(const ::testing::TestParamInfo<ReadBackCase>& param) {
  return std::to_string(param.param.archives) + "ArchivesAt80x" + std::to_string(param.param.rows);
}

// Three digits keep the names in the order of their numbers, N002 before N010, and of equal
// length, so that up to 999 no name is the beginning of another.
std::string ArchiveName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "N%03d", i);
  return name;
}

// A single byte is enough for archives that are only listed; tests that repair one pass longer
// contents.
void MakeArchives(const TempDir& dir, int archives, const std::string& bytes = "x") {
  for (int i = 1; i <= archives; ++i) WriteBytes(dir / (ArchiveName(i) + ".SIT"), bytes);
}

// The directory as the listing heads it: /tmp/ab becomes C:\TMP\AB.
std::string DirectoryLine(const TempDir& dir) {
  std::string line = "C:" + dir.path();
  for (char& c : line) c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
  return line;
}

// The bars make blanks at the end of a line visible in a failure message.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "|" + line + "|\n";
  return out;
}

// The shell's lines, then the directory line, every archive once and in order, the free-space
// line and the prompt.
void ExpectReadBack(const std::vector<std::string>& lines, const std::vector<std::string>& shell,
                    const std::string& directory_line, int archives) {
  SCOPED_TRACE(Joined(lines));
  // The position only moves forward, so each part has to come after the one before it. Lines above
  // the first shell line are skipped, and `shell` must not be empty.
  std::size_t at = 0;
  while (at < lines.size() && lines[at] != shell.front()) ++at;
  ASSERT_LT(at, lines.size()) << "no shell line";
  for (const std::string& line : shell) {
    ASSERT_LT(at, lines.size());
    EXPECT_EQ(lines[at++], line);
  }
  ASSERT_LT(at, lines.size());
  // No search here: the directory line has to follow the last shell line directly, so a lost or an
  // added row between them fails.
  EXPECT_EQ(lines[at++], directory_line);
  for (int i = 1; i <= archives; ++i) {
    // The listing pads a name to eight characters before its extension: "N001    .SIT".
    const std::string name = ArchiveName(i) + "    .SIT";
    // Counted over all the lines, not just from the current position, and several times within a
    // line, so a row that was scrolled out twice is noticed even when the order is right.
    int seen = 0;
    for (const std::string& line : lines) {
      for (std::size_t p = line.find(name); p != std::string::npos; p = line.find(name, p + 1)) {
        ++seen;
      }
    }
    EXPECT_EQ(seen, 1) << name;
    while (at < lines.size() && lines[at].find(name) == std::string::npos) ++at;
    // The position stays on the line where the name was found, because the next archive may stand
    // on that same line.
    ASSERT_LT(at, lines.size()) << name << " out of order";
  }
  while (at < lines.size() && lines[at].find(" Bytes free") == std::string::npos) ++at;
  ASSERT_LT(at, lines.size()) << "no free-space line after the archives";
  while (at < lines.size() && lines[at].rfind(".SIT to Convert:", 0) != 0) ++at;
  ASSERT_LT(at, lines.size()) << "no prompt after the free-space line";
}

// Heights below, at and above 25 rows. In the last case the 30 shell lines overflow the 10 rows
// before the program even starts, so the scrollback already holds lines when the listing begins.
const ReadBackCase kReadBackCases[] = {
    {25, 100, 3}, {24, 100, 3}, {20, 100, 3}, {40, 200, 3}, {10, 64, 30},
};

class ReadBackE2e : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(ReadBackE2e, TheScrollbackHoldsTheWholeListingAfterTheShellsLines) {
  const ReadBackCase c = GetParam();
  TempDir dir;
  MakeArchives(dir, c.archives);
  PtyOptions options = InDirectory(dir.path());
  options.rows = c.rows;
  // InDirectory puts a shell's line here; it is replaced by numbered lines, which can each be
  // checked.
  options.start_text.clear();
  std::vector<std::string> shell;
  for (int i = 1; i <= c.shell_lines; ++i) {
    shell.push_back("shell line " + std::to_string(i));
    options.start_text += shell.back() + "\r\n";
  }
  PtySession session(options);
  ASSERT_TRUE(session.WaitUntil([&] {
    // The height is passed on because RowWith looks at 25 rows by default: too many for the 10-row
    // case, too few for the 40-row one.
    return RowWith(session, ".SIT to Convert: ", c.rows) != 0 && session.screen().cursor_visible();
  })) << session.Dump();
  ExpectReadBack(session.screen().ScrollbackAndScreen(), shell, DirectoryLine(dir), c.archives);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReadBackE2e, ::testing::ValuesIn(kReadBackCases), CaseName);

class TmuxReadBackE2e : public ::testing::TestWithParam<ReadBackCase> {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test's body from running, so no session is started without tmux.
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(TmuxReadBackE2e, TheScrollbackHoldsTheWholeListingAfterTheShellsLines) {
  const ReadBackCase c = GetParam();
  TempDir dir;
  MakeArchives(dir, c.archives);
  TmuxOptions options;
  options.cwd = dir.path();
  options.rows = c.rows;
  // seq prints the numbers 1 to shell_lines, one on each line, which is what `shell` is filled
  // with below.
  options.shell_before = "seq 1 " + std::to_string(c.shell_lines);
  std::vector<std::string> shell;
  for (int i = 1; i <= c.shell_lines; ++i) shell.push_back(std::to_string(i));
  TmuxSession tmux(options);
  ASSERT_NE(tmux.WaitForRowStarting(".SIT to Convert:"), 0) << tmux.Dump();
  ExpectReadBack(tmux.ScrollbackAndScreen(), shell, DirectoryLine(dir), c.archives);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TmuxReadBackE2e, ::testing::ValuesIn(kReadBackCases), CaseName);

// After the title screen's clear: the shell's lines, the listing, the prompt with its answer,
// and straight after it the title screen's first row (the frame's corner), no empty row between.
void ExpectAnswerThenTitle(const std::vector<std::string>& lines,
                           const std::vector<std::string>& shell, const std::string& directory_line,
                           const std::string& corner) {
  SCOPED_TRACE(Joined(lines));
  ExpectReadBack(lines, shell, directory_line, 5);
  // A failed ASSERT in ExpectReadBack returns from that function only, so this one checks for the
  // answer itself. The whole line has to match, with the answer in lower case as it was typed.
  auto answer = std::find(lines.begin(), lines.end(), ".SIT to Convert: n003");
  ASSERT_NE(answer, lines.end());
  // There must be a line after the answer before answer[1] is read.
  ASSERT_NE(answer + 1, lines.end());
  EXPECT_EQ(answer[1].rfind(corner, 0), 0u) << "empty rows were pushed after the answer";
}

class RepairReadBackE2e : public ::testing::TestWithParam<int> {};

TEST_P(RepairReadBackE2e, TheListingAndTheAnswerStayInTheScrollback) {
  TempDir dir;
  MakeArchives(dir, 5, PatternBytes(2500));
  PtyOptions options = InDirectory(dir.path());
  options.rows = GetParam();
  options.start_text = "one\r\ntwo\r\nthree\r\n";
  PtySession session(options);
  // Three shell lines put the prompt on row 10, two rows below where FiveArchives has it with its
  // single line.
  ASSERT_TRUE(WaitForPrompt(session, 10)) << session.Dump();
  // Typed ahead with its Enter: no frame shows the answer before the title screen's clear.
  session.Send("n003\r");
  // The lines are read only after the exit, when the title screen has been drawn.
  ExpectEnded(session, 0);
  ExpectAnswerThenTitle(session.screen().ScrollbackAndScreen(), {"one", "two", "three"},
                        DirectoryLine(dir), "?");
}

TEST_P(RepairReadBackE2e, TheListingAndTheAnswerStayInTmuxsScrollback) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  MakeArchives(dir, 5, PatternBytes(2500));
  TmuxOptions options;
  options.cwd = dir.path();
  options.rows = GetParam();
  // The doubled backslashes leave \n for the shell's printf to turn into line ends.
  options.shell_before = "printf 'one\\ntwo\\nthree\\n'";
  TmuxSession tmux(options);
  ASSERT_EQ(tmux.WaitForRowStarting(".SIT to Convert:"), 10) << tmux.Dump();
  // Typed at once, with its Enter.
  tmux.SendKeys({"n003", "Enter"});
  EXPECT_EQ(tmux.WaitExit(), 0);
  ExpectAnswerThenTitle(tmux.ScrollbackAndScreen(), {"one", "two", "three"}, DirectoryLine(dir),
                        "\u2554");
}

// Both tests of the suite run at each height, and the names come out as "24Rows" and "25Rows".
INSTANTIATE_TEST_SUITE_P(Rows, RepairReadBackE2e, ::testing::Values(24, 25),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return std::to_string(param.param) + "Rows";
                         });

// A run from the command line: what ends it is `tail`, the first row of its screen that row.
struct CommandLineCase {
  const char* tail;
  int rows;
  int columns;
};

std::string CommandLineName(const ::testing::TestParamInfo<CommandLineCase>& param) {
  std::string name;
  for (const char* c = param.param.tail; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  }
  return name + "At" + std::to_string(param.param.columns) + "x" + std::to_string(param.param.rows);
}

const CommandLineCase kCommandLineCases[] = {
    {"FONTS", 24, 80}, {"FONTS", 40, 120}, {"/H", 24, 80},
    {"/H", 40, 120},   {"NOSUCH", 24, 80}, {"NOSUCH", 40, 120},
};

// The shell's lines and the command line, then at once the run's last screen: not one empty
// row pushed in between.
void ExpectShellThenScreen(const std::vector<std::string>& lines, int rows,
                           const std::vector<std::string>& shell) {
  SCOPED_TRACE(Joined(lines));
  ASSERT_GE(lines.size(), static_cast<std::size_t>(rows) + shell.size());
  const std::size_t scrolled = lines.size() - static_cast<std::size_t>(rows);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(scrolled)),
            shell);
}

class CommandLineReadBackE2e : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineReadBackE2e, PushesTheShellsLinesAndNoEmptyRow) {
  const CommandLineCase c = GetParam();
  TempDir dir;
  WriteBytes(dir / "FONTS.SIT", PatternBytes(2500));
  const std::string command_line = std::string("$ kelmar ") + c.tail;
  PtyOptions options = InDirectory(dir.path(), {c.tail});
  options.rows = c.rows;
  options.columns = c.columns;
  options.start_text = "1\r\n2\r\n3\r\n" + command_line + "\r\n";
  PtySession session(options);
  ExpectEnded(session, std::string(c.tail) == "NOSUCH" ? 1 : 0);
  std::vector<std::string> scrollback = session.screen().scrollback();
  EXPECT_EQ(scrollback, (std::vector<std::string>{"1", "2", "3", command_line})) << session.Dump();
}

TEST_P(CommandLineReadBackE2e, PushesTheShellsLinesAndNoEmptyRowInTmux) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const CommandLineCase c = GetParam();
  TempDir dir;
  WriteBytes(dir / "FONTS.SIT", PatternBytes(2500));
  const std::string command_line = std::string("$ kelmar ") + c.tail;
  TmuxOptions options;
  options.cwd = dir.path();
  options.rows = c.rows;
  options.columns = c.columns;
  options.args = {c.tail};
  options.shell_before = "seq 1 3; echo '" + command_line + "'";
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.WaitExit().has_value()) << tmux.Dump();
  ExpectShellThenScreen(tmux.ScrollbackAndScreen(), c.rows, {"1", "2", "3", command_line});
}

INSTANTIATE_TEST_SUITE_P(Tails, CommandLineReadBackE2e, ::testing::ValuesIn(kCommandLineCases),
                         CommandLineName);

// Started with the cursor after the shell's text on its row: that row goes up into the
// scrollback whole, and the title screen is drawn below it, never over it.
TEST(MidRowStartE2e, TheRowBegunGoesToTheScrollbackAboveTheTitle) {
  // Below two shell lines, and on the last row of an 80 x 25 and an 80 x 24 terminal.
  for (auto [lines, rows] : {std::pair{2, 25}, std::pair{24, 25}, std::pair{23, 24}}) {
    SCOPED_TRACE(std::to_string(lines) + " lines on " + std::to_string(rows) + " rows");
    TempDir dir;
    PtyOptions options = InDirectory(dir.path(), {"/H"});
    options.rows = rows;
    options.start_text.clear();
    std::vector<std::string> shell;
    for (int i = 1; i <= lines; ++i) {
      shell.push_back(std::to_string(i));
      options.start_text += shell.back() + "\r\n";
    }
    options.start_text += "abc";
    shell.push_back("abc");
    PtySession session(options);
    ExpectEnded(session, 0);
    EXPECT_EQ(session.screen().scrollback(), shell) << session.Dump();
    ExpectTitleScreen(session);
  }
}

// Begun mid-row on the last row of a full terminal, a listing that scrolls sends that row and
// every one of its own to the scrollback, in order.
TEST(MidRowStartE2e, AListingBegunOnTheLastRowScrollsEveryRowAway) {
  TempDir dir;
  MakeArchives(dir, 100);
  PtyOptions options = InDirectory(dir.path());
  options.start_text.clear();
  std::vector<std::string> shell;
  for (int i = 1; i <= 24; ++i) {
    shell.push_back(std::to_string(i));
    options.start_text += shell.back() + "\r\n";
  }
  options.start_text += "abc";
  PtySession session(options);
  ASSERT_TRUE(session.WaitUntil([&] {
    return RowWith(session, kPrompt) != 0 && session.screen().cursor_visible();
  })) << session.Dump();
  ExpectReadBack(session.screen().ScrollbackAndScreen(), shell, "abc" + DirectoryLine(dir), 100);
}

// An ending with the key line shown: the line is blanked, and the rows pushed before the title
// end with the run's last text, no empty row after it.
TEST(KeyLineEndingReadBackE2e, NoEmptyRowIsPushedForTheKeyLine) {
  TempDir dir;
  MakeArchives(dir, 5);
  PtyOptions options = InDirectory(dir.path());
  PtySession session(options);
  ASSERT_TRUE(WaitForPrompt(session, 8)) << session.Dump();
  session.Send("\x14");
  ASSERT_TRUE(session.WaitUntil([&] { return session.RowUtf8(25).rfind("1 ", 0) == 0; }))
      << session.Dump();
  session.Send("\r");
  ExpectEnded(session, 0);
  const std::vector<std::string>& scrollback = session.screen().scrollback();
  ASSERT_FALSE(scrollback.empty());
  EXPECT_EQ(scrollback.back(), "No file name entered.") << Joined(scrollback);
  ExpectTitleScreen(session);
}

TEST(MidRowStartE2e, TheRowBegunGoesToTmuxsScrollbackAboveTheTitle) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  TmuxOptions options;
  options.cwd = dir.path();
  options.args = {"/H"};
  options.shell_before = "seq 1 2; printf abc";
  TmuxSession tmux(options);
  ASSERT_EQ(tmux.WaitExit(), 0) << tmux.Dump();
  ExpectShellThenScreen(tmux.ScrollbackAndScreen(), options.rows, {"1", "2", "abc"});
  EXPECT_EQ(tmux.Row(1).rfind("\u2554", 0), 0u) << tmux.Dump();
}

}  // namespace
}  // namespace kelmar::testing
