/*
 * Runs bytes through libvterm and lets a test look at the resulting terminal. Input goes in by
 * Feed, and while the library parses it the static callbacks record bells, cursor properties,
 * scrolled-off lines and answers in the one Observed struct whose address they were given. Screen
 * text and cursor position are asked of libvterm when needed. Positions count from 1 here and from
 * 0 in the library, so the methods convert at that border.
 */
#include "support/emulator.h"

#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <utility>

#include "console/cp437.h"

namespace kelmar::testing {

struct EmulatorCallbacks {
  static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* observed = static_cast<Emulator::Observed*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) observed->cursor_visible = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) observed->cursor_shape = value->number;
    return 1;
  }
  static int OnBell(void* user) {
    ++static_cast<Emulator::Observed*>(user)->bells;
    return 1;
  }
  static int OnPushLine(int cols, const VTermScreenCell* cells, void* user) {
    auto* observed = static_cast<Emulator::Observed*>(user);
    ++observed->scrollback;
    std::string text;
    for (int i = 0; i < cols; ++i) {
      // Only the cell's first code point is kept, so combining marks are dropped; 0 marks an empty
      // cell.
      const std::uint32_t c = cells[i].chars[0];
      text += c == 0 ? ' ' : c < 128 ? static_cast<char>(c) : '?';
    }
    // For a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    observed->scrollback_text.push_back(std::move(text));
    return 1;
  }
  static void OnOutput(const char* bytes, size_t length, void* user) {
    auto* observed = static_cast<Emulator::Observed*>(user);
    if (observed->on_answer) observed->on_answer(std::string_view(bytes, length));
  }
};

namespace {

// libvterm keeps the pointer to this table rather than a copy, hence static storage; the callbacks
// left null are skipped.
const VTermScreenCallbacks kCallbacks = [] {
  VTermScreenCallbacks callbacks{};
  callbacks.settermprop = EmulatorCallbacks::OnTermProp;
  callbacks.bell = EmulatorCallbacks::OnBell;
  callbacks.sb_pushline = EmulatorCallbacks::OnPushLine;
  return callbacks;
}();

}  // namespace

Emulator::Emulator(int rows, int columns) : rows_(rows), columns_(columns) {
  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  // The reset comes before the callbacks are set, so its property changes do not reach observed_
  // and the defaults there stand.
  vterm_screen_reset(screen_, 1);
  vterm_screen_set_callbacks(screen_, &kCallbacks, &observed_);
  vterm_output_set_callback(vterm_, EmulatorCallbacks::OnOutput, &observed_);
}

Emulator::~Emulator() { vterm_free(vterm_); }

void Emulator::Feed(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

void Emulator::set_on_answer(std::function<void(std::string_view)> on_answer) {
  observed_.on_answer = std::move(on_answer);
}

void Emulator::Resize(int rows, int columns) {
  // The row and column loops below run to these numbers, so they must change together with
  // libvterm's own size.
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vterm_, rows, columns);
}

char32_t Emulator::Cell(int row, int column) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

std::string Emulator::RowUtf8(int row) const {
  std::string out;
  for (int column = 1; column <= columns_; ++column) AppendUtf8(Cell(row, column), out);
  return out;
}

std::string Emulator::RowBytes(int row) const {
  return Utf8ToCp437(RowUtf8(row), Cp437Fallback::kQuestionMark, Cp437Controls::kGlyphs);
}

int Emulator::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row + 1;
}

int Emulator::cursor_column() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col + 1;
}

std::vector<std::string> Emulator::ScrollbackAndScreen() const {
  std::vector<std::string> lines = observed_.scrollback_text;
  for (int row = 1; row <= rows_; ++row) {
    std::string text;
    for (int column = 1; column <= columns_; ++column) {
      // Same form as OnPushLine gives, so scrolled-off and visible lines can be compared as one
      // list.
      const char32_t c = Cell(row, column);
      text += c < 128 ? static_cast<char>(c) : '?';
    }
    text.erase(text.find_last_not_of(' ') + 1);
    lines.push_back(std::move(text));
  }
  return lines;
}

std::string Emulator::Dump() const {
  std::string out = "screen (cursor at row " + std::to_string(cursor_row()) + ", column " +
                    std::to_string(cursor_column()) + "):\n";
  for (int row = 1; row <= rows_; ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "%2d|", row);
    out += label + RowUtf8(row) + "|\n";
  }
  return out;
}

}  // namespace kelmar::testing
