/*
 * Drives the program's endings (untrapped failure, normal end, break) over a fake terminal and
 * checks the exit code, the screen, the closing of files and the wait for a key. Each test builds
 * an Ending, prepares keys and screen, runs an ending through End and then inspects what it left
 * behind. The closing callback notes the terminal's read count, which shows that files are closed
 * before the prompt waits.
 */
#include "app/termination.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_output.h"
#include "support/fake_terminal.h"
#include "support/program_end.h"
#include "support/test_data.h"

namespace kelmar {
namespace {

using testing::DumpScreen;
using testing::FakeTerminal;
using testing::Padded;

// A run's endings over a fake terminal, recording the order of events.
struct Ending {
  // Terminal and console get the same start state, so a test redirects input or output through
  // this one argument. Members are built in declaration order, and termination comes last because
  // it is handed the others. Its callback keeps this, so an Ending must not be copied or moved.
  explicit Ending(ConsoleStart start = {.rows = 25, .cursor_row = 1, .cursor_column = 1})
      : terminal(start),
        console(start),
        output(console, start.output_redirected),
        display(output, terminal),
        keys(terminal, display),
        termination(output, keys, trap, [this] {
          // Recorded before the possible failure, so a failed attempt counts as an event too.
          events.push_back("close files, reads so far " +
                           std::to_string(terminal.blocking_reads()));
          if (close_failures-- > 0) RaiseFailure(kPathFileAccessError);
        }) {}

  // Runs an ending and gives its exit code.
  template <typename Step>
  int End(Step step) {
    return testing::ExitCodeOf(step);
  }

  FakeTerminal terminal;
  Console console;
  ConsoleOutput output;
  Display display;
  KeyReader keys;
  FailureTrap trap;
  std::vector<std::string> events;
  // How many of the next closing calls fail. With 1, the first call finds 1 > 0 and raises; the
  // second finds 0 > 0 and succeeds.
  int close_failures = 0;
  Termination termination;
};

TEST(Termination, UntrappedFailureReportsWaitsForAKeyAndExitsOne) {
  Ending run;
  // Already typed when the prompt appears, so it must be dropped; only the later key may end the
  // wait.
  run.terminal.Type("typed ahead");
  run.terminal.TypeLater("\x1b[A");  // one key, three bytes
  run.console.ClearScreen();
  Failure failure(kFileNotFound, FailurePlace{0x00AB, 0x0C0D});
  int code = run.End([&] { run.termination.ReportUntrappedFailure(failure); });
  EXPECT_EQ(code, kExitFailure);
  // The report begins with a line end, so row 1, where the cursor stood, stays empty.
  EXPECT_EQ(run.console.RowText(1), Padded(""));
  EXPECT_EQ(run.console.RowText(2),
            Padded("File not found in line No line number in module KELMAR   at address "
                   "00AB:0C0D"))
      << DumpScreen(run.console);
  EXPECT_EQ(run.console.RowText(3), Padded(""));
  EXPECT_EQ(run.console.RowText(4), Padded("Hit any key to return to system"));
  EXPECT_EQ(run.console.cursor().row, 5);
  EXPECT_EQ(run.console.cursor().column, 1);
  EXPECT_EQ(run.terminal.discarded(), "typed ahead");
  EXPECT_EQ(run.terminal.blocking_reads(), 1);
  // Every file was closed before the prompt waited.
  EXPECT_EQ(run.events, std::vector<std::string>{"close files, reads so far 0"});
  // From the end step on, nothing is trapped, even by an armed trap.
  run.trap.SetFailureTrap([] {});
  EXPECT_FALSE(run.trap.Take(Failure(kFileNotFound, {})));
}

TEST(Termination, ReportGoesToRedirectedOutputWithoutAWait) {
  Ending run({.rows = 25, .cursor_row = 1, .cursor_column = 1, .output_redirected = true});
  int code = run.End([&] {
    run.termination.ReportUntrappedFailure(Failure(kDiskFull, FailurePlace{0xFFFF, 0x0001}));
  });
  EXPECT_EQ(code, kExitFailure);
  run.display.Flush();
  EXPECT_EQ(run.terminal.output(),
            "\r\nDisk full in line No line number in module KELMAR   at address FFFF:0001\r\n");
  EXPECT_EQ(run.terminal.blocking_reads(), 0);
}

TEST(Termination, NoWaitWhenStandardInputIsRedirected) {
  Ending run({.rows = 25, .cursor_row = 1, .cursor_column = 1, .input_redirected = true});
  run.End([&] { run.termination.ReportUntrappedFailure(Failure(kFileNotFound, {})); });
  EXPECT_EQ(run.terminal.blocking_reads(), 0);
  EXPECT_EQ(run.console.RowText(3), Padded(""));
}

TEST(Termination, UnknownNumberIsAnUnprintableError) {
  Ending run;
  run.console.ClearScreen();
  run.End([&] { run.termination.ReportUntrappedFailure(Failure(200, {0x0001, 0x0002})); });
  // The address still follows the fallback text. The 17 characters of the message and the 63 after
  // it fill the row's 80 columns exactly.
  EXPECT_EQ(run.console.RowText(2),
            Padded("Unprintable error in line No line number in module KELMAR   at address "
                   "0001:0002"));
}

TEST(Termination, EndProgramWritesNothingAndClosesEverything) {
  Ending run;
  run.console.LocateCursor(7, 9);
  int code = run.End([&] { run.termination.EndProgram(); });
  EXPECT_EQ(code, kExitSuccess);
  EXPECT_EQ(run.console.cursor().row, 7);
  EXPECT_EQ(run.console.cursor().column, 9);
  // The screen was never cleared or printed on, so a cell that became known here would mean that
  // the ending had written to it.
  for (int row = 1; row <= 25; ++row) EXPECT_FALSE(run.console.known(row, 1)) << row;
  EXPECT_EQ(run.events.size(), 1u);
  EXPECT_EQ(run.terminal.blocking_reads(), 0);
  EXPECT_EQ(run.End([&] { run.termination.EndProgram(kExitFailure); }), kExitFailure);
}

TEST(Termination, BreakShowsItsNoticeAtTheCursorAndWaits) {
  Ending run;
  run.console.ClearScreen();
  run.output.PrintText(".SIT to Convert: abc");
  run.terminal.Type("def");
  run.terminal.TypeLater(" ");
  int code = run.End([&] { run.termination.BreakNotice(); });
  EXPECT_EQ(code, kExitSuccess);
  // The text before the notice is 20 characters long, so the notice starts at column 21 of the
  // same row; only the prompt moves to a new one.
  EXPECT_EQ(run.console.RowText(1), Padded(".SIT to Convert: abc*Break*"));
  EXPECT_EQ(run.console.RowText(2), Padded("Hit any key to return to system"));
  EXPECT_EQ(run.console.cursor().row, 3);
  EXPECT_EQ(run.terminal.discarded(), "def");
  EXPECT_EQ(run.terminal.blocking_reads(), 1);
}

TEST(Termination, TheWaitPausesAQuarterSecondAndDropsTheKeysTypedMeanwhile) {
  // After a break, and after an untrapped failure.
  for (bool after_break : {true, false}) {
    SCOPED_TRACE(after_break ? "break" : "failure");
    Ending run;
    run.console.ClearScreen();
    // The pause covers 0 to 250 ms: the keys at 10 and 240 fall inside it and are dropped, the one
    // at 400 ends the wait, and the text at 500 must remain unread.
    run.terminal.TypeAt(10, "x");
    run.terminal.TypeAt(240, "\x1b[A");  // a key still held down
    run.terminal.TypeAt(400, "q");
    run.terminal.TypeAt(500, "left for the shell");
    int code = run.End([&] {
      if (after_break) {
        run.termination.BreakNotice();
      } else {
        run.termination.ReportUntrappedFailure(Failure(kFileNotFound, {}));
      }
    });
    EXPECT_EQ(code, after_break ? kExitSuccess : kExitFailure);
    EXPECT_EQ(run.terminal.pauses(), (std::vector<long long>{250}));
    EXPECT_EQ(run.terminal.discarded(), "x\x1b[A");
    // The key after the pause ended the wait.
    EXPECT_EQ(run.terminal.NowMs(), 400);
    EXPECT_EQ(run.terminal.unread(), "left for the shell");
  }
}

TEST(Termination, NoPauseWithoutAWait) {
  Ending run;
  run.End([&] { run.termination.EndProgram(); });
  EXPECT_TRUE(run.terminal.pauses().empty());
}

TEST(Termination, AFailureWhileClosingIsReportedAndTheEndStepRunsAgain) {
  Ending run;
  run.console.ClearScreen();
  run.close_failures = 1;
  int code = run.End([&] { run.termination.EndProgram(); });
  // EndProgram was asked for success, but the failure raised while closing turns the ending into a
  // failure report. The two events are the failed closing and the repeated one.
  EXPECT_EQ(code, kExitFailure);
  EXPECT_EQ(run.events.size(), 2u);
  EXPECT_EQ(run.console.RowText(2).substr(0, 26), "Path/File access error in ");
  // The report is 81 characters long and wraps onto row 3.
  EXPECT_EQ(run.console.RowText(5), Padded("Hit any key to return to system"))
      << DumpScreen(run.console);
}

TEST(Termination, HidesAShownFunctionKeyLine) {
  Ending run;
  run.console.ShowFunctionKeyLine(true);
  run.console.ClearScreen();
  run.End([&] { run.termination.EndProgram(); });
  EXPECT_FALSE(run.console.function_key_line_shown());
  EXPECT_EQ(run.console.RowText(25), Padded(""));
}

}  // namespace
}  // namespace kelmar
