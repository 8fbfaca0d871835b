/*
 * Checks when a Display sends what a Console and its ConsoleOutput have gathered to a
 * FakeTerminal, and how much of it. Output is held until Flush(), which sends the changes as one
 * write, or nothing if there are none. A resize or a continue makes the next flush redraw the
 * whole screen. The console, output and terminal of a test are built from the same start, so that
 * they agree on size, cursor and redirection.
 */
#include "console/display.h"

#include <gtest/gtest.h>

#include "console/console_output.h"
#include "support/fake_terminal.h"

namespace kelmar {
namespace {

using testing::FakeTerminal;

constexpr ConsoleStart kTopLeft{.rows = 25, .cursor_row = 1, .cursor_column = 1};

TEST(Display, EachFlushIsOneWriteAndNothingWhenNothingChanged) {
  FakeTerminal terminal(kTopLeft);
  Console console(kTopLeft);
  ConsoleOutput output(console, kTopLeft.output_redirected);
  Display display(output, terminal);
  console.ClearScreen();
  // 300 glyphs fill rows 1 to 3 and 60 columns of row 4; the line end then leaves the cursor at
  // 5,1, the position given back below.
  output.PrintLine(std::string(300, 'x'));
  console.Beep();
  display.Flush();
  ASSERT_EQ(terminal.screen_writes().size(), 1u);
  // The bell travels at the end of the frame's own write, not in a second one.
  EXPECT_EQ(terminal.screen_writes()[0].back(), '\a');
  display.Flush();
  EXPECT_EQ(terminal.screen_writes().size(), 1u);
  // The terminal is given back with the cursor where the console's stands.
  EXPECT_EQ(terminal.give_back_cursor(), std::make_pair(5, 1));
}

TEST(Display, RedirectedOutputGoesOutAtTheFlush) {
  ConsoleStart start = kTopLeft;
  start.output_redirected = true;
  FakeTerminal terminal(start);
  Console console(start);
  ConsoleOutput output(console, start.output_redirected);
  Display display(output, terminal);
  output.PrintLine("abc");
  EXPECT_EQ(terminal.output(), "");
  display.Flush();
  EXPECT_EQ(terminal.output(), "abc\r\n");
}

TEST(Display, AResizeOrAContinueRedrawsWhole) {
  FakeTerminal terminal(kTopLeft);
  Console console(kTopLeft);
  ConsoleOutput output(console, kTopLeft.output_redirected);
  Display display(output, terminal);
  console.ClearScreen();
  output.PrintText("hello");
  display.Flush();
  // The new size is larger than the screen, so all of the text still fits and the frame differs
  // from a first one by the erase, "\x1b[2J".
  terminal.Resize({30, 100});
  display.Flush();
  ASSERT_EQ(terminal.screen_writes().size(), 2u);
  EXPECT_EQ(terminal.screen_writes()[1], "\x1b[?7l\x1b[r\x1b[2Jhello\x1b[?25l");
  // A resize only redraws; a flush after Continue() also takes the terminal again, which raises
  // this count to 1.
  EXPECT_EQ(terminal.takes(), 0);
  terminal.Continue();
  display.Flush();
  EXPECT_EQ(terminal.takes(), 1);
  ASSERT_EQ(terminal.screen_writes().size(), 3u);
  EXPECT_EQ(terminal.screen_writes()[2], "\x1b[?7l\x1b[r\x1b[2Jhello\x1b[?25l");
}

}  // namespace
}  // namespace kelmar
