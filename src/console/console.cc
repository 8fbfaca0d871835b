/*
 * Models the screen in memory as two parallel arrays, the byte of each cell and whether this run
 * has set it, with a cursor counted from 1. Printed bytes pass through WriteByte or WriteGlyph to
 * PutGlyph, which may go on to NextRow and ScrollTextArea. Calls that write, clear or move the
 * cursor run FirstUse first, because a start on the last row leaves one scroll owing.
 * ScrollTextArea and ClearScreen copy what they are about to erase, and their counters let a
 * reader catch up later.
 */
#include "console/console.h"

#include <algorithm>

#include "failures/failure.h"

namespace kelmar {
namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr int kTabWidth = 8;
constexpr int kFunctionKeyCellWidth = 8;
constexpr int kFunctionKeys = 10;

}  // namespace

Console::Console(const ConsoleStart& start)
    : rows_(std::max(start.rows, kScreenRows)),
      cells_(static_cast<std::size_t>(rows_ * kScreenColumns), kBlank),
      known_(cells_.size(), 0) {
  StartAt(start.cursor_row, start.cursor_column);
}

void Console::StartAt(int row, int column) {
  cursor_.row = std::clamp(row, 1, rows_);
  cursor_.column = std::clamp(column, 1, kScreenColumns);
  // Keeps the position as found: with 25 rows and a start at row 25, column 10, start_ stays there
  // while the cursor goes to row 24, column 10.
  start_ = {cursor_.row, cursor_.column};
  scroll_pending_ = false;
  if (cursor_.row == rows_) {
    // The function-key line is no place to write: the first use scrolls the
    // text area so that what stands above is not overwritten.
    cursor_.row = text_rows();
    scroll_pending_ = true;
  }
}

void Console::FirstUse() {
  if (!scroll_pending_) return;
  scroll_pending_ = false;
  ScrollTextArea();
  // The terminal's last row went up with the rest: what stood there before the cursor is still
  // the terminal's own, on the text area's last row now.
  for (int column = 1; column < start_.column; ++column) known_[Index(text_rows(), column)] = 0;
}

void Console::ScrollTextArea() {
  // Row 1 must be saved before the copy below overwrites it.
  scrolled_off_.push_back(
      ScreenLine{RowText(1), std::string(known_.begin(), known_.begin() + kScreenColumns)});
  if (scrolled_off_.size() > kScrolledOffRowsKept) scrolled_off_.pop_front();
  std::size_t row_bytes = kScreenColumns;
  // Leaves out the last row, so the function-key line does not scroll.
  std::size_t area = static_cast<std::size_t>(text_rows()) * row_bytes;
  std::copy(cells_.begin() + static_cast<std::ptrdiff_t>(row_bytes),
            cells_.begin() + static_cast<std::ptrdiff_t>(area), cells_.begin());
  std::copy(known_.begin() + static_cast<std::ptrdiff_t>(row_bytes),
            known_.begin() + static_cast<std::ptrdiff_t>(area), known_.begin());
  BlankRow(text_rows());
  ++scroll_count_;
}

std::optional<ScreenLine> Console::ScrolledOff(std::uint64_t number) const {
  // The range is tested first, or the unsigned subtraction would wrap. With 1200 scrolls and 1000
  // rows kept, number 201 gives 999 and is the oldest, at index 0; number 200 gives 1000 and is
  // gone.
  if (number == 0 || number > scroll_count_ || scroll_count_ - number >= scrolled_off_.size()) {
    return std::nullopt;
  }
  return scrolled_off_[scrolled_off_.size() - 1 - (scroll_count_ - number)];
}

void Console::BlankRow(int row) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    cells_[Index(row, column)] = kBlank;
    known_[Index(row, column)] = 1;
  }
}

void Console::NextRow() {
  cursor_.column = 1;
  // LocateCursor may have put the cursor on the last row; a new line from there scrolls as from
  // the bottom text row.
  if (cursor_.row == rows_) cursor_.row = text_rows();
  if (cursor_.row == text_rows()) {
    ScrollTextArea();
  } else {
    ++cursor_.row;
  }
}

void Console::PutGlyph(std::uint8_t byte) {
  // The wrap waits for the next glyph, so filling column 80 of the bottom text row does not scroll
  // yet.
  if (cursor_.column == kRowFullColumn) NextRow();
  cells_[Index(cursor_.row, cursor_.column)] = byte;
  known_[Index(cursor_.row, cursor_.column)] = 1;
  ++cursor_.column;
}

void Console::WriteByte(std::uint8_t byte) {
  FirstUse();
  switch (byte) {
    case 7:
      ++bells_;
      break;
    case 9:
      // Writes at least one blank, so a tab at column 9 ends at 17. In the row-full state the
      // first blank wraps, and the tab ends at column 9 of the next row.
      do {
        PutGlyph(kBlank);
      } while (cursor_.column != kRowFullColumn && (cursor_.column - 1) % kTabWidth != 0);
      break;
    // Either byte is a whole new line, so a pair moves down two.
    case 10:
    case 13:
      NextRow();
      break;
    case 11:
      cursor_.row = 1;
      cursor_.column = 1;
      break;
    case 12:
      for (int row = 1; row <= text_rows(); ++row) BlankRow(row);
      DrawFunctionKeyLine();
      cursor_.row = 1;
      cursor_.column = 1;
      break;
    case 28:
      // On the bottom text row the cursor stops at the end; moving right never scrolls.
      if (cursor_.column < kScreenColumns) {
        ++cursor_.column;
      } else if (cursor_.row < text_rows()) {
        ++cursor_.row;
        cursor_.column = 1;
      }
      break;
    case 29:
      // The row-full state stands visibly on the last column.
      cursor_.column = std::min(cursor_.column, kScreenColumns);
      // From the row-full state the cursor therefore lands on column 79.
      if (cursor_.column > 1) {
        --cursor_.column;
      } else if (cursor_.row > 1 && cursor_.row < rows_) {
        --cursor_.row;
        cursor_.column = kScreenColumns;
      }
      break;
    case 30:
      if (cursor_.row > 1 && cursor_.row < rows_) --cursor_.row;
      break;
    case 31:
      if (cursor_.row < text_rows()) ++cursor_.row;
      break;
    default:
      PutGlyph(byte);
      break;
  }
}

void Console::ClearScreen() {
  // Comes before the snapshot, so that a scroll still owing is in the saved cells and count.
  FirstUse();
  cells_before_clear_ = cells_;
  known_before_clear_ = known_;
  scroll_count_at_clear_ = scroll_count_;
  for (int row = 1; row <= text_rows(); ++row) BlankRow(row);
  DrawFunctionKeyLine();
  cursor_.row = 1;
  cursor_.column = 1;
  ++clear_count_;
}

void Console::LocateCursor(int row, int column) {
  bool allowed = row >= 1 && row <= 255 &&
                 (row <= text_rows() || (row == rows_ && !function_key_line_shown_)) &&
                 column >= 1 && column <= kScreenColumns;
  if (!allowed) RaiseFailure(kIllegalFunctionCall);
  FirstUse();
  cursor_.row = row;
  cursor_.column = column;
}

void Console::Beep() { ++bells_; }

void Console::DrawFunctionKeyLine() {
  std::string line;
  if (function_key_line_shown_) {
    for (int key = 1; key <= kFunctionKeys; ++key) {
      std::string cell = std::to_string(key);
      // Ten cells of 8 fill exactly the 80 columns the loop below reads.
      cell.resize(kFunctionKeyCellWidth, ' ');
      line += cell;
    }
  } else {
    line.assign(kScreenColumns, ' ');
  }
  for (int column = 1; column <= kScreenColumns; ++column) {
    cells_[Index(rows_, column)] =
        static_cast<std::uint8_t>(line[static_cast<std::size_t>(column - 1)]);
    known_[Index(rows_, column)] = 1;
  }
}

void Console::ShowFunctionKeyLine(bool shown) {
  // Hiding a line that was never shown leaves the last row's cells and known flags untouched.
  if (shown == function_key_line_shown_) return;
  function_key_line_shown_ = shown;
  DrawFunctionKeyLine();
}

void Console::WriteGlyph(std::uint8_t byte) {
  FirstUse();
  PutGlyph(byte);
}

void Console::MoveCursor(int row, int column) {
  FirstUse();
  // Pulls a position outside the screen to the nearest edge, where LocateCursor raises a failure.
  cursor_.row = std::clamp(row, 1, rows_);
  cursor_.column = std::clamp(column, 1, kRowFullColumn);
}

void Console::SetCursorShown(bool shown, CursorShape shape) {
  cursor_.shown = shown;
  cursor_.shape = shape;
}

ScreenLine Console::LineBeforeClear(int row) const {
  // Nothing is saved until the first ClearScreen; the zero flags mark every cell unknown.
  if (cells_before_clear_.empty()) {
    return ScreenLine{std::string(kScreenColumns, ' '), std::string(kScreenColumns, '\0')};
  }
  const auto at = static_cast<std::ptrdiff_t>(Index(row, 1));
  return ScreenLine{std::string(cells_before_clear_.begin() + at,
                                cells_before_clear_.begin() + at + kScreenColumns),
                    std::string(known_before_clear_.begin() + at,
                                known_before_clear_.begin() + at + kScreenColumns)};
}

std::string Console::RowText(int row) const {
  auto begin = cells_.begin() + static_cast<std::ptrdiff_t>(Index(row, 1));
  return std::string(begin, begin + kScreenColumns);
}

}  // namespace kelmar
