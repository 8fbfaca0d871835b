/*
 * Checks how the visible part of the text screen follows the cursor when the terminal may be
 * smaller than that screen. SlideWindow turns the previous window and a cursor position into the
 * next window, given as its first row and first column, both counted from 1. VisibleTextRows gives
 * the number of text rows that fit, which decides how far down the window must move.
 */
#include "console/window.h"

#include <gtest/gtest.h>

#include "console/console.h"

namespace kelmar {
namespace {

// Each case passes its own previous window, so the order of the table doesn't matter. With 10 rows
// and the key line on, 9 text rows are left, so a cursor on row 24 gives 24 - 9 + 1 = 16 as the
// first row. A cursor past the text area counts as on its edge: column 81 is taken as 80, and 80 -
// 60 + 1 = 21.
TEST(SlideWindow, KeepsTheCursorInViewByAsLittleAsNeeded) {
  struct Case {
    const char* name;
    TerminalSize size;
    Window previous;
    int cursor_row;
    int cursor_column;
    bool key_line;
    Window expected;
  };
  const Case kCases[] = {
      {"25 x 80 shows all", {25, 80}, {1, 1}, 24, 81, false, {1, 1}},
      {"25 x 80 with the key line", {25, 80}, {1, 1}, 24, 80, true, {1, 1}},
      {"80 x 24 shows the whole text area", {24, 80}, {1, 1}, 24, 18, false, {1, 1}},
      {"80 x 24 key line on: one row down", {24, 80}, {1, 1}, 24, 18, true, {2, 1}},
      {"80 x 24 key line off again: back up", {24, 80}, {2, 1}, 24, 18, false, {1, 1}},
      {"80 x 24 key line on, cursor above: stays", {24, 80}, {1, 1}, 10, 1, true, {1, 1}},
      {"10 rows: down to the cursor", {10, 80}, {1, 1}, 15, 1, false, {6, 1}},
      {"10 rows: no further than needed", {10, 80}, {6, 1}, 12, 1, false, {6, 1}},
      {"10 rows: up to the cursor", {10, 80}, {6, 1}, 3, 1, false, {3, 1}},
      {"10 rows with the key line", {10, 80}, {1, 1}, 24, 1, true, {16, 1}},
      {"60 columns: across to the cursor", {25, 60}, {1, 1}, 1, 67, false, {1, 8}},
      {"60 columns: the row-full state is column 80", {25, 60}, {1, 1}, 1, 81, false, {1, 21}},
      {"60 columns: back to the left", {25, 60}, {1, 21}, 2, 1, false, {1, 1}},
      {"60 columns: stays while in view", {25, 60}, {1, 10}, 2, 40, false, {1, 10}},
      {"wider and taller than the screen", {30, 100}, {1, 1}, 24, 80, true, {1, 1}},
      {"the key line's row is not scrolled to", {10, 80}, {1, 1}, 25, 1, false, {15, 1}},
      {"one row only", {1, 1}, {1, 1}, 24, 80, true, {24, 80}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        SlideWindow(c.previous, c.size, kScreenRows, c.cursor_row, c.cursor_column, c.key_line),
        c.expected);
  }
}

// The key line costs a text row only where the terminal has no 25th row for it, so 24 rows leave
// 23. The result stays within 1 to 24.
TEST(SlideWindow, VisibleTextRows) {
  EXPECT_EQ(VisibleTextRows({25, 80}, 25, false), 24);
  EXPECT_EQ(VisibleTextRows({25, 80}, 25, true), 24);
  EXPECT_EQ(VisibleTextRows({24, 80}, 25, false), 24);
  EXPECT_EQ(VisibleTextRows({24, 80}, 25, true), 23);
  EXPECT_EQ(VisibleTextRows({40, 80}, 25, false), 24);
  EXPECT_EQ(VisibleTextRows({1, 80}, 25, true), 1);
}

}  // namespace
}  // namespace kelmar
