/*
 * Checks the title screen against a second description of it, written as UTF-8 rows. ExpectedRows
 * builds the picture and ExpectedBytes turns it into code page 437 bytes with a table of its own.
 * The tests compare those bytes with the row data, with the console after drawing and with
 * redirected output. The row data is also turned back into UTF-8 through the program's table, so a
 * wrong entry on either side shows as a mismatch.
 */
#include "screens/title_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_output.h"
#include "console/cp437.h"
#include "console/display.h"
#include "support/fake_terminal.h"
#include "support/test_data.h"

namespace kelmar {
namespace {

using testing::DumpScreen;
using testing::FakeTerminal;
using testing::Padded;

// Repeats a whole glyph. A frame character takes several bytes in UTF-8, so the string constructor
// that repeats one char would not do. A count of 0 or less gives an empty string.
std::string Times(int count, std::string_view glyph) {
  std::string run;
  for (int i = 0; i < count; ++i) run += glyph;
  return run;
}

// The count must not be negative, because the cast would turn it into a huge length.
std::string Blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// The screen as the user sees it, in UTF-8, built the way its layout is
// described: runs of one character as counts.
std::vector<std::string> ExpectedRows() {
  // Its width matters to its row: 1 + 10 + 1 + 26 + 1 + 11 + 1 gives the 51 columns of the inner
  // box. A longer or shorter title needs other block counts.
  const std::string title = "KELMAR  Header Fixer v1.0 ";  // 26 columns
  const std::string notice = "Software";                   // 8 columns
  // Padded below to 58 columns, which with the 12 before it fill the 70 of the lower box. It must
  // be plain ASCII of at most 58 bytes, since its size is taken as its width and the rest goes to
  // Blanks.
  const std::string address = "Revozeza Dade, 1418 Quarry Lane, Eastvale, OH 43071";
  const std::string shadow = "║" + Times(74, "░") + "║";
  // There are 23 rows of 76 columns. The strings hold more bytes than that, so the width can be
  // checked only after conversion.
  return {
      "╔╕" + Times(15, "─") + "╒" + Times(57, "═") + "╗",
      "║│   " + Times(6, "_") + Blanks(6) + "│" + Times(57, "░") + "║",
      "║│  /" + Blanks(10) + "▐ │░╓" + Times(51, "─") + "╖░░░║",
      "║│ ▐  Revozeza ▐ │░║ " + Times(10, "▄") + " " + title + " " + Times(11, "▄") + " ║░░░║",
      "║│ ▐  Dade     ▐ │░╟" + Times(51, "─") + "╢▐░░║",
      "║│ ▐  " + notice + " ▐ │░║" + Blanks(51) + "║▐░░║",
      "║│  \\" + Times(6, "_") +
          "    ▐ │░║     Repairs .SIT files with incorrect headers     ║▐░░║",
      "║│" + Blanks(13) + "▐ │░║" + Blanks(51) + "║▐░░║",
      "║│   " + Times(11, "▀") + " │░╙" + Times(51, "─") + "╜▐░░║",
      "║╘" + Times(15, "═") + "╛" + Times(6, "░") + Times(49, "▀") + "░░║",
      shadow,
      "║░╒" + Times(70, "═") + "╕░║",
      "║░│ KELMAR.EXE is part of the Fontlark Kit family of font-conversion     │░║",
      "║░│ routines.  It was developed to repair .SIT files whose headers are   │░║",
      "║░│ incompatible with UNSIT.EXE.  If you find this utility useful, why   │░║",
      "║░│ not register your copy?  Each registration is a sign to me that      │░║",
      "║░│ there are enough serious IBM desktop publishers out there to make my │░║",
      "║░│ efforts worthwhile." + Blanks(50) + "│░║",
      "║░│" + Blanks(70) + "│░║",
      "║░│ Remit to:  " + address + Blanks(58 - static_cast<int>(address.size())) + "│░║",
      "║░╘" + Times(70, "═") + "╛░║",
      shadow,
      "╚" + Times(74, "═") + "╝",
  };
}

// The code page 437 bytes of a row: ASCII stays, and each frame character is
// the byte the screen holds for it. Written out here rather than taken from
// the program's code page table, so that a wrong entry there shows.
std::string ExpectedBytes(std::string_view utf8) {
  struct Frame {
    const char* glyph;
    std::uint8_t byte;
  };
  // A new glyph in ExpectedRows needs an entry here, or the conversion reports a failure and stops
  // at it.
  constexpr Frame kFrame[] = {
      {"╔", 201}, {"╗", 187}, {"╚", 200}, {"╝", 188}, {"║", 186}, {"═", 205},
      {"─", 196}, {"│", 179}, {"╒", 213}, {"╕", 184}, {"╘", 212}, {"╛", 190},
      {"╓", 214}, {"╖", 183}, {"╙", 211}, {"╜", 189}, {"╟", 199}, {"╢", 182},
      {"░", 176}, {"▐", 222}, {"▄", 220}, {"▀", 223},
  };
  std::string bytes;
  while (!utf8.empty()) {
    // In UTF-8 a byte below 0x80 is a whole character. The cast matters where char is signed, as
    // the first byte of a glyph would otherwise be negative and pass for ASCII.
    if (static_cast<unsigned char>(utf8.front()) < 0x80) {
      bytes += utf8.front();
      utf8.remove_prefix(1);
      continue;
    }
    bool known = false;
    for (const Frame& frame : kFrame) {
      std::string_view glyph = frame.glyph;
      // No UTF-8 character is the start of another, so the first match is the right one and the
      // table's order does not matter.
      if (utf8.substr(0, glyph.size()) == glyph) {
        bytes += static_cast<char>(frame.byte);
        utf8.remove_prefix(glyph.size());
        known = true;
        break;
      }
    }
    if (!known) {
      ADD_FAILURE() << "no frame character at: " << utf8;
      // Nothing has been removed from the input in this case, so going on would loop forever. The
      // caller gets the bytes converted so far.
      break;
    }
  }
  return bytes;
}

// Goes the opposite way to ExpectedBytes, through the program's own conversion, one byte at a
// time.
std::string DrawnAsUtf8(std::string_view bytes) {
  std::string utf8;
  for (char byte : bytes) AppendCp437AsUtf8(static_cast<std::uint8_t>(byte), utf8);
  return utf8;
}

TEST(TitleScreen, RowsAreTheFramedScreenIn76Columns) {
  const std::vector<std::string> expected = ExpectedRows();
  const std::vector<std::string>& rows = TitleScreenRows();
  // An ASSERT because the loop uses the same index for both lists, and extra rows would read past
  // the end of the expected ones.
  ASSERT_EQ(rows.size(), 23u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    // In code page 437 each byte is one column, so the size is the width.
    EXPECT_EQ(rows[i].size(), 76u);
    EXPECT_EQ(rows[i], ExpectedBytes(expected[i]));
    EXPECT_EQ(DrawnAsUtf8(rows[i]), expected[i]);
  }
}

// The title screen drawn on a fake terminal's console.
struct TitleRun {
  // The terminal and the console get the same start values, so both begin with the same size and
  // cursor.
  explicit TitleRun(ConsoleStart start)
      : terminal(start),
        console(start),
        output(console, start.output_redirected),
        display(output, terminal) {}

  // Members are constructed in the order declared here. The output is given the console, and the
  // display the output and the terminal, so each must come after what it uses.
  FakeTerminal terminal;
  Console console;
  ConsoleOutput output;
  Display display;
};

TEST(TitleScreen, ClearsAndDrawsFromTheTopLeft) {
  TitleRun run({.rows = 25, .cursor_row = 1, .cursor_column = 1});
  // Puts text on the screen first, so that drawing without clearing or from the present row would
  // fail the checks.
  run.output.PrintLine("No file name entered.");
  DrawTitleScreen(run.output);

  const std::vector<std::string> expected = ExpectedRows();
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(run.console.RowText(row),
              Padded(ExpectedBytes(expected[static_cast<std::size_t>(row - 1)])))
        << "row " << row << "\n"
        << DumpScreen(run.console);
  }
  EXPECT_EQ(run.console.RowText(24), Padded(""));
  EXPECT_EQ(run.console.RowText(25), Padded(""));
  // The line end after row 23 leaves the cursor here. The picture fits without scrolling, so its
  // first row stays on row 1.
  EXPECT_EQ(run.console.cursor().row, 24);
  EXPECT_EQ(run.console.cursor().column, 1);
  EXPECT_EQ(run.console.scroll_count(), 0u);
}

TEST(TitleScreen, RedirectedOutputGetsTheBytesOfEachRowAndALineEnd) {
  TitleRun run({.rows = 25, .cursor_row = 1, .cursor_column = 1, .output_redirected = true});
  DrawTitleScreen(run.output);
  run.display.Flush();  // as the run does at its end
  std::string expected;
  // The last row has its line end too. The comparison is exact, so any extra byte, such as one
  // written to clear the screen, would fail it.
  for (const std::string& row : ExpectedRows()) expected += ExpectedBytes(row) + "\r\n";
  EXPECT_EQ(run.terminal.output(), expected);
}

}  // namespace
}  // namespace kelmar
