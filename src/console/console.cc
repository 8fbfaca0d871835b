#include "console/console.h"

#include <algorithm>

#include "failures/failure.h"

namespace kelmar {
namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr int kTabWidth = 8;
constexpr int kFunctionKeyCellWidth = 8;
constexpr int kFunctionKeys = 10;

// The column after a tab: the next of 9, 17, 25 and so on.
int NextTabStop(int column) { return ((column - 1) / kTabWidth + 1) * kTabWidth + 1; }

}  // namespace

Console::Hold::Hold(Console& console) : console_(console) { ++console_.hold_depth_; }

Console::Hold::~Hold() {
  if (--console_.hold_depth_ == 0) console_.Flush();
}

Console::Console(const ConsoleStart& start, ConsoleDevice& device)
    : device_(device),
      rows_(std::max(start.rows, kScreenRows)),
      cells_(static_cast<std::size_t>(rows_ * kScreenColumns), kBlank),
      known_(cells_.size(), 0),
      row_(std::clamp(start.cursor_row, 1, rows_)),
      column_(std::clamp(start.cursor_column, 1, kScreenColumns)),
      output_redirected_(start.output_redirected),
      input_redirected_(start.input_redirected) {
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
  std::size_t row_bytes = kScreenColumns;
  std::size_t area = static_cast<std::size_t>(text_rows()) * row_bytes;
  std::copy(cells_.begin() + static_cast<std::ptrdiff_t>(row_bytes),
            cells_.begin() + static_cast<std::ptrdiff_t>(area), cells_.begin());
  std::copy(known_.begin() + static_cast<std::ptrdiff_t>(row_bytes),
            known_.begin() + static_cast<std::ptrdiff_t>(area), known_.begin());
  BlankRow(text_rows());
  ++scroll_count_;
  screen_dirty_ = true;
}

void Console::BlankRow(int row) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    cells_[Index(row, column)] = kBlank;
    known_[Index(row, column)] = 1;
  }
  screen_dirty_ = true;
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
  screen_dirty_ = true;
}

void Console::ScreenByte(std::uint8_t byte) {
  FirstUse();
  screen_dirty_ = true;  // every control byte moves the cursor or draws
  switch (byte) {
    case 7:
      device_.Bell();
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

void Console::OutputByte(std::uint8_t byte) {
  if (byte == 13 || byte == 10) {
    pending_output_ += "\r\n";
  } else {
    pending_output_ += static_cast<char>(byte);
  }
  if (byte >= 10 && byte <= 13) {
    output_column_ = 1;
  } else if (byte == 9) {
    output_column_ = NextTabStop(output_column_);
  } else {
    ++output_column_;
  }
}

void Console::WriteChar(std::uint8_t byte) {
  Hold hold(*this);
  if (output_redirected_) {
    OutputByte(byte);
  } else {
    ScreenByte(byte);
  }
}

void Console::EndLine() { WriteChar(13); }

void Console::PrintText(std::string_view text) {
  Hold hold(*this);
  int column = CursorColumn();
  // The redirected output has no row-full state, but its column may run past
  // the width: both leave no room.
  std::size_t left = static_cast<std::size_t>(std::max(0, kRowFullColumn - column));
  if (column != 1 && text.size() > left) EndLine();
  WriteChars(text);
}

void Console::WriteChars(std::string_view bytes) {
  Hold hold(*this);
  for (char c : bytes) WriteChar(static_cast<std::uint8_t>(c));
}

void Console::PrintLine(std::string_view text) {
  Hold hold(*this);
  PrintText(text);
  EndLine();
}

int Console::CursorColumn() const { return output_redirected_ ? output_column_ : column_; }

void Console::ClearScreen() {
  Hold hold(*this);
  FirstUse();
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
  Hold hold(*this);
  FirstUse();
  row_ = row;
  column_ = column;
  screen_dirty_ = true;
}

void Console::Beep() { device_.Bell(); }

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
  screen_dirty_ = true;
}

void Console::ShowFunctionKeyLine() {
  Hold hold(*this);
  DrawFunctionKeyLine();
}

void Console::EchoGlyph(std::uint8_t byte) {
  Hold hold(*this);
  FirstUse();
  PutGlyph(byte);
}

void Console::EchoLineEnd() {
  Hold hold(*this);
  FirstUse();
  NextRow();
}

void Console::MoveCursor(int row, int column) {
  Hold hold(*this);
  FirstUse();
  row_ = std::clamp(row, 1, rows_);
  column_ = std::clamp(column, 1, kRowFullColumn);
  screen_dirty_ = true;
}

void Console::WriteToOutput(std::string_view bytes) {
  Hold hold(*this);
  for (char c : bytes) OutputByte(static_cast<std::uint8_t>(c));
}

void Console::SetCursorShown(bool shown, CursorShape shape) {
  Hold hold(*this);
  cursor_shown_ = shown;
  cursor_shape_ = shape;
  screen_dirty_ = true;
}

void Console::HideFunctionKeyLineAtEnd() {
  if (!function_key_line_shown_) return;
  Hold hold(*this);
  function_key_line_shown_ = false;
  DrawFunctionKeyLine();
}

std::string Console::RowText(int row) const {
  auto begin = cells_.begin() + static_cast<std::ptrdiff_t>(Index(row, 1));
  return std::string(begin, begin + kScreenColumns);
}

void Console::Flush() {
  if (!pending_output_.empty()) {
    std::string bytes;
    bytes.swap(pending_output_);
    device_.WriteOutput(bytes);
  }
  if (screen_dirty_) {
    screen_dirty_ = false;
    device_.ShowScreen(*this);
  }
}

}  // namespace kelmar
