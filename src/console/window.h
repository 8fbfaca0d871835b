#pragma once

namespace kelmar {

/// The terminal's size in rows and columns.
struct TerminalSize {
  int rows = 25;
  int columns = 80;
  bool operator==(const TerminalSize&) const = default;
};

/// Which part of the screen a terminal smaller than it shows: the screen's
/// row at the terminal's top and its column at the terminal's left.
struct Window {
  int top = 1;
  int left = 1;
  bool operator==(const Window&) const = default;
};

/// How many rows of the text area the terminal shows: all of its rows, less
/// the last one while that shows the function-key line, and never more than
/// the text area has.
int VisibleTextRows(const TerminalSize& size, int screen_rows, bool key_line_shown);

/// The window rule: from `previous`, the window slides by as little as
/// needed to keep the cursor's cell in view, across as well as down, and
/// never past the text area's edges.
Window SlideWindow(const Window& previous, const TerminalSize& size, int screen_rows,
                   int cursor_row, int cursor_column, bool key_line_shown);

}  // namespace kelmar
