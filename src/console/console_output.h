#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/redirected_output.h"

namespace kelmar {

/// The program's printing: its bytes go to the screen, or, when standard
/// output is not the screen, to the redirected output instead. A thin layer
/// over the Console, which holds the screen; clearing and placing the cursor
/// act on the screen whatever the redirection.
class ConsoleOutput {
 public:
  ConsoleOutput(Console& screen, bool output_redirected);
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

  /// Console::ClearScreen and Console::LocateCursor, for the program's own steps.
  void ClearScreen() { screen_.ClearScreen(); }
  void LocateCursor(int row, int column) { screen_.LocateCursor(row, column); }
  /// Writes `text` at the cursor; a text that does not fit the rest of a
  /// row that already holds something starts on the next row.
  void PrintText(std::string_view text);
  /// PrintText, then a line end.
  void PrintLine(std::string_view text);
  /// Writes each byte through WriteChar, with no fitting to the row first.
  void WriteChars(std::string_view bytes);
  /// Writes one byte; on the screen the ten control bytes act instead of
  /// being shown.
  void WriteChar(std::uint8_t byte);
  /// The line end: WriteChar of byte 13.
  void EndLine();
  /// The column at which the next byte goes: the screen cursor's, or the
  /// output column of the redirected output.
  int CursorColumn() const;
  int ScreenWidth() const { return kScreenColumns; }

  bool output_redirected() const { return output_redirected_; }
  /// The redirected output's line was ended by the terminal's own echo.
  void NoteLineEndShown() { redirected_.NoteLineEndShown(); }
  /// The redirected output's bytes since the last call.
  std::string TakeOutput() { return redirected_.TakeBytes(); }
  /// The screen it prints on.
  Console& screen() { return screen_; }
  const Console& screen() const { return screen_; }

 private:
  Console& screen_;               // where printing goes while output is not redirected
  const bool output_redirected_;  // standard output is not the screen
  RedirectedOutput redirected_;   // standard output's bytes and column when it is redirected
};

}  // namespace kelmar
