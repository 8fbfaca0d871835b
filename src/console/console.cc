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
      known_(cells_.size(), 0),
      output_redirected_(start.output_redirected),
      input_redirected_(start.input_redirected) {
  StartAt(start.cursor_row, start.cursor_column);
}

void Console::StartAt(int row, int column) {
  row_ = std::clamp(row, 1, rows_);
  column_ = std::clamp(column, 1, kScreenColumns);
  start_row_ = row_;
  start_column_ = column_;
  scroll_pending_ = false;
  if (row_ == rows_) {
    // The function-key line is no place to write: the first use scrolls the
    // text area so that what stands above is not overwritten.
    row_ = text_rows();
    scroll_pending_ = true;
  }
}

void Console::FirstUse() {
  if (!scroll_pending_) return;
  scroll_pending_ = false;
  ScrollTextArea();
}

void Console::ScrollTextArea() {
  scrolled_off_.push_back(RowText(1));
  scrolled_off_known_.emplace_back(known_.begin(), known_.begin() + kScreenColumns);
  if (scrolled_off_.size() > kScrolledOffKept) {
    scrolled_off_.pop_front();
    scrolled_off_known_.pop_front();
  }
  std::size_t row_bytes = kScreenColumns;
  std::size_t area = static_cast<std::size_t>(text_rows()) * row_bytes;
  std::copy(cells_.begin() + static_cast<std::ptrdiff_t>(row_bytes),
            cells_.begin() + static_cast<std::ptrdiff_t>(area), cells_.begin());
  std::copy(known_.begin() + static_cast<std::ptrdiff_t>(row_bytes),
            known_.begin() + static_cast<std::ptrdiff_t>(area), known_.begin());
  BlankRow(text_rows());
  ++scroll_count_;
}

std::optional<std::string> Console::ScrolledOffRow(std::uint64_t number) const {
  if (number == 0 || number > scroll_count_ || scroll_count_ - number >= scrolled_off_.size()) {
    return std::nullopt;
  }
  return scrolled_off_[scrolled_off_.size() - 1 - (scroll_count_ - number)];
}

std::optional<std::string> Console::ScrolledOffKnown(std::uint64_t number) const {
  if (!ScrolledOffRow(number)) return std::nullopt;
  return scrolled_off_known_[scrolled_off_known_.size() - 1 - (scroll_count_ - number)];
}

void Console::BlankRow(int row) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    cells_[Index(row, column)] = kBlank;
    known_[Index(row, column)] = 1;
  }
}

void Console::NextRow() {
  column_ = 1;
  if (row_ == rows_) row_ = text_rows();
  if (row_ == text_rows()) {
    ScrollTextArea();
  } else {
    ++row_;
  }
}

void Console::PutGlyph(std::uint8_t byte) {
  if (column_ == kRowFullColumn) NextRow();
  cells_[Index(row_, column_)] = byte;
  known_[Index(row_, column_)] = 1;
  ++column_;
}

void Console::ScreenByte(std::uint8_t byte) {
  FirstUse();
  switch (byte) {
    case 7:
      ++bells_;
      break;
    case 9:
      do {
        PutGlyph(kBlank);
      } while (column_ != kRowFullColumn && (column_ - 1) % kTabWidth != 0);
      break;
    case 10:
    case 13:
      NextRow();
      break;
    case 11:
      row_ = 1;
      column_ = 1;
      break;
    case 12:
      for (int row = 1; row <= text_rows(); ++row) BlankRow(row);
      DrawFunctionKeyLine();
      row_ = 1;
      column_ = 1;
      break;
    case 28:
      if (column_ < kScreenColumns) {
        ++column_;
      } else if (row_ < text_rows()) {
        ++row_;
        column_ = 1;
      }
      break;
    case 29:
      // The row-full state stands visibly on the last column.
      column_ = std::min(column_, kScreenColumns);
      if (column_ > 1) {
        --column_;
      } else if (row_ > 1 && row_ < rows_) {
        --row_;
        column_ = kScreenColumns;
      }
      break;
    case 30:
      if (row_ > 1 && row_ < rows_) --row_;
      break;
    case 31:
      if (row_ < text_rows()) ++row_;
      break;
    default:
      PutGlyph(byte);
      break;
  }
}

void Console::WriteChar(std::uint8_t byte) {
  if (output_redirected_) {
    output_.Write(byte);
  } else {
    ScreenByte(byte);
  }
}

void Console::EndLine() { WriteChar(13); }

void Console::PrintText(std::string_view text) {
  int column = CursorColumn();
  // The redirected output has no row-full state, but its column may run past
  // the width: both leave no room.
  std::size_t left = static_cast<std::size_t>(std::max(0, kRowFullColumn - column));
  if (column != 1 && text.size() > left) EndLine();
  WriteChars(text);
}

void Console::WriteChars(std::string_view bytes) {
  for (char c : bytes) WriteChar(static_cast<std::uint8_t>(c));
}

void Console::PrintLine(std::string_view text) {
  PrintText(text);
  EndLine();
}

int Console::CursorColumn() const { return output_redirected_ ? output_.column() : column_; }

void Console::ClearScreen() {
  FirstUse();
  cells_before_clear_ = cells_;
  known_before_clear_ = known_;
  scroll_count_at_clear_ = scroll_count_;
  for (int row = 1; row <= text_rows(); ++row) BlankRow(row);
  DrawFunctionKeyLine();
  row_ = 1;
  column_ = 1;
  ++clear_count_;
}

void Console::LocateCursor(int row, int column) {
  bool allowed = row >= 0 && row <= 255 && column >= 0 && column <= 255 && row != 0 &&
                 (row <= text_rows() || (row == rows_ && !function_key_line_shown_)) &&
                 column != 0 && column <= kScreenColumns;
  if (!allowed) RaiseFailure(kIllegalFunctionCall);
  FirstUse();
  row_ = row;
  column_ = column;
}

void Console::Beep() { ++bells_; }

void Console::DrawFunctionKeyLine() {
  std::string line;
  if (function_key_line_shown_) {
    for (int key = 1; key <= kFunctionKeys; ++key) {
      std::string cell = std::to_string(key);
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

void Console::ShowFunctionKeyLine() { DrawFunctionKeyLine(); }

void Console::EchoGlyph(std::uint8_t byte) {
  FirstUse();
  PutGlyph(byte);
}

void Console::EchoLineEnd() {
  FirstUse();
  NextRow();
}

void Console::MoveCursor(int row, int column) {
  FirstUse();
  row_ = std::clamp(row, 1, rows_);
  column_ = std::clamp(column, 1, kRowFullColumn);
}

void Console::WriteToOutput(std::string_view bytes) {
  for (char c : bytes) output_.Write(static_cast<std::uint8_t>(c));
}

void Console::SetCursorShown(bool shown, CursorShape shape) {
  cursor_shown_ = shown;
  cursor_shape_ = shape;
}

void Console::HideFunctionKeyLineAtEnd() {
  if (!function_key_line_shown_) return;
  function_key_line_shown_ = false;
  DrawFunctionKeyLine();
}

std::string Console::RowBeforeClear(int row) const {
  if (cells_before_clear_.empty()) return std::string(kScreenColumns, ' ');
  auto begin = cells_before_clear_.begin() + static_cast<std::ptrdiff_t>(Index(row, 1));
  return std::string(begin, begin + kScreenColumns);
}

std::string Console::KnownBeforeClear(int row) const {
  if (known_before_clear_.empty()) return std::string(kScreenColumns, '\0');
  auto begin = known_before_clear_.begin() + static_cast<std::ptrdiff_t>(Index(row, 1));
  return std::string(begin, begin + kScreenColumns);
}

std::string Console::RowText(int row) const {
  auto begin = cells_.begin() + static_cast<std::ptrdiff_t>(Index(row, 1));
  return std::string(begin, begin + kScreenColumns);
}

}  // namespace kelmar
