// The sequences sent to the terminal, all of them ECMA-48 / xterm:
//   ESC [ ? 7 l          autowrap off
//   ESC [ r              scrolling region: the whole screen (homes the cursor)
//   ESC [ 1 ; B r        scrolling region rows 1 to B, B > 1 (homes the cursor)
//   ESC [ ? 25 l / h     cursor hidden / shown
//   ESC [ N SP q         cursor shape: 3 blinking underline, 1 blinking block
//   ESC [ R ; C H        cursor to row R, column C (ESC [ R H for column 1, ESC [ H for row 1)
//   ESC [ N C            cursor N columns right
//   ESC [ N D            cursor N columns left
//   BS                   cursor one column left
//   ESC [ 2 J            erase the whole screen (after a resize or a stop only)
//   ESC [ 2 K            erase the cursor's row
//   CR, LF               column 1; one row down, at the region's bottom a scroll
//   ESC M                one row up, at the region's top a scroll back
// Text is UTF-8: each code page 437 byte as its Unicode character (or the locale's own set). No
// colour is ever sent: the screen's one colour is the terminal's own. The sequences that give the
// terminal back live with the terminal's settings.
#include "console/render.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "console/cp437.h"

namespace kelmar {
namespace {

constexpr char kAutowrapOff[] = "\x1b[?7l";
constexpr char kWholeScreenRegion[] = "\x1b[r";
constexpr char kCursorHidden[] = "\x1b[?25l";
constexpr char kCursorShown[] = "\x1b[?25h";
constexpr char kEraseScreen[] = "\x1b[2J";
constexpr char kEraseRow[] = "\x1b[2K";
constexpr std::uint8_t kBlank = ' ';
const TerminalCharset kUtf8;

std::string ForwardSequence(int columns) {
  return columns == 1 ? "\x1b[C" : "\x1b[" + std::to_string(columns) + "C";
}

std::string BackSequence(int columns) {
  // Backspaces cost a byte a column, the sequence three and its digits.
  if (columns <= 4) return std::string(static_cast<std::size_t>(columns), '\b');
  return "\x1b[" + std::to_string(columns) + "D";
}

}  // namespace

ScreenRenderer::ScreenRenderer(TerminalSize size) : charset_(&kUtf8) { Redraw(size); }

void ScreenRenderer::Redraw(TerminalSize size) {
  size_ = {std::max(size.rows, 1), std::max(size.columns, 1)};
  columns_ = std::min(size_.columns, kScreenColumns);
  shown_.assign(static_cast<std::size_t>(size_.rows * columns_), kBlank);
  known_.assign(shown_.size(), 0);
  // The very first frame keeps what the terminal showed; later ones start
  // from a clean terminal.
  erase_next_ = taken_;
  taken_ = false;
  region_bottom_ = 0;
  term_row_ = term_column_ = 0;
  visible_ = -1;
  shape_ = -1;
}

ScreenRenderer::Want ScreenRenderer::WantAt(const Console& console, int row, int column) const {
  const int screen_rows = console.rows();
  const bool key_line = console.function_key_line_shown();
  const int text_rows = VisibleTextRows(size_, screen_rows, key_line);
  int screen_row = 0;
  if (row <= text_rows) {
    screen_row = window_.top + row - 1;
  } else if (row == size_.rows && (key_line || size_.rows >= screen_rows)) {
    screen_row = screen_rows;
  }
  if (screen_row == 0) return {false, kBlank};
  int screen_column = window_.left + column - 1;
  if (console.known(screen_row, screen_column)) {
    return {false, console.cell(screen_row, screen_column)};
  }
  // Untouched by the run: the terminal keeps its own, as long as its cells
  // still stand where the run found them and the run never drew over them (the function-key
  // line on the terminal's last row, say). The terminal scrolled as far as the window slid down;
  // a slide across ends untouched_ok_, since the terminal's columns never move.
  bool in_place =
      untouched_ok_ && screen_row == row + window_.top - 1 && !known_[Index(row, column)];
  return {in_place, kBlank};
}

std::string ScreenRenderer::Forward(int row, int from, int to) const {
  // The cells in between written again as they show, when that is shorter than the sequence.
  std::string rewrite;
  const std::string sequence = ForwardSequence(to - from);
  for (int c = from; c < to && rewrite.size() < sequence.size(); ++c) {
    const std::size_t i = Index(row, c);
    if (!known_[i]) return sequence;
    charset_->Append(shown_[i], rewrite);
  }
  return rewrite.size() < sequence.size() ? rewrite : sequence;
}

void ScreenRenderer::MoveTo(int row, int column, std::string& out) {
  if (row == term_row_ && column == term_column_) return;
  // Along the row, a slow link is spared the absolute move: Backspace sends "BS SP BS".
  if (row == term_row_ && term_column_ > 0) {
    std::string move = column > term_column_ ? Forward(row, term_column_, column)
                                             : BackSequence(term_column_ - column);
    if (column < term_column_) {
      std::string from_start = column > 1 ? "\r" + Forward(row, 1, column) : "\r";
      if (from_start.size() < move.size()) move = from_start;
    }
    out += move;
  } else if (column == 1 && row == term_row_ + 1 && term_row_ > 0 && region_bottom_ > 0 &&
             term_row_ < region_bottom_) {
    out += "\r\n";
  } else if (column == 1) {
    out += row == 1 ? std::string("\x1b[H") : "\x1b[" + std::to_string(row) + "H";
  } else {
    out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  }
  term_row_ = row;
  term_column_ = column;
}

void ScreenRenderer::SetRegion(int bottom, std::string& out) {
  if (bottom == region_bottom_) return;
  out += bottom == size_.rows ? std::string(kWholeScreenRegion)
                              : "\x1b[1;" + std::to_string(bottom) + "r";
  region_bottom_ = bottom;
  // xterm and tmux ignore a region of one row and leave the cursor where it stood.
  term_row_ = term_column_ = bottom > 1 ? 1 : 0;
}

void ScreenRenderer::Scroll(int rows, int bottom, std::string& out) {
  SetRegion(bottom, out);
  MoveTo(bottom, term_column_ > 0 ? term_column_ : 1, out);
  out.append(static_cast<std::size_t>(rows), '\n');
  // The terminal moved its rows; follow it.
  std::size_t shift = static_cast<std::size_t>(rows * columns_);
  std::size_t area = static_cast<std::size_t>(bottom * columns_);
  std::copy(shown_.begin() + static_cast<std::ptrdiff_t>(shift),
            shown_.begin() + static_cast<std::ptrdiff_t>(area), shown_.begin());
  std::copy(known_.begin() + static_cast<std::ptrdiff_t>(shift),
            known_.begin() + static_cast<std::ptrdiff_t>(area), known_.begin());
  std::fill(shown_.begin() + static_cast<std::ptrdiff_t>(area - shift),
            shown_.begin() + static_cast<std::ptrdiff_t>(area), kBlank);
  std::fill(known_.begin() + static_cast<std::ptrdiff_t>(area - shift),
            known_.begin() + static_cast<std::ptrdiff_t>(area), 1);
}

void ScreenRenderer::ScrollBack(int rows, std::string& out) {
  SetRegion(size_.rows, out);
  MoveTo(1, 1, out);
  // ESC M at the top row moves every row down one, a blank row coming in at the top.
  for (int i = 0; i < rows; ++i) out += "\x1bM";
  const std::size_t shift = static_cast<std::size_t>(rows * columns_);
  std::copy_backward(shown_.begin(), shown_.end() - static_cast<std::ptrdiff_t>(shift),
                     shown_.end());
  std::copy_backward(known_.begin(), known_.end() - static_cast<std::ptrdiff_t>(shift),
                     known_.end());
  std::fill_n(shown_.begin(), shift, kBlank);
  std::fill_n(known_.begin(), shift, 1);
}

void ScreenRenderer::DrawLine(const Console& console, std::uint64_t line, int row,
                              bool before_clear, std::string& out) {
  // Line n of the run's output stood on the text area's row 1 before scroll n moved it off.
  const std::uint64_t scrolls =
      before_clear ? console.scroll_count_at_clear() : console.scroll_count();
  std::optional<ScreenLine> drawn;
  if (line <= scrolls) {
    drawn = console.ScrolledOff(line);
  } else if (line - scrolls <= static_cast<std::uint64_t>(console.text_rows())) {
    const int screen_row = static_cast<int>(line - scrolls);
    if (before_clear) {
      drawn = console.LineBeforeClear(screen_row);
    } else {
      drawn = ScreenLine{console.RowText(screen_row), {}};
      for (int column = 1; column <= kScreenColumns; ++column) {
        drawn->known.push_back(console.known(screen_row, column) ? 1 : 0);
      }
    }
  }
  if (!drawn) return;  // too long ago to be kept
  const std::string& text = drawn->text;
  const std::string& known = drawn->known;
  for (int column = 1; column <= columns_; ++column) {
    const auto at = static_cast<std::size_t>(window_.left + column - 2);
    const std::size_t i = Index(row, column);
    auto byte = static_cast<std::uint8_t>(text[at]);
    if (known[at] == 0) {
      // The terminal's own cell, still in place: it goes up as it is.
      if (untouched_ok_ && !known_[i]) continue;
      byte = kBlank;  // what such a cell holds anyway: each write of a cell makes it known
    }
    if (known_[i] && shown_[i] == byte) continue;
    Put(row, column, byte, out);
  }
}

void ScreenRenderer::Put(int row, int column, std::uint8_t byte, std::string& out) {
  MoveTo(row, column, out);
  charset_->Append(byte, out);
  shown_[Index(row, column)] = byte;
  known_[Index(row, column)] = 1;
  // With autowrap off the cursor stays on the terminal's last column.
  term_column_ = std::min(column + 1, size_.columns);
}

std::string ScreenRenderer::Frame(const Console& console) {
  std::string out;
  const bool key_line = console.function_key_line_shown();
  const int text_rows = VisibleTextRows(size_, console.rows(), key_line);
  if (!taken_) {
    out += kAutowrapOff;
    if (!erase_next_) TakeStart(console);
    taken_ = true;
    text_rows_ = VisibleTextRows(size_, console.rows(), false);
    region_bottom_ = 0;
    SetRegion(size_.rows, out);
  }
  Window next = SlideWindow(window_, size_, console.rows(), console.cursor().row,
                            console.cursor().column, key_line);
  if (erase_next_ || console.clear_count() != clear_count_) {
    Erase(console, out);
  } else {
    FollowScroll(console, next, text_rows, out);
  }
  window_ = next;
  clear_count_ = console.clear_count();
  scroll_count_ = console.scroll_count();
  text_rows_ = text_rows;
  for (int row = 1; row <= size_.rows; ++row) DrawRow(console, row, out);
  key_line_row_ = key_line && text_rows < size_.rows ? size_.rows : 0;
  PlaceCursor(console, out);
  return out;
}

void ScreenRenderer::TakeStart(const Console& console) {
  // The terminal shows its own lines above where the run began and nothing from there on: those
  // cells are known blank, so that only the shell's lines count as holding anything.
  for (int row = 1; row <= size_.rows; ++row) {
    for (int column = 1; column <= columns_; ++column) {
      if (row > console.start().row ||
          (row == console.start().row && column >= console.start().column)) {
        shown_[Index(row, column)] = kBlank;
        known_[Index(row, column)] = 1;
      }
    }
  }
}

void ScreenRenderer::Erase(const Console& console, std::string& out) {
  if (erase_next_) {
    // Taken again after a resize or a stop: what the terminal shows is not known.
    out += kEraseScreen;
    untouched_ok_ = false;
    erase_next_ = false;
  } else {
    // A shown function-key line is no text: it is blanked first.
    if (key_line_row_ > 0) {
      MoveTo(key_line_row_, 1, out);
      out += kEraseRow;
      std::fill_n(shown_.begin() + static_cast<std::ptrdiff_t>(Index(key_line_row_, 1)), columns_,
                  kBlank);
      std::fill_n(known_.begin() + static_cast<std::ptrdiff_t>(Index(key_line_row_, 1)), columns_,
                  1);
    }
    // The text area as it was just before the clear, which no frame may have shown (an answer
    // typed ahead with its Enter).
    const std::uint64_t top = scroll_count_ + static_cast<std::uint64_t>(window_.top);
    const std::uint64_t before =
        console.scroll_count_at_clear() + static_cast<std::uint64_t>(window_.top);
    if (before >= top && text_rows_ > 1) {
      PushLines(console, top, before - top, size_.rows, true, out);
      for (int row = 1; row <= text_rows_; ++row) {
        DrawLine(console, before + static_cast<std::uint64_t>(row - 1), row, true, out);
      }
    }
    // The rows that hold anything, down to the last of them, scroll up into the scrollback, so
    // that the listing and the answer can still be read back; the rest are blank already.
    int last = 0;
    for (int row = 1; row <= size_.rows; ++row) {
      for (int column = 1; column <= columns_; ++column) {
        const std::size_t i = Index(row, column);
        if (!known_[i] || shown_[i] != kBlank) last = row;
      }
    }
    if (last > 0) Scroll(last, size_.rows, out);
  }
  std::fill(shown_.begin(), shown_.end(), kBlank);
  std::fill(known_.begin(), known_.end(), 1);
}

void ScreenRenderer::PushLines(const Console& console, std::uint64_t first, std::uint64_t lines,
                               int bottom, bool before_clear, std::string& out) {
  // Each line is drawn before it scrolls off, so the scrollback holds every one, in order.
  for (std::uint64_t line = first; lines > 0;) {
    const int batch =
        static_cast<int>(std::min<std::uint64_t>(lines, static_cast<std::uint64_t>(bottom)));
    for (int row = 1; row <= batch; ++row) {
      DrawLine(console, line + static_cast<std::uint64_t>(row - 1), row, before_clear, out);
    }
    Scroll(batch, bottom, out);
    line += static_cast<std::uint64_t>(batch);
    lines -= static_cast<std::uint64_t>(batch);
  }
}

void ScreenRenderer::FollowScroll(const Console& console, const Window& next, int text_rows,
                                  std::string& out) {
  // The line of the run's output on the terminal's top row, before and after this frame.
  const std::uint64_t top = scroll_count_ + static_cast<std::uint64_t>(window_.top);
  const std::uint64_t next_top = console.scroll_count() + static_cast<std::uint64_t>(next.top);
  if (next_top == top && next.left == window_.left) return;
  // A move across draws the window anew over cells that no longer hold what the terminal had.
  if (next.left != window_.left) {
    untouched_ok_ = false;
    return;
  }
  // Back up (a second Ctrl-T gives the key line's row back): the terminal's rows move down, so
  // that its own cells stay under the window where they belong.
  if (next_top < top) {
    if (top - next_top < static_cast<std::uint64_t>(size_.rows)) {
      ScrollBack(static_cast<int>(top - next_top), out);
    } else {
      untouched_ok_ = false;
    }
    return;
  }
  // A window that slides down (Ctrl-T with the prompt on the last row) moves the whole terminal,
  // so that the rows leaving the top reach its scrollback; a key line shown is drawn again after.
  const bool slid = next.top > window_.top;
  // The terminal's own cells there stood before the cursor of a run begun on the last row: the
  // console moved them up with its first scroll, as the whole terminal does.
  bool below_blank = !console.function_key_line_shown();
  for (std::size_t i = static_cast<std::size_t>(text_rows * columns_); i < shown_.size(); ++i) {
    below_blank = below_blank && (!known_[i] || shown_[i] == kBlank);
  }
  // A whole-terminal scroll sends the lines to the terminal's scrollback; it is the same picture
  // when nothing shows below the text area. A region of one row cannot be trusted to scroll
  // (xterm and tmux ignore one): the rows are drawn again instead.
  const int bottom = below_blank || slid ? size_.rows : text_rows;
  if (bottom < 2) {
    untouched_ok_ = false;
    return;
  }
  std::uint64_t lines = next_top - top;
  if (bottom < size_.rows) {
    // A region's rows reach no scrollback: what scrolled through it need not be drawn.
    Scroll(static_cast<int>(std::min<std::uint64_t>(lines, static_cast<std::uint64_t>(bottom))),
           bottom, out);
    return;
  }
  PushLines(console, top, lines, bottom, false, out);
}

void ScreenRenderer::DrawRow(const Console& console, int row, std::string& out) {
  for (int column = 1; column <= columns_; ++column) {
    Want want = WantAt(console, row, column);
    std::size_t i = Index(row, column);
    if (want.keep || (known_[i] && shown_[i] == want.byte)) continue;
    Put(row, column, want.byte, out);
  }
}

void ScreenRenderer::PlaceCursor(const Console& console, std::string& out) {
  // The cursor's cell through the window; the row-full state shows on the
  // last column, the function-key line's row on the terminal's last row.
  int row = console.cursor().row;
  cursor_row_ = row > console.text_rows() ? size_.rows : row - window_.top + 1;
  cursor_column_ = std::min(console.cursor().column, kScreenColumns) - window_.left + 1;
  cursor_row_ = std::clamp(cursor_row_, 1, size_.rows);
  cursor_column_ = std::clamp(cursor_column_, 1, columns_);
  // A hidden cursor stays where drawing left it.
  if (console.cursor().shown || visible_ != 0) MoveTo(cursor_row_, cursor_column_, out);
  if (console.cursor().shown) {
    int shape = console.cursor().shape == CursorShape::kBlock ? 1 : 3;
    if (shape != shape_) out += "\x1b[" + std::to_string(shape) + " q";
    shape_ = shape;
    shaped_ = true;
  }
  int visible = console.cursor().shown ? 1 : 0;
  if (visible != visible_) out += visible ? kCursorShown : kCursorHidden;
  visible_ = visible;
}

}  // namespace kelmar
