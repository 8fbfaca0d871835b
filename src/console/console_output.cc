#include "console/console_output.h"

#include <algorithm>

namespace kelmar {

ConsoleOutput::ConsoleOutput(Console& screen, bool output_redirected)
    : screen_(screen), output_redirected_(output_redirected) {}

void ConsoleOutput::WriteChar(std::uint8_t byte) {
  if (output_redirected_) {
    redirected_.Write(byte);
  } else {
    screen_.WriteByte(byte);
  }
}

void ConsoleOutput::EndLine() { WriteChar(13); }

void ConsoleOutput::PrintText(std::string_view text) {
  int column = CursorColumn();
  // The redirected output has no row-full state, but its column may run past
  // the width: both leave no room.
  std::size_t left = static_cast<std::size_t>(std::max(0, kRowFullColumn - column));
  if (column != 1 && text.size() > left) EndLine();
  WriteChars(text);
}

void ConsoleOutput::WriteChars(std::string_view bytes) {
  for (char c : bytes) WriteChar(static_cast<std::uint8_t>(c));
}

void ConsoleOutput::PrintLine(std::string_view text) {
  PrintText(text);
  EndLine();
}

int ConsoleOutput::CursorColumn() const {
  return output_redirected_ ? redirected_.column() : screen_.cursor().column;
}

}  // namespace kelmar
