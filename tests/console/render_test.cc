#include "console/render.h"

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "support/emulator.h"

namespace kelmar {
namespace {

using testing::Emulator;

// A console whose every update is drawn on an emulated terminal.
struct Mirror : ConsoleDevice {
  explicit Mirror(std::string_view before) {
    emulator.Feed(before);
    emulator.Feed(renderer.Begin());
  }
  void ShowScreen(const Console& console) override { emulator.Feed(renderer.Update(console)); }
  void WriteOutput(std::string_view /*bytes*/) override {}
  void Bell() override { emulator.Feed("\a"); }

  Emulator emulator{25, 80};
  ScreenRenderer renderer{25};
};

// Every cell the run wrote is on the terminal, and the cursor where the console's stands.
void ExpectMirrored(const Console& console, const Emulator& emulator) {
  for (int row = 1; row <= console.rows(); ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (!console.known(row, column)) continue;
      ASSERT_EQ(emulator.Cell(row, column), Cp437ToUnicode(console.cell(row, column)))
          << "row " << row << " column " << column << "\n"
          << emulator.Dump();
    }
  }
  EXPECT_EQ(emulator.cursor_row(), console.cursor_row());
  EXPECT_EQ(emulator.cursor_column(), std::min(console.cursor_column(), kScreenColumns));
}

TEST(ScreenRenderer, KeepsWhatTheTerminalShowedAndScrollsItAway) {
  // A shell's history, and the cursor left on the last row.
  std::string before;
  for (int row = 1; row <= 24; ++row) before += "history " + std::to_string(row) + "\r\n";
  Mirror mirror(before);
  Console console({.rows = 25, .cursor_row = 25, .cursor_column = 1}, mirror);

  console.PrintLine("C:\\FONTS");
  ExpectMirrored(console, mirror.emulator);
  // The first use scrolled the history up one row and the line end one more,
  // leaving it untouched.
  EXPECT_EQ(mirror.emulator.RowUtf8(1).substr(0, 9), "history 3");
  EXPECT_EQ(mirror.emulator.RowUtf8(22).substr(0, 10), "history 24");
  EXPECT_EQ(mirror.emulator.RowUtf8(23).substr(0, 8), "C:\\FONTS");

  for (int i = 0; i < 30; ++i) console.PrintLine("line " + std::to_string(i));
  ExpectMirrored(console, mirror.emulator);
  EXPECT_EQ(mirror.emulator.RowUtf8(24).substr(0, 8), std::string(8, ' '));
}

TEST(ScreenRenderer, DrawsEveryCodePage437Glyph) {
  Mirror mirror("");
  Console console({.rows = 25, .cursor_row = 1, .cursor_column = 1}, mirror);
  console.ClearScreen();
  {
    Console::Hold hold(console);
    for (int byte = 0; byte < 256; ++byte) console.EchoGlyph(static_cast<std::uint8_t>(byte));
  }
  ExpectMirrored(console, mirror.emulator);
  // Row 1 shows bytes 0 to 79 as their characters.
  std::string row = mirror.emulator.RowUtf8(1);
  std::string expected;
  for (int byte = 0; byte < 80; ++byte)
    AppendCp437AsUtf8(static_cast<std::uint8_t>(byte), expected);
  EXPECT_EQ(row, expected);
}

TEST(ScreenRenderer, ClearsRedrawsAndPlacesTheCursor) {
  Mirror mirror("old text everywhere\r\nmore old text");
  Console console({.rows = 25, .cursor_row = 3, .cursor_column = 1}, mirror);
  console.ClearScreen();
  console.LocateCursor(10, 1);
  console.PrintText(std::string(80, '\xB0'));  // row full: the cursor shows on column 80
  ExpectMirrored(console, mirror.emulator);
  EXPECT_EQ(mirror.emulator.RowUtf8(1), std::string(80, ' '));
  EXPECT_FALSE(mirror.emulator.cursor_visible());

  console.SetCursorShown(true, CursorShape::kBlock);
  EXPECT_TRUE(mirror.emulator.cursor_visible());
  EXPECT_EQ(mirror.emulator.cursor_shape(), 1);  // block
  console.SetCursorShown(true, CursorShape::kUnderline);
  EXPECT_EQ(mirror.emulator.cursor_shape(), 2);  // underline
  console.SetCursorShown(false);
  EXPECT_FALSE(mirror.emulator.cursor_visible());
}

TEST(ScreenRenderer, EndGivesTheWholeScreenBackWithTheCursorInPlace) {
  Mirror mirror("");
  Console console({.rows = 25, .cursor_row = 1, .cursor_column = 1}, mirror);
  console.ClearScreen();
  console.PrintLine("done");
  mirror.emulator.Feed(mirror.renderer.End(console.cursor_row(), console.cursor_column()));
  EXPECT_TRUE(mirror.emulator.cursor_visible());
  EXPECT_EQ(mirror.emulator.cursor_row(), 2);
  EXPECT_EQ(mirror.emulator.cursor_column(), 1);
  // With the region reset, a line feed on the last row scrolls the whole screen.
  mirror.emulator.Feed("\x1b[25;1Hbottom\n");
  EXPECT_EQ(mirror.emulator.RowUtf8(24).substr(0, 6), "bottom");
  EXPECT_EQ(mirror.emulator.RowUtf8(1).substr(0, 4), std::string(4, ' '));
}

}  // namespace
}  // namespace kelmar
