#include "console/console.h"

#include <gtest/gtest.h>

#include "support/expect_failure.h"
#include "support/fake_terminal.h"
#include "support/test_data.h"

namespace kelmar {
namespace {

using testing::DumpScreen;
using testing::Padded;

// A console on a fresh 25 x 80 screen, cursor at the top left.
struct Screen {
  explicit Screen(ConsoleStart start = {.rows = 25, .cursor_row = 1, .cursor_column = 1})
      : console(start) {}
  Console console;
};

const std::string kBlankRow(kScreenColumns, ' ');

TEST(Console, PrintingAndLineEnds) {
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
    Screen s;
    s.console.LocateCursor(1, c.start_column);
    if (c.line_end) {
      s.console.PrintLine(c.text);
    } else {
      s.console.PrintText(c.text);
    }
    EXPECT_EQ(s.console.cursor_row(), c.row);
    EXPECT_EQ(s.console.cursor_column(), c.column);
    EXPECT_EQ(s.console.RowText(1), Padded(c.row1)) << DumpScreen(s.console);
    EXPECT_EQ(s.console.RowText(2), Padded(c.row2)) << DumpScreen(s.console);
  }
}

TEST(Console, LineEndOnTheLastTextRowScrollsAndKeepsTheFunctionKeyLine) {
  Screen s;
  s.console.SetFunctionKeyLineShown(true);
  s.console.ClearScreen();
  const std::string key_line = s.console.RowText(25);
  for (int row = 1; row <= 24; ++row) {
    s.console.LocateCursor(row, 1);
    s.console.PrintText("row " + std::to_string(row));
  }
  s.console.EndLine();
  EXPECT_EQ(s.console.RowText(1), Padded("row 2"));
  EXPECT_EQ(s.console.RowText(23), Padded("row 24"));
  EXPECT_EQ(s.console.RowText(24), kBlankRow);
  EXPECT_EQ(s.console.RowText(25), key_line);
  EXPECT_EQ(s.console.cursor_row(), 24);
  EXPECT_EQ(s.console.cursor_column(), 1);
  EXPECT_EQ(s.console.scroll_count(), 1u);
}

TEST(Console, FunctionKeyLine) {
  Screen s;
  s.console.SetFunctionKeyLineShown(true);
  s.console.LocateCursor(3, 7);
  s.console.ShowFunctionKeyLine();
  EXPECT_EQ(s.console.RowText(25),
            "1       2       3       4       5       6       7       8       9       10      ");
  EXPECT_EQ(s.console.cursor_row(), 3);
  EXPECT_EQ(s.console.cursor_column(), 7);
  s.console.SetFunctionKeyLineShown(false);
  s.console.ShowFunctionKeyLine();
  EXPECT_EQ(s.console.RowText(25), kBlankRow);
}

TEST(Console, LocateCursorRefusals) {
  struct Case {
    int row;
    int column;
    bool key_line_shown;
    bool allowed;
  };
  const Case kCases[] = {
      {1, 1, false, true},    {24, 80, false, true},  {25, 1, false, true},  {25, 1, true, false},
      {0, 1, false, false},   {26, 1, false, false},  {1, 0, false, false},  {1, 81, false, false},
      {300, 1, false, false}, {1, 300, false, false}, {-1, 1, false, false}, {1, -1, false, false},
      {24, 1, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.row << "," << c.column << " keys " << c.key_line_shown);
    Screen s;
    s.console.SetFunctionKeyLineShown(c.key_line_shown);
    s.console.LocateCursor(5, 5);
    if (c.allowed) {
      s.console.LocateCursor(c.row, c.column);
      EXPECT_EQ(s.console.cursor_row(), c.row);
      EXPECT_EQ(s.console.cursor_column(), c.column);
    } else {
      EXPECT_FAILURE(s.console.LocateCursor(c.row, c.column), kIllegalFunctionCall);
      EXPECT_EQ(s.console.cursor_row(), 5);
      EXPECT_EQ(s.console.cursor_column(), 5);
    }
  }
}

TEST(Console, TabStops) {
  struct Case {
    int from_column;
    int row;
    int column;
  };
  const Case kCases[] = {
      {1, 1, 9},
      {8, 1, 9},
      {9, 1, 17},
      {72, 1, 73},
      {73, 1, kRowFullColumn},
      {80, 1, kRowFullColumn},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.from_column);
    Screen s;
    s.console.LocateCursor(1, c.from_column);
    s.console.WriteChar(9);
    EXPECT_EQ(s.console.cursor_row(), c.row);
    EXPECT_EQ(s.console.cursor_column(), c.column);
  }
  // From the row-full state the blanks go on on the next row.
  Screen s;
  s.console.PrintText(std::string(80, 'x'));
  s.console.WriteChar(9);
  EXPECT_EQ(s.console.cursor_row(), 2);
  EXPECT_EQ(s.console.cursor_column(), 9);
  EXPECT_EQ(s.console.RowText(2), kBlankRow);
}

TEST(Console, ControlBytesMoveTheCursor) {
  struct Case {
    std::uint8_t byte;
    int row, column;        // before
    int to_row, to_column;  // after
  };
  const Case kCases[] = {
      {10, 3, 7, 4, 1},   {13, 3, 7, 4, 1},     {11, 9, 9, 1, 1},     {28, 3, 7, 3, 8},
      {28, 3, 80, 4, 1},  {28, 24, 80, 24, 80}, {28, 25, 80, 25, 80}, {28, 3, kRowFullColumn, 4, 1},
      {29, 3, 7, 3, 6},   {29, 3, 1, 2, 80},    {29, 1, 1, 1, 1},     {29, 25, 1, 25, 1},
      {30, 3, 7, 2, 7},   {30, 1, 7, 1, 7},     {30, 25, 7, 25, 7},   {31, 3, 7, 4, 7},
      {31, 24, 7, 24, 7}, {31, 25, 7, 25, 7},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << int{c.byte} << " at " << c.row << "," << c.column);
    Screen s;
    s.console.MoveCursor(c.row, c.column);
    s.console.WriteChar(c.byte);
    EXPECT_EQ(s.console.cursor_row(), c.to_row);
    EXPECT_EQ(s.console.cursor_column(), c.to_column);
    EXPECT_EQ(s.console.scroll_count(), 0u);
  }
}

TEST(Console, BellFormFeedAndGlyphs) {
  Screen s;
  s.console.PrintText("abc");
  s.console.WriteChar(7);
  EXPECT_EQ(s.console.TakeBells(), 1);
  EXPECT_EQ(s.console.TakeBells(), 0);
  EXPECT_EQ(s.console.cursor_column(), 4);

  s.console.WriteChar(12);
  EXPECT_EQ(s.console.RowText(1), kBlankRow);
  EXPECT_EQ(s.console.cursor_row(), 1);
  EXPECT_EQ(s.console.cursor_column(), 1);

  // Every byte outside the ten control bytes is a glyph.
  std::string glyphs = {0, 1, 6, 8, 14, 27, 32, '\xB0', '\xDF', '\xFF'};
  s.console.PrintText(glyphs);
  EXPECT_EQ(s.console.RowText(1), Padded(glyphs));
  // The echo of line input shows control bytes as glyphs too.
  s.console.EchoGlyph(13);
  EXPECT_EQ(s.console.cell(1, 11), 13);
}

TEST(Console, ClearScreenBlanksEverythingAndHomesTheCursor) {
  Screen s;
  s.console.PrintText(std::string(200, 'q'));
  s.console.ClearScreen();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(s.console.RowText(row), kBlankRow) << row;
  EXPECT_EQ(s.console.cursor_row(), 1);
  EXPECT_EQ(s.console.cursor_column(), 1);
  EXPECT_TRUE(s.console.known(25, 80));
}

TEST(Console, StartingOnTheLastRowScrollsAtFirstUse) {
  Screen s(ConsoleStart{.rows = 25, .cursor_row = 25, .cursor_column = 1});
  EXPECT_EQ(s.console.cursor_row(), 24);
  EXPECT_EQ(s.console.scroll_count(), 0u);
  EXPECT_FALSE(s.console.known(1, 1));  // nothing of the run drawn there yet
  s.console.PrintText("first");
  EXPECT_EQ(s.console.scroll_count(), 1u);
  EXPECT_EQ(s.console.RowText(24), Padded("first"));
  s.console.PrintText("!");
  EXPECT_EQ(s.console.scroll_count(), 1u);  // once only
}

TEST(Console, RedirectedOutput) {
  struct Case {
    const char* name;
    std::string text;
    bool line_end;
    std::string bytes;
    int column;
  };
  const std::string hundred(100, 'h');
  const Case kCases[] = {
      {"three letters and a line end", "abc", true, "abc\r\n", 1},
      {"100 characters on one line", hundred, false, hundred, 101},
      {"control bytes go out unchanged", "a\x07\x0b", false, "a\x07\x0b", 1},
      {"a line feed goes out as CR LF", "a\nb", false, "a\r\nb", 2},
      {"a tab moves to the next stop", "ab\tc", false, "ab\tc", 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Screen s(
        ConsoleStart{.rows = 25, .cursor_row = 1, .cursor_column = 1, .output_redirected = true});
    if (c.line_end) {
      s.console.PrintLine(c.text);
    } else {
      s.console.PrintText(c.text);
    }
    EXPECT_EQ(s.console.TakeOutput(), c.bytes);
    EXPECT_EQ(s.console.CursorColumn(), c.column);
    EXPECT_EQ(s.console.RowText(1), kBlankRow);  // the screen is not touched
  }
}

TEST(Console, RedirectedOutputFollowsTheItemFitRuleAndClearSendsNothing) {
  Screen s(
      ConsoleStart{.rows = 25, .cursor_row = 1, .cursor_column = 1, .output_redirected = true});
  s.console.PrintText(std::string(74, 'a'));
  s.console.PrintText("1234567");  // 7 > 80 - 75 + 1
  EXPECT_EQ(s.console.TakeOutput(), std::string(74, 'a') + "\r\n1234567");
  s.console.ClearScreen();
  s.console.LocateCursor(10, 1);
  EXPECT_EQ(s.console.TakeOutput(), "");
  EXPECT_EQ(s.console.CursorColumn(), 8);  // moving the cursor leaves the output column
}

}  // namespace
}  // namespace kelmar
