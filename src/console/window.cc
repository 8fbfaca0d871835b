#include "console/window.h"

#include <algorithm>

#include "console/console.h"

namespace kelmar {
namespace {

// One axis: the first of `shown` cells out of `total` that keeps `cursor` in view.
int Slide(int first, int shown, int total, int cursor) {
  if (cursor < first) first = cursor;
  if (cursor > first + shown - 1) first = cursor - shown + 1;
  return std::clamp(first, 1, std::max(1, total - shown + 1));
}

}  // namespace

int VisibleTextRows(const TerminalSize& size, int screen_rows, bool key_line_shown) {
  int rows = size.rows - (key_line_shown ? 1 : 0);
  return std::clamp(rows, 1, screen_rows - 1);
}

Window SlideWindow(const Window& previous, const TerminalSize& size, int screen_rows,
                   int cursor_row, int cursor_column, bool key_line_shown) {
  const int text_rows = screen_rows - 1;
  // The row-full state shows on the last column; the function-key line's
  // row is never scrolled to.
  const int row = std::min(cursor_row, text_rows);
  const int column = std::min(cursor_column, kScreenColumns);
  const int columns = std::clamp(size.columns, 1, kScreenColumns);
  return {Slide(previous.top, VisibleTextRows(size, screen_rows, key_line_shown), text_rows, row),
          Slide(previous.left, columns, kScreenColumns, column)};
}

}  // namespace kelmar
