// The sequences sent to the terminal, all of them ECMA-48 / xterm:
//   ESC [ ? 7 l / h      autowrap off / on
//   ESC [ T ; B r        scrolling region rows T to B (ESC [ r: the whole screen)
//   ESC [ 0 ; 37 ; 40 m  light grey on black (ESC [ 0 m: the terminal's own colours)
//   ESC [ ? 25 l / h     cursor hidden / shown
//   ESC [ N SP q         cursor shape: 3 blinking underline, 1 blinking block, 0 default
//   ESC [ R ; C H        cursor to row R, column C
//   ESC [ 2 J            erase the whole screen
//   LF                   at the bottom of the scrolling region: scroll it up one row
// Text is UTF-8: each code page 437 byte as its Unicode character.
#include "console/render.h"

#include <algorithm>

#include "console/cp437.h"

namespace kelmar {
namespace {

constexpr char kAutowrapOff[] = "\x1b[?7l";
constexpr char kAutowrapOn[] = "\x1b[?7h";
constexpr char kGreyOnBlack[] = "\x1b[0;37;40m";
constexpr char kDefaultColours[] = "\x1b[0m";
constexpr char kCursorHidden[] = "\x1b[?25l";
constexpr char kCursorShownSeq[] = "\x1b[?25h";
constexpr char kEraseScreen[] = "\x1b[2J";
constexpr char kWholeScreenRegion[] = "\x1b[r";
constexpr char kDefaultCursorShape[] = "\x1b[0 q";

void MoveTo(int row, int column, std::string& out) {
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

const char* ShapeSequence(CursorShape shape) {
  return shape == CursorShape::kBlock ? "\x1b[1 q" : "\x1b[3 q";
}

}  // namespace

ScreenRenderer::ScreenRenderer(int rows)
    : rows_(rows),
      cells_(static_cast<std::size_t>(rows * kScreenColumns), ' '),
      known_(cells_.size(), 0) {}

std::string ScreenRenderer::Begin() const {
  std::string out = kAutowrapOff;
  out += "\x1b[1;" + std::to_string(rows_ - 1) + "r";
  out += kGreyOnBlack;
  out += kCursorHidden;
  return out;
}

std::string ScreenRenderer::Update(const Console& console) {
  std::string out = kCursorHidden;
  const int text_rows = rows_ - 1;
  if (console.clear_count() != clear_count_) {
    // What was there before no longer matters; the diff below redraws
    // everything written since the clear.
    out += kEraseScreen;
    std::fill(cells_.begin(), cells_.end(), ' ');
    std::fill(known_.begin(), known_.end(), 1);
  } else if (console.scroll_count() != scroll_count_) {
    std::uint64_t scrolls = std::min<std::uint64_t>(console.scroll_count() - scroll_count_,
                                                    static_cast<std::uint64_t>(text_rows));
    MoveTo(text_rows, 1, out);
    out.append(scrolls, '\n');
    // The terminal moved its rows; follow it.
    std::size_t shift = static_cast<std::size_t>(scrolls) * kScreenColumns;
    std::size_t area = static_cast<std::size_t>(text_rows) * kScreenColumns;
    std::copy(cells_.begin() + static_cast<std::ptrdiff_t>(shift),
              cells_.begin() + static_cast<std::ptrdiff_t>(area), cells_.begin());
    std::copy(known_.begin() + static_cast<std::ptrdiff_t>(shift),
              known_.begin() + static_cast<std::ptrdiff_t>(area), known_.begin());
    std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(area - shift),
              cells_.begin() + static_cast<std::ptrdiff_t>(area), ' ');
    std::fill(known_.begin() + static_cast<std::ptrdiff_t>(area - shift),
              known_.begin() + static_cast<std::ptrdiff_t>(area), 1);
  }
  clear_count_ = console.clear_count();
  scroll_count_ = console.scroll_count();

  for (int row = 1; row <= rows_; ++row) {
    int next_column = 0;  // where the terminal's cursor stands after the last glyph
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (!console.known(row, column)) continue;
      std::size_t i = static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1));
      std::uint8_t byte = console.cell(row, column);
      if (known_[i] && cells_[i] == byte) continue;
      if (column != next_column) MoveTo(row, column, out);
      AppendCp437AsUtf8(byte, out);
      cells_[i] = byte;
      known_[i] = 1;
      // With autowrap off the cursor stays on the last column.
      next_column = column + 1;
    }
  }

  MoveTo(console.cursor_row(), std::min(console.cursor_column(), kScreenColumns), out);
  if (console.cursor_shown()) {
    if (!shape_sent_ || console.cursor_shape() != cursor_shape_) {
      out += ShapeSequence(console.cursor_shape());
      shape_sent_ = true;
    }
    out += kCursorShownSeq;
  }
  cursor_shown_ = console.cursor_shown();
  cursor_shape_ = console.cursor_shape();
  return out;
}

std::string ScreenRenderer::End(int row, int column) const {
  // Resetting the region homes the cursor, so the cursor is placed after it.
  std::string out = kWholeScreenRegion;
  out += kAutowrapOn;
  if (shape_sent_) out += kDefaultCursorShape;
  out += kDefaultColours;
  MoveTo(row, std::min(column, kScreenColumns), out);
  out += kCursorShownSeq;
  return out;
}

}  // namespace kelmar
