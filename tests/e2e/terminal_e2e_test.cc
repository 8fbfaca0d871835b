#include <signal.h>

#include <cstring>
#include <regex>
#include <thread>

#include "scenario.h"
#include "screens/title_screen.h"

namespace kelmar::testing {
namespace {

// Ten fields of 8 columns, 80 in all: the full row of an 80-column terminal, so it can be compared
// with RowBytes as it stands.
const std::string kKeyLine =
    "1       2       3       4       5       6       7       8       9       10      ";

class TerminalAtThePromptE2e : public AtThePrompt {};

// The title row `row` (from 1) as far as `columns` show it from the left.
std::string TitleRow(int row, int columns) {
  // Rows count from 1 but the vector from 0. Padding comes before the cut, so a short row still
  // gives `columns` characters with its trailing blanks.
  return Padded(TitleScreenRows()[static_cast<std::size_t>(row - 1)])
      .substr(0, static_cast<std::size_t>(columns));
}

TEST(TerminalE2e, EightyByTwentyFourKeepsThePromptInViewWithTheKeyLine) {
  FiveArchives run([](PtyOptions& options) {
    options.rows = 24;
    // A full terminal: the run starts on its last row.
    options.start_text.clear();
    // 23 lines, each ended by a line feed, leave the cursor on row 24.
    for (int i = 1; i <= 23; ++i) options.start_text += "history " + std::to_string(i) + "\r\n";
  });
  PtySession& session = run.session;
  ASSERT_TRUE(WaitForPrompt(session, 24)) << session.Dump();
  // The prompt stands six rows below the directory line: 8 and 2 when the run starts near the top,
  // 24 and 18 here. The listing has scrolled up as a whole.
  EXPECT_EQ(session.RowBytes(18).substr(0, 3), "C:\\");
  session.Send("se");
  ASSERT_TRUE(session.WaitForText(24, ".SIT to Convert: se")) << session.Dump();
  // Ctrl-T: the key line on the last row, the prompt one row up, still in view.
  session.Send("\x14");
  ASSERT_TRUE(session.WaitUntil([&] { return session.RowBytes(24) == kKeyLine; }))
      << session.Dump();
  EXPECT_EQ(session.RowBytes(23), Padded(".SIT to Convert: se"));
  EXPECT_EQ(session.cursor_row(), 23);
  // The prompt is 17 columns wide and two letters follow, so the cursor is on 17 + 2 + 1 = 20.
  // With all of serif typed it is on 23.
  EXPECT_EQ(session.cursor_column(), 20);
  session.Send("rif");
  ASSERT_TRUE(session.WaitForText(23, ".SIT to Convert: serif")) << session.Dump();
  // Hiding the key line frees the last row, and the prompt moves back down to it with the letters
  // typed meanwhile.
  session.Send("\x14");
  ASSERT_TRUE(session.WaitForText(24, ".SIT to Convert: serif")) << session.Dump();
  // The directory line is on row 18 again, so the whole view has moved back and not the prompt row
  // alone.
  EXPECT_EQ(session.RowBytes(18).substr(0, 3), "C:\\");
  EXPECT_EQ(session.cursor_row(), 24);
  EXPECT_EQ(session.cursor_column(), 23);
  session.Send("\r");
  ExpectEnded(session, 0);
  ExpectTitleScreen(session);
  EXPECT_TRUE(ReadBytes(run.dir / "fixed.sit") == RepairedBytes(PatternBytes(2500)));
}

TEST(TerminalE2e, SixtyColumnsFollowTheAnswerAcross) {
  FiveArchives run([](PtyOptions& options) { options.columns = 60; });
  PtySession& session = run.session;
  ASSERT_TRUE(WaitForPrompt(session, 8)) << session.Dump();
  std::string typed;
  // 50 letters, a to z and round again, so that a window shifted by even one column shows a
  // different row.
  for (int i = 0; i < 50; ++i) typed += static_cast<char>('a' + i % 26);
  session.Send(typed);
  // The prompt's 17 columns and 50 typed: the cursor on the screen's column
  // 68, which the terminal shows on its last.
  const std::string shown = (kPrompt + typed).substr(8) + " ";
  // Column 68 on the last of 60 columns puts column 9 on the first, so 8 characters are cut off:
  // 67 - 8 = 59 characters and the blank under the cursor fill the row.
  ASSERT_TRUE(session.WaitUntil([&] { return session.RowUtf8(8) == shown; })) << session.Dump();
  EXPECT_EQ(session.cursor_row(), 8);
  EXPECT_EQ(session.cursor_column(), 60);
  // Esc erases the answer; the window stays, since the cursor is in view.
  session.Send("\x1b");
  ASSERT_TRUE(session.WaitUntil([&] {
    return session.RowUtf8(8) == Padded(kPrompt).substr(8, 60);
  })) << session.Dump();
  // The cursor is back on the screen's column 18, right after the prompt. With 8 columns cut off
  // on the left that is 18 - 8 = 10.
  EXPECT_EQ(session.cursor_column(), 10);
  session.Send("serif\r");
  ExpectEnded(session, 0);
  // The title screen is expected from column 1, not from column 9, where the answer's window
  // began.
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(session.RowBytes(row), TitleRow(row, 60)) << row << "\n" << session.Dump();
  }
  EXPECT_EQ(session.cursor_row(), 24);
  EXPECT_EQ(session.cursor_column(), 1);
}

TEST_F(TerminalAtThePromptE2e, AResizeAtThePromptRedrawsTheWindow) {
  session.Send("se");
  ASSERT_TRUE(session.WaitForText(8, ".SIT to Convert: se")) << session.Dump();

  session.Resize(30, 100);
  ASSERT_TRUE(session.WaitUntil([&] {
    // rfind with position 0 tests for a prefix, since the row is now 100 columns wide. Row 4 is
    // waited for as well, so that the listing is known to be redrawn and not the prompt alone.
    return session.RowBytes(8).rfind(".SIT to Convert: se", 0) == 0 &&
           session.RowBytes(4).rfind("SERIF   .SIT", 0) == 0;
  })) << session.Dump();
  EXPECT_EQ(session.cursor_row(), 8);
  EXPECT_EQ(session.cursor_column(), 20);
  session.Send("\x14");  // the key line goes to the new last row
  ASSERT_TRUE(session.WaitUntil([&] { return session.RowBytes(30).substr(0, 80) == kKeyLine; }))
      << session.Dump();
  // Hides the key line again, so that the next resize starts without it.
  session.Send("\x14");

  session.Resize(20, 70);
  ASSERT_TRUE(session.WaitUntil([&] {
    return session.RowBytes(8) == Padded(".SIT to Convert: se").substr(0, 70) &&
           session.RowBytes(4).rfind("SERIF   .SIT", 0) == 0;
  })) << session.Dump();
  EXPECT_EQ(session.cursor_row(), 8);
  EXPECT_EQ(session.cursor_column(), 20);
  session.Send("rif\r");
  ExpectEnded(session, 0);
  // The title screen's last rows, with the cursor on the terminal's last row.
  for (int row = 1; row <= 19; ++row) {
    // Row 20 holds the cursor, which leaves 19 rows for the title: terminal row 1 shows title row
    // 5, and row 19 shows title row 23.
    EXPECT_EQ(session.RowBytes(row), TitleRow(row + 4, 70)) << row << "\n" << session.Dump();
  }
  EXPECT_EQ(session.cursor_row(), 20);
  EXPECT_EQ(session.cursor_column(), 1);
  EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == RepairedBytes(PatternBytes(2500)));
}

TEST_F(TerminalAtThePromptE2e, AStopFromOutsideGivesTheTerminalBackAndAContinueTakesItAgain) {
  // Kept so that after the continue these same settings can be required, not just some that differ
  // from the shell's.
  const struct termios running = session.Settings();
  EXPECT_FALSE(SameSettings(running, session.settings_before())) << "not in raw mode";
  session.Send("se");
  ASSERT_TRUE(session.WaitForText(8, ".SIT to Convert: se")) << session.Dump();

  session.Kill(SIGTSTP);
  // The stop has to be seen before the settings are read: until then the program may still hold
  // the terminal in raw mode.
  ASSERT_TRUE(session.WaitStopped()) << session.Dump();
  EXPECT_TRUE(SameSettings(session.Settings(), session.settings_before()));
  // The stop can be seen before its last output has been read, so the cursor gets time to appear.
  // The result is dropped because the next line gives the verdict.
  session.WaitUntil([&] { return session.screen().cursor_visible(); });
  EXPECT_TRUE(session.screen().cursor_visible());

  session.Kill(SIGCONT);
  ASSERT_TRUE(session.WaitUntil([&] {
    // All three must hold at once: the raw settings, the half-typed answer and the cursor. Keys
    // sent earlier could meet settings that are still the shell's.
    return SameSettings(session.Settings(), running) &&
           session.RowBytes(8).rfind(".SIT to Convert: se", 0) == 0 &&
           session.screen().cursor_visible();
  })) << session.Dump();
  EXPECT_EQ(session.RowBytes(3).substr(0, 12), "A       .SIT");
  session.Send("rif\r");
  ExpectEnded(session, 0);
  ExpectTitleScreen(session);
  EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == RepairedBytes(PatternBytes(2500)));
}

// Every ending hides a shown function-key line: a stop and a signal from outside as well.
TEST_F(TerminalAtThePromptE2e, AStopOrASignalLeavesNoFunctionKeyLineBehind) {
  session.Send("se\x14");
  // On 25 rows the last row is free below the prompt on row 8, so the key line appears without
  // moving the prompt.
  ASSERT_TRUE(session.WaitUntil([&] { return session.RowBytes(25) == kKeyLine; }))
      << session.Dump();

  session.Kill(SIGTSTP);
  ASSERT_TRUE(session.WaitStopped()) << session.Dump();
  // The cursor was visible before the stop too, so wait for the row itself: the give-back's
  // bytes may still be on their way when the stop is seen.
  ASSERT_TRUE(session.WaitUntil([&] {
    return session.RowBytes(25) == Padded("") && session.screen().cursor_visible();
  })) << session.Dump();
  EXPECT_EQ(session.cursor_row(), 8);
  EXPECT_EQ(session.cursor_column(), 20);

  session.Kill(SIGCONT);
  // The key line is part of what the continue restores, and its return shows that the program runs
  // again before SIGTERM is sent.
  ASSERT_TRUE(session.WaitUntil([&] { return session.RowBytes(25) == kKeyLine; }))
      << session.Dump();
  session.Kill(SIGTERM);
  const ExitStatus status = session.WaitExit();
  EXPECT_EQ(status.signal, SIGTERM);
  EXPECT_EQ(session.RowBytes(25), Padded("")) << session.Dump();
  // After the signal the prompt row stays as it was, with the cursor behind the letters. No title
  // screen is drawn over it, unlike after a finished run.
  EXPECT_EQ(session.RowBytes(8), Padded(".SIT to Convert: se"));
  EXPECT_EQ(session.cursor_row(), 8);
  EXPECT_EQ(session.cursor_column(), 20);
  EXPECT_TRUE(SameSettings(session.Settings(), session.settings_before()));
}

TEST_F(TerminalAtThePromptE2e, AWholeRunSendsNoColour) {
  session.Send("a,b\r");  // "Redo from start" too
  // The refused answer costs three rows: the prompt comes back on row 11 instead of row 8.
  ASSERT_TRUE(WaitForPrompt(session, 11)) << session.Dump();
  session.Send("serif\r");
  ExpectEnded(session, 0);
  ExpectTitleScreen(session);
  // Matches an escape sequence that ends in m, with or without digits, semicolons or colons before
  // it. A plain reset such as ESC [0m counts as well, while the cursor query ESC [6n does not.
  EXPECT_FALSE(std::regex_search(session.output(), std::regex("\x1b\\[[0-9;:]*m")))
      << "a colour sequence was sent";
}

TEST(TerminalE2e, AnEnterTypedBeforeTheStartIsEnter) {
  // With ICRNL set, a terminal turns a carriage return into a line feed as it arrives. An Enter
  // that comes before raw mode can therefore reach the program as a line feed and must still end
  // the answer.
  FiveArchives run([](PtyOptions& options) { options.typed_ahead = "serif\r"; });
  PtySession& session = run.session;
  ExpectEnded(session, 0);
  ExpectTitleScreen(session);
  EXPECT_TRUE(ReadBytes(run.dir / "fixed.sit") == RepairedBytes(PatternBytes(2500)));
}

TEST(TerminalE2e, KeysTypedDuringTheCursorQueryReachTheAnswer) {
  FiveArchives run([](PtyOptions& options) { options.hold_answers = true; });
  PtySession& session = run.session;
  ASSERT_TRUE(
      session.WaitUntil([&] { return session.output().find("\x1b[6n") != std::string::npos; }));
  // The keys go into the input ahead of the report, so the program has to pick the report out from
  // behind them and keep the two letters for the answer.
  session.Send("se");
  session.ReleaseAnswers();
  // On row 8 when the answer came within the wait, else from the last row.
  ASSERT_TRUE(session.WaitUntil([&] {
    return RowWith(session, ".SIT to Convert: se") != 0 && session.screen().cursor_visible();
  })) << session.Dump();
  session.Send("rif\r");
  ExpectEnded(session, 0);
  EXPECT_TRUE(ReadBytes(run.dir / "fixed.sit") == RepairedBytes(PatternBytes(2500)));
  // Input left unread would reach the shell as if typed after the run.
  EXPECT_EQ(session.PendingInput(), 0);
}

TEST(TerminalE2e, ASplitAndLateCursorReportNeverBecomesKeys) {
  FiveArchives run([](PtyOptions& options) { options.hold_answers = true; });
  PtySession& session = run.session;
  ASSERT_TRUE(
      session.WaitUntil([&] { return session.output().find("\x1b[6n") != std::string::npos; }));
  // Lets only the first piece of the report through, so that the program holds an unfinished
  // escape sequence when its wait ends.
  session.ReleaseAnswers(3);
  // Well past the start-up wait: the program takes the cursor to stand on
  // the last row, and the report's rest comes at the prompt.
  ASSERT_TRUE(WaitForPrompt(session, 24)) << session.Dump();
  session.ReleaseAnswers();
  session.Send("serif");
  ASSERT_TRUE(session.WaitForText(24, ".SIT to Convert: serif")) << session.Dump();
  // A report has the form ESC [ row ; column R. If its late rest were taken for keys, those
  // characters would stand in front of serif, so the whole row is compared.
  EXPECT_EQ(session.RowBytes(24), Padded(".SIT to Convert: serif"));
  session.Send("\r");
  ExpectEnded(session, 0);
  EXPECT_TRUE(ReadBytes(run.dir / "fixed.sit") == RepairedBytes(PatternBytes(2500)));
  EXPECT_EQ(session.PendingInput(), 0);
}

TEST(TerminalE2e, ACommandLineRunAsksWhereTheCursorIsAndLeavesNoAnswerBehind) {
  for (const char* tail : {"serif", "/H", "FONTZ"}) {
    SCOPED_TRACE(tail);
    TempDir dir;
    FiveArchivesAndADirectory(dir);
    PtySession session(InDirectory(dir.path(), {tail}));
    ExitStatus status = session.WaitExit();
    EXPECT_TRUE(status.exited);
    EXPECT_NE(session.output().find("\x1b[6n"), std::string::npos);
    EXPECT_EQ(session.PendingInput(), 0);
  }
}

}  // namespace
// A terminal that prints the text of the questions it does not know, as GNU screen does.
TEST(TerminalE2e, AQuestionPrintedAsTextLeavesNoTrace) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string start_text;
    std::string before_directory;  // what stands before the directory line on its row
  };
  const Case kCases[] = {
      {"at the prompt", {}, "$ kelmar\r\n", ""},
      {"at the prompt, started mid-row", {}, "$ kelmar\r\nabc", "abc"},
      {"help", {"/H"}, "$ kelmar /H\r\n", ""},
      {"a failing name", {"FONTZ"}, "$ kelmar FONTZ\r\n", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    FiveArchivesAndADirectory(dir);
    PtyOptions options = InDirectory(dir.path(), c.args);
    options.start_text = c.start_text;
    options.prints_device_control_strings = true;
    PtySession session(options);
    if (c.args.empty()) {
      ASSERT_TRUE(session.WaitUntil([&] { return RowWith(session, kPrompt) != 0; }))
          << session.Dump();
      const int directory_row = RowWith(session, "C:\\");
      ASSERT_NE(directory_row, 0) << session.Dump();
      EXPECT_EQ(session.RowUtf8(directory_row).rfind(c.before_directory + "C:\\", 0), 0u)
          << session.Dump();
      session.Send("\r");
    }
    EXPECT_TRUE(session.WaitExit().exited);
    for (const std::string& line : session.screen().ScrollbackAndScreen()) {
      EXPECT_EQ(line.find("$q"), std::string::npos) << line << "\n" << session.Dump();
    }
  }
}

// With standard input closed and standard output a file, the screen is /dev/tty, and so is the
// size: the clear pushes all 29 rows above the cursor on the 30-row terminal into its
// scrollback, none drawn over or left behind.
TEST(TerminalE2e, ARunOnDevTtyTakesTheTerminalsSize) {
  TempDir dir;
  PtyOptions options = InDirectory(dir.path(), {"/H"});
  options.rows = 30;
  options.start_text.clear();
  std::vector<std::string> shell;
  for (int row = 1; row <= 29; ++row) {
    shell.push_back("row " + std::to_string(row));
    options.start_text += shell.back() + "\r\n";
  }
  options.stdout_path = dir / "out.txt";
  options.closed = {STDIN_FILENO};
  PtySession session(options);
  ExitStatus status = session.WaitExit();
  ASSERT_TRUE(status.exited) << session.Dump();
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(session.screen().scrollback(), shell) << session.Dump();
  for (int row = 1; row <= 30; ++row) EXPECT_EQ(session.RowBytes(row), Padded("")) << row;
}

TEST(TerminalE2e, ACrashGivesTheTerminalBackBeforeTheProcessDies) {
  for (int signal_number : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
    SCOPED_TRACE(strsignal(signal_number));
    // A new run for each signal, since the process is dead after one.
    FiveArchives run;
    PtySession& session = run.session;
    ASSERT_TRUE(WaitForPrompt(session, 8)) << session.Dump();
    session.Kill(signal_number);
    ExitStatus status = session.WaitExit();
    // The program must die of the signal itself and not turn it into an exit code, so that its
    // parent still sees a crash.
    EXPECT_FALSE(status.exited);
    EXPECT_EQ(status.signal, signal_number) << "it died of the same signal";
    EXPECT_TRUE(SameSettings(session.Settings(), session.settings_before()));
    EXPECT_TRUE(session.screen().cursor_visible());
  }
}

TEST(TerminalE2e, AnEraseByteOfItsOwnIsBackspace) {
  // stty erase ^_: that byte is Backspace, and DEL a character like any other.
  FiveArchives run([](PtyOptions& options) { options.erase = 0x1f; });
  PtySession& session = run.session;
  ASSERT_TRUE(WaitForPrompt(session, 8)) << session.Dump();
  session.Send("sansx");
  session.Send("\x1f");
  ASSERT_TRUE(session.WaitUntil([&] {
    return session.RowBytes(8) == Padded(".SIT to Convert: sans");
  })) << session.Dump();
  session.Send("\x7f");
  // DEL is entered as a character here and shown as the house sign U+2302, its glyph in code page
  // 437.
  ASSERT_TRUE(session.WaitForText(8, ".SIT to Convert: sans\u2302")) << session.Dump();
  // The erase byte takes the DEL away again, so that Enter sends sans alone.
  session.Send("\x1f\r");
  ExpectEnded(session, 0);
  EXPECT_TRUE(ReadBytes(run.dir / "fixed.sit") == RepairedBytes(PatternBytes(2500)));
}

}  // namespace kelmar::testing
