/*
 * Checks where printed text lands and where the cursor or output column ends, first on the screen
 * and then with standard output redirected. Each case starts from a new Printing, so no cursor
 * position or pending output carries over. On the screen the results are read from the console's
 * rows; when redirected, they are the bytes that TakeOutput hands over.
 */
#include "console/console_output.h"

#include <gtest/gtest.h>

#include "support/fake_terminal.h"
#include "support/test_data.h"

namespace kelmar {
namespace {

using testing::DumpScreen;
using testing::Padded;

// The print layer over a fresh 25 x 80 screen, cursor at the top left; with
// `redirected`, standard output is not the screen.
struct Printing {
  explicit Printing(bool redirected = false)
      : console({.rows = 25, .cursor_row = 1, .cursor_column = 1}), output(console, redirected) {}
  Console console;
  ConsoleOutput output;
};

const std::string kBlankRow(kScreenColumns, ' ');

TEST(ConsoleOutput, PrintingAndLineEnds) {
  struct Case {
    const char* name;
    int start_column;
    std::string text;
    bool line_end;
    int row;  // where the cursor ends
    int column;
    std::string row1;
    std::string row2;
  };
  const std::string eighty(80, 'x');
  const std::string hundred(100, 'y');
  // A text moves to the next row as a whole if it is longer than the space left. From column 75
  // there are 80 - 75 + 1 = 6 places, too few for 10 characters; from column 71 there are exactly
  // 10. At column 1 a move would gain nothing, so longer texts wrap: 100 characters fill row 1 and
  // leave 20 on row 2, cursor at column 21. A filled row keeps the cursor on it until more output
  // comes, which is why a line end after 80 characters leads to row 2, not row 3.
  const Case kCases[] = {
      {"empty line", 1, "", true, 2, 1, "", ""},
      {"80 then a line end leaves no empty row", 1, eighty, true, 2, 1, eighty, ""},
      {"80 without a line end: row full", 1, eighty, false, 1, kRowFullColumn, eighty, ""},
      {"100 wrap at the last column", 1, hundred, false, 2, 21, std::string(80, 'y'),
       std::string(20, 'y')},
      {"10 at column 75 start on the next row", 75, "abcdefghij", false, 2, 11, "", "abcdefghij"},
      {"10 at column 71 fit", 71, "abcdefghij", false, 1, kRowFullColumn,
       std::string(70, ' ') + "abcdefghij", ""},
      {"empty text at column 75 stays", 75, "", false, 1, 75, "", ""},
      {"a text longer than a row at column 1 wraps", 1, std::string(81, 'z'), false, 2, 2,
       std::string(80, 'z'), "z"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Printing s;
    s.console.LocateCursor(1, c.start_column);
    if (c.line_end) {
      s.output.PrintLine(c.text);
    } else {
      s.output.PrintText(c.text);
    }
    EXPECT_EQ(s.console.cursor().row, c.row);
    EXPECT_EQ(s.console.cursor().column, c.column);
    EXPECT_EQ(s.console.RowText(1), Padded(c.row1)) << DumpScreen(s.console);
    EXPECT_EQ(s.console.RowText(2), Padded(c.row2)) << DumpScreen(s.console);
  }
}

TEST(ConsoleOutput, RedirectedOutput) {
  struct Case {
    const char* name;
    std::string text;
    bool line_end;
    std::string bytes;
    int column;
  };
  const std::string hundred(100, 'h');
  // The column is tracked although no screen is involved. In the tab case, "ab" leads to column 3,
  // the tab to 9 and "c" to 10; in the control byte case, 0x0b sets the column back to 1. A text
  // of 100 characters is not broken at 80.
  const Case kCases[] = {
      {"three letters and a line end", "abc", true, "abc\r\n", 1},
      {"100 characters on one line", hundred, false, hundred, 101},
      {"control bytes go out unchanged", "a\x07\x0b", false, "a\x07\x0b", 1},
      {"a line feed goes out as CR LF", "a\nb", false, "a\r\nb", 2},
      {"a tab moves to the next stop", "ab\tc", false, "ab\tc", 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Printing s(/*redirected=*/true);
    if (c.line_end) {
      s.output.PrintLine(c.text);
    } else {
      s.output.PrintText(c.text);
    }
    EXPECT_EQ(s.output.TakeOutput(), c.bytes);
    EXPECT_EQ(s.output.CursorColumn(), c.column);
    EXPECT_EQ(s.console.RowText(1), kBlankRow);  // the screen is not touched
  }
}

TEST(ConsoleOutput, RedirectedOutputFollowsTheItemFitRuleAndClearSendsNothing) {
  Printing s(/*redirected=*/true);
  s.output.PrintText(std::string(74, 'a'));
  // The 74 characters before it leave the column at 75, so this item goes out after a CR LF and
  // ends at column 8.
  s.output.PrintText("1234567");  // 7 > 80 - 75 + 1
  EXPECT_EQ(s.output.TakeOutput(), std::string(74, 'a') + "\r\n1234567");
  s.console.ClearScreen();
  s.console.LocateCursor(10, 1);
  // The earlier TakeOutput emptied the pending output, so anything found here would come from the
  // clear or the cursor move.
  EXPECT_EQ(s.output.TakeOutput(), "");
  EXPECT_EQ(s.output.CursorColumn(), 8);  // moving the cursor leaves the output column
}

}  // namespace
}  // namespace kelmar
