#include "console/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console_output.h"
#include "console/cp437.h"
#include "screens/title_screen.h"
#include "support/emulator.h"
#include "support/test_data.h"

namespace kelmar {
namespace {

using testing::Emulator;
using testing::Padded;

// A console, and an emulated terminal of `size` that each frame is drawn on.
struct Mirror {
  explicit Mirror(ConsoleStart start, TerminalSize size = {25, 80}, std::string_view before = "")
      : console(start), output(console, false), renderer(size), emulator(size.rows, size.columns) {
    emulator.Feed(before);
  }
  std::string Flush() {
    std::string frame = renderer.Frame(console);
    emulator.Feed(frame);
    return frame;
  }
  void Resize(TerminalSize size) {
    renderer.Redraw(size);
    emulator.Resize(size.rows, size.columns);
  }

  Console console;
  ConsoleOutput output;
  ScreenRenderer renderer;
  Emulator emulator;
};

constexpr ConsoleStart kTopLeft{.rows = 25, .cursor_row = 1, .cursor_column = 1};

TEST(ScreenRenderer, OneTypedCharacterIsItsOwnBytesAndNothingElse) {
  Mirror m(kTopLeft);
  m.console.ClearScreen();
  m.output.WriteChars(".SIT to Convert: ");
  m.console.SetCursorShown(true);
  m.Flush();
  m.console.WriteGlyph('a');
  EXPECT_EQ(m.Flush(), "a");
  EXPECT_EQ(m.Flush(), "") << "nothing changed";
  m.console.WriteGlyph(0xB0);
  EXPECT_EQ(m.Flush(), "\xE2\x96\x91");  // U+2591, light shade
  m.console.WriteGlyph(0x01);
  EXPECT_EQ(m.Flush(), "\xE2\x98\xBA");  // U+263A, the face
  // The cursor back one place: only the move, a backspace.
  m.console.MoveCursor(1, 20);
  EXPECT_EQ(m.Flush(), "\b");
  const std::string typed = ".SIT to Convert: a\u2591\u263A ";
  EXPECT_EQ(m.emulator.RowUtf8(1).substr(0, typed.size()), typed);
  EXPECT_EQ(m.emulator.cursor_column(), 20);
}

TEST(ScreenRenderer, WhatAFrameDrewBeforeAnyClearIsNotDrawnAgain) {
  // An interactive run lists its archives without clearing first.
  Mirror m(kTopLeft);
  m.output.PrintLine("C:\\FONTS");
  m.output.WriteChars(".SIT to Convert: ");
  m.Flush();
  m.console.WriteGlyph('a');
  EXPECT_EQ(m.Flush(), "a");
  EXPECT_EQ(m.Flush(), "");
}

// Along its row the cursor takes the shortest move: backspaces, a carriage return, the cells in
// between written again as they show, or a relative move; never an absolute one.
TEST(ScreenRenderer, TheCursorMovesAlongItsRowTheShortestWay) {
  struct Case {
    int from;
    int to;
    const char* move;
  };
  const Case kCases[] = {
      {24, 23, "\b"},  // Left, Backspace
      {24, 21, "\b\b\b"},
      {24, 20, "\b\b\b\b"},  // as long as ESC [ 4 D
      {24, 19, "\x1b[5D"},
      {24, 1, "\r"},
      {24, 2, "\r."},  // back to the start, then the prompt's first cell again
      {24, 3, "\r.S"},
      {24, 5, "\x1b[19D"},   // as long as "\r.SIT"
      {60, 50, "\x1b[10D"},  // over blanks the run wrote
      {23, 24, "f"},         // Right: the byte under the cursor written again
      {18, 21, "abc"},
      {18, 22, "\x1b[4C"},  // as long as "abcd"
      {24, 26, "\x1b[2C"},  // as long as a glyph of three bytes and a blank
      {25, 26, " "},
      {24, 25, "\x1b[C"},
      {1, 80, "\x1b[79C"},
      {80, 1, "\r"},
      {80, 79, "\b"},  // autowrap is off: the cursor stays on the last column
  };
  Mirror m(kTopLeft);
  m.console.ClearScreen();
  m.output.WriteChars(".SIT to Convert: abcdef\xC4 ");
  m.console.SetCursorShown(true);
  m.Flush();
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    m.console.MoveCursor(1, c.from);
    m.Flush();
    m.console.MoveCursor(1, c.to);
    EXPECT_EQ(m.Flush(), c.move);
    EXPECT_EQ(m.emulator.cursor_column(), c.to);
    EXPECT_EQ(m.emulator.RowUtf8(1).substr(0, 28), ".SIT to Convert: abcdef\u2500  ");
  }
}

TEST(ScreenRenderer, TheTerminalsOwnCellsAreMovedOverNotWrittenAgain) {
  // The run began after the shell's "$ " on the same row: those cells are not known.
  Mirror m({.rows = 25, .cursor_row = 1, .cursor_column = 3}, {25, 80}, "$ ");
  m.output.WriteChars("ab");
  m.console.SetCursorShown(true);
  m.Flush();
  m.console.MoveCursor(1, 1);
  EXPECT_EQ(m.Flush(), "\r");
  m.console.MoveCursor(1, 4);
  EXPECT_EQ(m.Flush(), "\x1b[3C");
  m.console.MoveCursor(1, 2);
  EXPECT_EQ(m.Flush(), "\b\b");
  EXPECT_EQ(m.emulator.RowUtf8(1).substr(0, 5), "$ ab ");
  EXPECT_EQ(m.emulator.cursor_column(), 2);
}

TEST(ScreenRenderer, TakesTheTerminalOverWithoutColour) {
  Mirror m(kTopLeft);
  m.console.ClearScreen();
  // Autowrap off, the whole screen as the region, the cursor hidden; started at the top, the
  // terminal holds nothing of its own to scroll away or erase.
  EXPECT_EQ(m.Flush(), "\x1b[?7l\x1b[r\x1b[?25l");
  m.console.SetCursorShown(true, CursorShape::kBlock);
  EXPECT_EQ(m.Flush(), "\x1b[1 q\x1b[?25h");
  m.console.SetCursorShown(true, CursorShape::kUnderline);
  EXPECT_EQ(m.Flush(), "\x1b[3 q");
  m.console.SetCursorShown(false);
  EXPECT_EQ(m.Flush(), "\x1b[?25l");
}

TEST(ScreenRenderer, BlankRunsAreBlanksWhenShorterThanACursorMove) {
  Mirror m(kTopLeft);
  m.console.ClearScreen();
  m.Flush();
  // A title row: runs of one and two blanks are written, one of 51 skipped.
  m.output.PrintText("\xBA\xB3 \xDE  Software \xDE \xB3\xB0\xBA" + std::string(51, ' ') +
                     "\xBA\xDE\xB0\xB0\xBA");
  EXPECT_EQ(m.Flush(),
            "\u2551\u2502 \u2590  Software \u2590 \u2502\u2591\u2551"
            "\x1b[51C"
            "\u2551\u2590\u2591\u2591\u2551");
  // The next row is reached with a carriage return and a line feed.
  m.output.EndLine();
  m.output.PrintText("x   y    z");
  EXPECT_EQ(m.Flush(), "\r\nx   y\x1b[4Cz");
  EXPECT_EQ(m.emulator.RowUtf8(2).substr(0, 10), "x   y    z");
}

TEST(ScreenRenderer, TheTitleScreenCostsNoMoreThanItsGlyphs) {
  Mirror m({.rows = 25, .cursor_row = 25, .cursor_column = 1});
  std::size_t glyph_bytes = 0;
  m.console.ClearScreen();
  for (const std::string& row : TitleScreenRows()) {
    m.output.PrintLine(row);
    for (char byte : row) {
      std::string glyph;
      AppendCp437AsUtf8(static_cast<std::uint8_t>(byte), glyph);
      glyph_bytes += glyph.size();
    }
  }
  EXPECT_EQ(glyph_bytes, 3558u);
  std::string frame = m.Flush();
  EXPECT_LE(frame.size(), glyph_bytes);
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(m.emulator.RowBytes(row),
              Padded(TitleScreenRows()[static_cast<std::size_t>(row - 1)]));
  }
}

TEST(ScreenRenderer, RedrawAfterAResizeShowsTheWindowWhole) {
  Mirror m(kTopLeft);
  m.console.ClearScreen();
  m.output.PrintText("hello");
  m.console.SetCursorShown(true);
  m.Flush();
  // Three columns: the window slides right to keep the cursor in view.
  m.Resize({20, 3});
  EXPECT_EQ(m.Flush(), "\x1b[?7l\x1b[r\x1b[2Jlo\x1b[3 q\x1b[?25h");
  EXPECT_EQ(m.renderer.cursor_column(), 3);
  // Back to 80 columns: the window starts at the left again.
  m.Resize({25, 80});
  EXPECT_EQ(m.Flush(), "\x1b[?7l\x1b[r\x1b[2Jhello\x1b[3 q\x1b[?25h");
  EXPECT_EQ(m.emulator.RowUtf8(1).substr(0, 6), "hello ");
}

TEST(ScreenRenderer, KeepsWhatTheTerminalShowedAndScrollsItAway) {
  // A shell's history, and the cursor left on the last row.
  std::string before;
  for (int row = 1; row <= 24; ++row) before += "history " + std::to_string(row) + "\r\n";
  Mirror m({.rows = 25, .cursor_row = 25, .cursor_column = 1}, {25, 80}, before);
  m.output.PrintLine("C:\\FONTS");
  m.Flush();
  // The first use scrolled the history up one row and the line end one more,
  // leaving it untouched.
  EXPECT_EQ(m.emulator.RowUtf8(1).substr(0, 9), "history 3");
  EXPECT_EQ(m.emulator.RowUtf8(22).substr(0, 10), "history 24");
  EXPECT_EQ(m.emulator.RowUtf8(23).substr(0, 8), "C:\\FONTS");
  for (int i = 0; i < 30; ++i) m.output.PrintLine("line " + std::to_string(i));
  m.Flush();
  EXPECT_EQ(m.emulator.RowUtf8(23).substr(0, 7), "line 29");
  EXPECT_EQ(m.emulator.RowUtf8(24), std::string(80, ' '));
}

TEST(ScreenRenderer, ScrolledLinesGoToTheScrollbackWhileTheKeyLineIsHidden) {
  Mirror m(kTopLeft);
  m.console.ClearScreen();
  m.Flush();
  for (int i = 1; i <= 30; ++i) m.output.PrintLine("line " + std::to_string(i));
  m.Flush();
  // The whole screen scrolled, so its lines went into the scrollback.
  EXPECT_EQ(m.emulator.scrollback_lines(), 7);
  EXPECT_EQ(m.emulator.RowUtf8(1).substr(0, 7), "line 8 ");
  EXPECT_EQ(m.emulator.RowUtf8(23).substr(0, 7), "line 30");

  // With the function-key line shown, only the text area scrolls.
  m.console.ShowFunctionKeyLine(true);
  m.output.PrintLine("more");
  m.Flush();
  EXPECT_EQ(m.emulator.RowUtf8(22).substr(0, 7), "line 30");
  EXPECT_EQ(m.emulator.RowUtf8(23).substr(0, 4), "more");
  EXPECT_EQ(m.emulator.RowUtf8(25).substr(0, 10), "1       2 ");
}

TEST(ScreenRenderer, WhatShowsOnTheLastRowKeepsTheScrollToTheTextArea) {
  Mirror m(kTopLeft);
  m.console.ClearScreen();
  m.Flush();
  m.console.LocateCursor(25, 1);  // allowed while the key line is hidden
  m.console.WriteByte('X');
  m.console.LocateCursor(24, 1);
  m.Flush();
  for (int i = 1; i <= 30; ++i) m.output.PrintLine("line " + std::to_string(i));
  const std::string frame = m.Flush();
  // A whole-terminal scroll would have taken the last row along, to be drawn again.
  EXPECT_EQ(frame.find('X'), std::string::npos);
  EXPECT_EQ(m.emulator.RowUtf8(23).substr(0, 7), "line 30");
  EXPECT_EQ(m.emulator.RowUtf8(25).substr(0, 2), "X ");
}

TEST(ScreenRenderer, EveryLineScrolledOffBetweenTwoFramesReachesTheScrollback) {
  struct Case {
    const char* name;
    TerminalSize size;
  };
  for (const Case& c :
       {Case{"the whole screen", {25, 80}}, Case{"a window of 10 rows", {10, 80}}}) {
    SCOPED_TRACE(c.name);
    Mirror m(kTopLeft, c.size);
    m.console.ClearScreen();
    // The window is at the text area's foot before the long output.
    for (int i = 1; i <= 30; ++i) m.output.PrintLine("line " + std::to_string(i));
    m.Flush();
    const int before = m.emulator.scrollback_lines();
    // Far more lines than the terminal has rows, all between two frames, as a long listing is.
    for (int i = 31; i <= 130; ++i) m.output.PrintLine("line " + std::to_string(i));
    m.Flush();
    const std::vector<std::string>& lines = m.emulator.scrollback();
    ASSERT_EQ(m.emulator.scrollback_lines(), before + 100) << m.emulator.Dump();
    // In order, each once, up to the first line still in view; the text area's last row is the
    // blank one below line 130.
    const int text_rows = std::min(c.size.rows, 24);
    const int first_in_view = 130 - text_rows + 2;
    for (int i = 0; i < 100; ++i) {
      EXPECT_EQ(lines[static_cast<std::size_t>(before + i)],
                "line " + std::to_string(first_in_view - 100 + i));
    }
    EXPECT_EQ(m.emulator.RowUtf8(1).substr(0, 9),
              Padded("line " + std::to_string(first_in_view)).substr(0, 9));
    EXPECT_EQ(m.emulator.RowUtf8(text_rows - 1).substr(0, 9), "line 130 ");
  }
}

TEST(ScreenRenderer, TheTerminalsOwnLinesReachTheScrollbackBeforeALongOutput) {
  // A full terminal: the run starts on its last row. On 25 rows that row stays untouched, so
  // only the text area scrolls, which sends its top rows to the scrollback all the same.
  for (const int rows : {24, 25}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    std::string before;
    for (int row = 1; row < rows; ++row) before += "history " + std::to_string(row) + "\r\n";
    Mirror m({.rows = 25, .cursor_row = rows, .cursor_column = 1}, {rows, 80}, before);
    m.output.PrintLine("C:\\FONTS");
    m.Flush();
    for (int i = 1; i <= 60; ++i) m.output.PrintLine("line " + std::to_string(i));
    m.Flush();
    std::vector<std::string> expected;
    for (int row = 1; row < rows; ++row) expected.push_back("history " + std::to_string(row));
    expected.emplace_back("C:\\FONTS");
    // Up to the first line still in view: line 38, above lines 39 to 60 and the blank row.
    for (int i = 1; i <= 37; ++i) expected.push_back("line " + std::to_string(i));
    EXPECT_EQ(m.emulator.RowUtf8(1).substr(0, 8), "line 38 ");
    const std::vector<std::string>& lines = m.emulator.scrollback();
    ASSERT_EQ(lines.size(), expected.size()) << m.emulator.Dump();
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
  }
}

TEST(ScreenRenderer, AClearAsTheFirstUseKeepsTheTerminalsOwnLinesInTheScrollback) {
  // The run starts on the last row of a full terminal, and clears first (the title screen).
  std::string before;
  for (int row = 1; row <= 24; ++row) before += "history " + std::to_string(row) + "\r\n";
  Mirror m({.rows = 25, .cursor_row = 25, .cursor_column = 1}, {25, 80}, before);
  m.console.ClearScreen();
  m.Flush();
  m.output.PrintLine("title");
  m.Flush();
  EXPECT_EQ(m.emulator.RowUtf8(1).substr(0, 6), "title ");
  std::vector<std::string> expected;
  for (int row = 1; row <= 24; ++row) expected.push_back("history " + std::to_string(row));
  EXPECT_EQ(m.emulator.scrollback(), expected) << m.emulator.Dump();
}

TEST(ScreenRenderer, AWindowSlidingDownScrollsTheTerminalsOwnLinesAway) {
  // 80 x 10, the run starting on the last row below nine lines of the shell's: as the output
  // moves the cursor down the screen, the window follows and the shell's lines scroll into the
  // scrollback rather than being drawn over.
  for (const bool flush_each_line : {false, true}) {
    SCOPED_TRACE(flush_each_line ? "a frame a line" : "one frame");
    std::string before;
    for (int row = 1; row < 10; ++row) before += "history " + std::to_string(row) + "\r\n";
    Mirror m({.rows = 25, .cursor_row = 10, .cursor_column = 1}, {10, 80}, before);
    m.output.PrintLine("C:\\FONTS");
    for (int i = 1; i <= 5; ++i) {
      m.output.PrintLine("line " + std::to_string(i));
      if (flush_each_line) m.Flush();
    }
    m.Flush();
    const std::vector<std::string>& lines = m.emulator.scrollback();
    ASSERT_EQ(lines.size(), 6u) << m.emulator.Dump();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i], "history " + std::to_string(i + 1));
    }
    EXPECT_EQ(m.emulator.RowUtf8(1).substr(0, 10), "history 7 ");
    EXPECT_EQ(m.emulator.RowUtf8(3).substr(0, 10), "history 9 ");
    EXPECT_EQ(m.emulator.RowUtf8(4).substr(0, 9), "C:\\FONTS ");
    EXPECT_EQ(m.emulator.RowUtf8(9).substr(0, 7), "line 5 ");
  }
}

TEST(ScreenRenderer, AShortTerminalShowsTheKeyLineOnItsLastRow) {
  // 80 x 24 with the cursor on the text area's last row.
  Mirror m(kTopLeft, {24, 80});
  m.console.ClearScreen();
  for (int i = 1; i <= 23; ++i) m.output.PrintLine("row " + std::to_string(i));
  m.output.WriteChars(".SIT to Convert: ab");
  m.console.SetCursorShown(true);
  m.Flush();
  EXPECT_EQ(m.emulator.RowUtf8(1).substr(0, 6), "row 1 ");
  EXPECT_EQ(m.emulator.RowUtf8(24).substr(0, 19), ".SIT to Convert: ab");
  m.console.ShowFunctionKeyLine(true);
  m.Flush();
  // The window slid down one row; the prompt's row stays in view.
  EXPECT_EQ(m.emulator.RowUtf8(1).substr(0, 6), "row 2 ");
  EXPECT_EQ(m.emulator.RowUtf8(23).substr(0, 19), ".SIT to Convert: ab");
  EXPECT_EQ(m.emulator.RowBytes(24),
            Padded("1       2       3       4       5       6       7       8       9       10"));
  EXPECT_EQ(m.emulator.cursor_row(), 23);
  EXPECT_EQ(m.emulator.cursor_column(), 20);
  m.console.ShowFunctionKeyLine(false);
  m.Flush();
  EXPECT_EQ(m.emulator.RowUtf8(1).substr(0, 6), "row 1 ");
  EXPECT_EQ(m.emulator.RowUtf8(24).substr(0, 19), ".SIT to Convert: ab");
}

TEST(ScreenRenderer, ANarrowTerminalFollowsTheCursorAcross) {
  Mirror m(kTopLeft, {25, 60});
  m.console.ClearScreen();
  m.output.WriteChars(".SIT to Convert: ");
  m.console.SetCursorShown(true);
  std::string typed;
  for (int i = 0; i < 50; ++i) {
    m.console.WriteGlyph(static_cast<std::uint8_t>('a' + i % 26));
    typed += static_cast<char>('a' + i % 26);
    m.Flush();
    ASSERT_LE(m.emulator.cursor_column(), 60);
  }
  // The cursor stands on column 68 of the screen, on the terminal's last.
  EXPECT_EQ(m.emulator.cursor_column(), 60);
  EXPECT_EQ(m.emulator.RowUtf8(1), (".SIT to Convert: " + typed).substr(8, 59) + " ");
}

// xterm and tmux ignore a scrolling region of fewer than two rows: the cursor is not homed and
// the region stays as it was. libvterm homes it all the same, so the frame is fed as they see it.
std::string AsXtermSees(std::string frame, int rows) {
  std::vector<std::string> ignored = {"\x1b[1;1r"};
  if (rows == 1) ignored.emplace_back("\x1b[r");
  for (const std::string& sequence : ignored) {
    for (std::size_t at = frame.find(sequence); at != std::string::npos;
         at = frame.find(sequence)) {
      frame.erase(at, sequence.size());
    }
  }
  return frame;
}

TEST(ScreenRenderer, ARegionOfOneRowIsNeverTrustedToHomeTheCursor) {
  struct Case {
    const char* name;
    TerminalSize size;
    bool key_line;
  };
  for (const Case& c : {Case{"one row", {1, 80}, false}, Case{"two rows, key line", {2, 80}, true},
                        Case{"three rows, key line", {3, 80}, true}}) {
    SCOPED_TRACE(c.name);
    Mirror m(kTopLeft, c.size, "\x1b[1;30H");  // the shell left its cursor mid-row
    m.console.ClearScreen();
    for (int i = 1; i <= 23; ++i) m.output.PrintLine("row " + std::to_string(i));
    m.output.WriteChars(".SIT to Convert: ");
    m.console.SetCursorShown(true);
    if (c.key_line) {
      m.console.ShowFunctionKeyLine(true);
    }
    const int text_rows = c.size.rows - (c.key_line ? 1 : 0);
    m.emulator.Feed(AsXtermSees(m.renderer.Frame(m.console), c.size.rows));
    EXPECT_EQ(m.emulator.RowUtf8(text_rows), Padded(".SIT to Convert: ")) << m.emulator.Dump();
    EXPECT_EQ(m.emulator.cursor_column(), 18);
    // The answer wraps from the text area's last row, which scrolls it.
    std::string typed;
    for (int i = 0; i < 70; ++i) {
      m.console.WriteGlyph(static_cast<std::uint8_t>('a' + i % 26));
      typed += static_cast<char>('a' + i % 26);
      m.emulator.Feed(AsXtermSees(m.renderer.Frame(m.console), c.size.rows));
    }
    EXPECT_EQ(m.emulator.RowUtf8(text_rows), Padded(typed.substr(63))) << m.emulator.Dump();
    if (text_rows > 1) {
      EXPECT_EQ(m.emulator.RowUtf8(text_rows - 1), ".SIT to Convert: " + typed.substr(0, 63));
    }
    EXPECT_EQ(m.emulator.cursor_row(), text_rows);
    EXPECT_EQ(m.emulator.cursor_column(), 8);
    if (c.key_line) {
      EXPECT_EQ(
          m.emulator.RowBytes(c.size.rows),
          Padded("1       2       3       4       5       6       7       8       9       10"));
    }
  }
}

// The terminal shows each text row of the console as the window sees it, and row 25 the key line
// or the console's last row.
void ExpectMirrors(const Mirror& m, int text_rows) {
  for (int row = 1; row <= text_rows; ++row) {
    EXPECT_EQ(m.emulator.RowBytes(row), m.console.RowText(row)) << row << "\n" << m.emulator.Dump();
  }
}

TEST(ScreenRenderer, ARowDrawnBelowTheLastTextRowNeverScrollsTheTextArea) {
  Mirror m(kTopLeft);
  m.console.ClearScreen();
  m.console.ShowFunctionKeyLine(true);
  m.Flush();
  // Scrolled while the key line shows: the scrolling region is the text area's 24 rows.
  for (int i = 1; i <= 30; ++i) m.output.PrintLine("line " + std::to_string(i));
  m.output.WriteChars(".SIT to Convert: ");
  m.Flush();
  ExpectMirrors(m, 24);
  // One frame writes on the text area's last row and then blanks the key line from column 1.
  m.console.WriteGlyph('a');
  m.console.ShowFunctionKeyLine(false);
  m.Flush();
  ExpectMirrors(m, 24);
  EXPECT_EQ(m.emulator.RowBytes(25), Padded(""));
}

TEST(ScreenRenderer, ASlideAcrossRedrawsEveryCellTheTerminalHadOfItsOwn) {
  // The shell's lines fill the rows above the prompt, wider than any of the run's.
  std::string before;
  for (int row = 1; row <= 3; ++row)
    before += std::string(60, static_cast<char>('0' + row)) + "\r\n";
  Mirror m({.rows = 25, .cursor_row = 4, .cursor_column = 1}, {25, 60}, before);
  m.output.WriteChars(".SIT to Convert: ");
  m.console.SetCursorShown(true);
  m.Flush();
  EXPECT_EQ(m.emulator.RowUtf8(1), std::string(60, '1'));
  std::string typed;
  for (int i = 0; i < 50; ++i) {
    m.console.WriteGlyph(static_cast<std::uint8_t>('a' + i % 26));
    typed += static_cast<char>('a' + i % 26);
  }
  m.Flush();
  // The window slid 8 columns: what stood in a cell is no longer the screen's cell there.
  for (int row = 1; row <= 3; ++row) {
    EXPECT_EQ(m.emulator.RowUtf8(row), std::string(60, ' ')) << row << "\n" << m.emulator.Dump();
  }
  EXPECT_EQ(m.emulator.RowUtf8(4), (".SIT to Convert: " + typed).substr(8, 59) + " ");
}

TEST(ScreenRenderer, AWindowSlidingBackScrollsTheTerminalBackAndKeepsItsOwnRows) {
  // 80 x 24 under the shell's lines, the prompt on the last row.
  std::string before;
  for (int row = 1; row <= 20; ++row) before += "shell " + std::to_string(row) + "\r\n";
  Mirror m({.rows = 25, .cursor_row = 21, .cursor_column = 1}, {24, 80}, before);
  for (int i = 1; i <= 3; ++i) m.output.PrintLine("row " + std::to_string(i));
  m.output.WriteChars(".SIT to Convert: ");
  m.console.SetCursorShown(true);
  m.Flush();
  ASSERT_EQ(m.emulator.RowUtf8(24).substr(0, 16), ".SIT to Convert:");
  EXPECT_EQ(m.emulator.RowUtf8(1).substr(0, 8), "shell 1 ");
  // Shown: the whole terminal scrolls one row, its top row into the scrollback.
  m.console.ShowFunctionKeyLine(true);
  std::string frame = m.Flush();
  EXPECT_EQ(m.emulator.scrollback(), std::vector<std::string>{"shell 1"});
  EXPECT_EQ(m.emulator.RowUtf8(1).substr(0, 8), "shell 2 ");
  EXPECT_EQ(m.emulator.RowUtf8(23).substr(0, 16), ".SIT to Convert:");
  // Hidden again: the rows move back down, the shell's own with them.
  m.console.ShowFunctionKeyLine(false);
  frame = m.Flush();
  EXPECT_EQ(frame.find("shell"), std::string::npos) << "the shell's rows are never drawn";
  EXPECT_EQ(m.emulator.RowUtf8(1), std::string(80, ' '));
  for (int row = 2; row <= 20; ++row) {
    EXPECT_EQ(m.emulator.RowUtf8(row).substr(0, 9),
              ("shell " + std::to_string(row) + "   ").substr(0, 9))
        << row;
  }
  EXPECT_EQ(m.emulator.RowUtf8(24).substr(0, 16), ".SIT to Convert:");
  EXPECT_EQ(m.emulator.RowUtf8(24).find('1'), std::string::npos) << "no key line left";
}

TEST(ScreenRenderer, AHiddenCursorIsNotMovedAfterDrawing) {
  Mirror m(kTopLeft);
  m.console.ClearScreen();
  m.Flush();
  m.output.PrintText("ab");
  m.console.MoveCursor(10, 1);
  EXPECT_EQ(m.Flush(), "ab") << "the cursor goes to its cell only once it shows";
  m.console.SetCursorShown(true);
  EXPECT_EQ(m.Flush(), "\x1b[10H\x1b[3 q\x1b[?25h");
}

TEST(ScreenRenderer, ATerminalTallerThanTheScreenShowsTheKeyLineOnItsLastRowOnly) {
  Mirror m(kTopLeft);
  m.console.ClearScreen();
  m.output.PrintLine("text");
  m.console.ShowFunctionKeyLine(true);
  m.Flush();
  // The screen keeps its 25 rows; the terminal grows to 30.
  m.Resize({30, 80});
  m.Flush();
  EXPECT_EQ(m.emulator.RowUtf8(1).substr(0, 5), "text ");
  for (int row = 25; row <= 29; ++row) EXPECT_EQ(m.emulator.RowBytes(row), Padded("")) << row;
  EXPECT_EQ(m.emulator.RowBytes(30),
            Padded("1       2       3       4       5       6       7       8       9       10"));
}

TEST(ScreenRenderer, DrawsCodePage437AsUnicode) {
  Mirror m(kTopLeft);
  m.console.ClearScreen();
  for (int byte : {0,  1,  2,  3,  4,   5,   6,   7,   8,   9,   10,  11,
                   12, 13, 14, 15, 127, 176, 177, 178, 201, 219, 224, 255}) {
    m.console.WriteGlyph(static_cast<std::uint8_t>(byte));
  }
  m.Flush();
  const std::string expected =
      " \u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B"
      "\u263C\u2302\u2591\u2592\u2593\u2554\u2588\u03B1\u00A0";
  EXPECT_EQ(m.emulator.RowUtf8(1).substr(0, expected.size()), expected);
}

}  // namespace
}  // namespace kelmar
