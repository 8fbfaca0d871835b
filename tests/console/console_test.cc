/*
 * Drives a Console with bytes, glyphs and cursor moves and checks the cells, the cursor and the
 * scroll count that result. On the 25-row screen, rows 1 to 24 are the text area that scrolls,
 * while row 25 stays put and holds either the function key line or ordinary text. Rows and columns
 * count from 1, and filling column 80 leaves the cursor in a row-full state, so the wrap waits for
 * the next write. A run that starts on the last row owes one scroll, which its first write, cursor
 * move or clear pays. Each test builds its own Screen, so no state passes between tests.
 */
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
  // Writes each byte at the cursor.
  void Write(std::string_view bytes) {
    // Bytes go through WriteByte, so control bytes in the text act: the \r that ends "row 25\r" is
    // a line end, not a glyph.
    for (char c : bytes) console.WriteByte(static_cast<std::uint8_t>(c));
  }
  Console console;
};

const std::string kBlankRow(kScreenColumns, ' ');

TEST(Console, LineEndOnTheLastTextRowScrollsAndKeepsTheFunctionKeyLine) {
  Screen s;
  s.console.ShowFunctionKeyLine(true);
  s.console.ClearScreen();
  // Taken after the clear and before any text, so the later comparison shows that neither the 24
  // rows written nor the scroll touched row 25.
  const std::string key_line = s.console.RowText(25);
  for (int row = 1; row <= 24; ++row) {
    s.console.LocateCursor(row, 1);
    s.Write("row " + std::to_string(row));
  }
  // The cursor stands on row 24 after its text, so this line end has no text row below to go to.
  // Rows 2 to 24 move up by one, "row 1" is lost and row 24 comes up blank.
  s.console.WriteByte(13);
  EXPECT_EQ(s.console.RowText(1), Padded("row 2"));
  EXPECT_EQ(s.console.RowText(23), Padded("row 24"));
  EXPECT_EQ(s.console.RowText(24), kBlankRow);
  EXPECT_EQ(s.console.RowText(25), key_line);
  EXPECT_EQ(s.console.cursor().row, 24);
  EXPECT_EQ(s.console.cursor().column, 1);
  EXPECT_EQ(s.console.scroll_count(), 1u);
}

// A line end on row 25, below the text area, is taken from row 24: the text area scrolls and
// row 25 keeps what was written there.
TEST(Console, LineEndOnRow25ScrollsTheTextAreaAndLeavesRow25) {
  Screen s;
  s.console.LocateCursor(24, 1);
  s.Write("row 24");
  s.console.LocateCursor(25, 1);
  s.Write("row 25\r");
  EXPECT_EQ(s.console.RowText(23), Padded("row 24"));
  EXPECT_EQ(s.console.RowText(24), kBlankRow);
  EXPECT_EQ(s.console.RowText(25), Padded("row 25"));
  EXPECT_EQ(s.console.cursor().row, 24);
  EXPECT_EQ(s.console.cursor().column, 1);
  EXPECT_EQ(s.console.scroll_count(), 1u);
}

TEST(Console, FunctionKeyLine) {
  Screen s;
  s.console.LocateCursor(3, 7);
  s.console.ShowFunctionKeyLine(true);
  EXPECT_EQ(s.console.RowText(25),
            "1       2       3       4       5       6       7       8       9       10      ");
  EXPECT_EQ(s.console.cursor().row, 3);
  EXPECT_EQ(s.console.cursor().column, 7);
  s.console.ShowFunctionKeyLine(false);
  EXPECT_EQ(s.console.RowText(25), kBlankRow);
}

TEST(Console, LocateCursorRefusals) {
  struct Case {
    int row;
    int column;
    bool key_line_shown;
    bool allowed;
  };
  // Row 25 can be reached only while the key line is hidden. The 300s guard against narrowing
  // before the range check: column 300 cut to a byte would be 44, a legal column.
  const Case kCases[] = {
      {1, 1, false, true},    {24, 80, false, true},  {25, 1, false, true},  {25, 1, true, false},
      {0, 1, false, false},   {26, 1, false, false},  {1, 0, false, false},  {1, 81, false, false},
      {300, 1, false, false}, {1, 300, false, false}, {-1, 1, false, false}, {1, -1, false, false},
      {24, 1, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.row << "," << c.column << " keys " << c.key_line_shown);
    Screen s;
    s.console.ShowFunctionKeyLine(c.key_line_shown);
    // A starting place that no case uses, so a refused call that still moved the cursor would
    // show.
    s.console.LocateCursor(5, 5);
    if (c.allowed) {
      s.console.LocateCursor(c.row, c.column);
      EXPECT_EQ(s.console.cursor().row, c.row);
      EXPECT_EQ(s.console.cursor().column, c.column);
    } else {
      EXPECT_FAILURE(s.console.LocateCursor(c.row, c.column), kIllegalFunctionCall);
      EXPECT_EQ(s.console.cursor().row, 5);
      EXPECT_EQ(s.console.cursor().column, 5);
    }
  }
}

TEST(Console, LocateCursorTakesNoRowAbove255OnATallScreen) {
  Screen s(ConsoleStart{.rows = 300, .cursor_row = 1, .cursor_column = 1});
  s.console.LocateCursor(255, 1);
  EXPECT_EQ(s.console.cursor().row, 255);
  // Row 256 lies on this 300-row screen, so the refusal comes from the limit of 255 and not from
  // the screen's height.
  EXPECT_FAILURE(s.console.LocateCursor(256, 1), kIllegalFunctionCall);
  EXPECT_EQ(s.console.cursor().row, 255);
}

TEST(Console, TabStops) {
  struct Case {
    int from_column;
    int row;
    int column;
  };
  // Stops are eight columns apart, at 1, 9, 17 and so on up to 73, and a tab on a stop goes to the
  // next one. From 73 the blanks fill columns 73 to 80, which leaves the cursor row-full on row 1
  // instead of on row 2.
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
    s.console.WriteByte(9);
    EXPECT_EQ(s.console.cursor().row, c.row);
    EXPECT_EQ(s.console.cursor().column, c.column);
  }
  // From the row-full state the blanks go on on the next row.
  Screen s;
  s.Write(std::string(80, 'x'));
  s.console.WriteByte(9);
  EXPECT_EQ(s.console.cursor().row, 2);
  EXPECT_EQ(s.console.cursor().column, 9);
  EXPECT_EQ(s.console.RowText(2), kBlankRow);
}

TEST(Console, ControlBytesMoveTheCursor) {
  struct Case {
    std::uint8_t byte;
    int row, column;        // before
    int to_row, to_column;  // after
  };
  // 10 and 13 both go to column 1 of the next row, and 11 goes home. 28 and 29 step right and left
  // and carry on into the neighbouring row, as 3,80 to 4,1; 30 and 31 step up and down. A step
  // that would leave the text area, or one from row 25 past its edge, stays where it is and never
  // scrolls.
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
    // MoveCursor takes the row-full column as a position, which one of the cases starts from.
    s.console.MoveCursor(c.row, c.column);
    s.console.WriteByte(c.byte);
    EXPECT_EQ(s.console.cursor().row, c.to_row);
    EXPECT_EQ(s.console.cursor().column, c.to_column);
    EXPECT_EQ(s.console.scroll_count(), 0u);
  }
}

TEST(Console, BellFormFeedAndGlyphs) {
  Screen s;
  s.Write("abc");
  s.console.WriteByte(7);
  EXPECT_EQ(s.console.TakeBells(), 1);
  // Taking the bells also resets their count, so the second call finds none.
  EXPECT_EQ(s.console.TakeBells(), 0);
  EXPECT_EQ(s.console.cursor().column, 4);

  s.console.WriteByte(12);
  EXPECT_EQ(s.console.RowText(1), kBlankRow);
  EXPECT_EQ(s.console.cursor().row, 1);
  EXPECT_EQ(s.console.cursor().column, 1);

  // Every byte outside the ten control bytes is a glyph.
  std::string glyphs = {0, 1, 6, 8, 14, 27, 32, '\xB0', '\xDF', '\xFF'};
  // Byte 0 is among these: the braces build the string from a list of characters, so it does not
  // end there.
  s.Write(glyphs);
  EXPECT_EQ(s.console.RowText(1), Padded(glyphs));
  // The echo of line input shows control bytes as glyphs too.
  s.console.WriteGlyph(13);
  // The ten glyphs above filled columns 1 to 10, so this one lands in column 11.
  EXPECT_EQ(s.console.cell(1, 11), 13);
}

TEST(Console, ClearScreenBlanksEverythingAndHomesTheCursor) {
  Screen s;
  // 200 characters fill two rows and 40 columns of the third, so the cursor is away from home
  // before the clear.
  s.Write(std::string(200, 'q'));
  s.console.ClearScreen();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(s.console.RowText(row), kBlankRow) << row;
  EXPECT_EQ(s.console.cursor().row, 1);
  EXPECT_EQ(s.console.cursor().column, 1);
  // A clear makes even the last cell known, though nothing was written there.
  EXPECT_TRUE(s.console.known(25, 80));
}

TEST(Console, AStartOffTheScreenIsTakenAtItsNearestCell) {
  Screen s(ConsoleStart{.rows = 25, .cursor_row = 0, .cursor_column = 0});
  EXPECT_EQ(s.console.cursor().row, 1);
  EXPECT_EQ(s.console.cursor().column, 1);
  EXPECT_EQ(s.console.start().row, 1);
  Screen far(ConsoleStart{.rows = 25, .cursor_row = 7, .cursor_column = 99});
  EXPECT_EQ(far.console.cursor().column, kScreenColumns);
}

TEST(Console, StartingOnTheLastRowScrollsAtFirstUse) {
  Screen s(ConsoleStart{.rows = 25, .cursor_row = 25, .cursor_column = 1});
  // The cursor already reports row 24, as if the scroll were done, while the count stays 0 until
  // something is drawn.
  EXPECT_EQ(s.console.cursor().row, 24);
  EXPECT_EQ(s.console.scroll_count(), 0u);
  EXPECT_FALSE(s.console.known(1, 1));  // nothing of the run drawn there yet
  s.Write("first");
  EXPECT_EQ(s.console.scroll_count(), 1u);
  EXPECT_EQ(s.console.RowText(24), Padded("first"));
  s.Write("!");
  EXPECT_EQ(s.console.scroll_count(), 1u);  // once only
}

TEST(Console, EveryFirstUseScrollsOnceWhenTheRunBeganOnTheLastRow) {
  struct Case {
    const char* what;
    void (*use)(Console&);
  };
  const Case kCases[] = {
      {"a byte", [](Console& c) { c.WriteByte('x'); }},
      {"a glyph", [](Console& c) { c.WriteGlyph(0x01); }},
      {"a cursor move", [](Console& c) { c.MoveCursor(3, 4); }},
      {"a located cursor", [](Console& c) { c.LocateCursor(3, 4); }},
      {"a clear", [](Console& c) { c.ClearScreen(); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Screen s(ConsoleStart{.rows = 25, .cursor_row = 25, .cursor_column = 1});
    c.use(s.console);
    EXPECT_EQ(s.console.scroll_count(), 1u);
    // The same use again must not scroll: the debt from the start is paid once, whichever call
    // came first.
    c.use(s.console);
    EXPECT_EQ(s.console.scroll_count(), 1u);
  }
}

}  // namespace
}  // namespace kelmar
