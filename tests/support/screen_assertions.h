#pragma once

#include <functional>
#include <string>

namespace kelmar::testing {

/// A screen as the assertions below see it: each row's code page 437 bytes
/// (80 of them), the cursor, and the whole screen for a failure's message.
struct ScreenView {
  std::function<std::string(int row)> row;
  int cursor_row;
  int cursor_column;
  std::string dump;
};

/// Cell by cell: the 23 title rows, row 24 blank, the cursor at its start.
void ExpectTitleScreen(const ScreenView& screen);
/// The four lines on rows 10 to 13 of a cleared screen, the cursor on row 14.
void ExpectFailureScreen(const ScreenView& screen);

}  // namespace kelmar::testing
