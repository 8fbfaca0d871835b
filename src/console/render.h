#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/charset.h"
#include "console/console.h"
#include "console/window.h"

namespace kelmar {

/// Turns the console's screen, seen through the window of a terminal of any
/// size, into the bytes that make the terminal show it. It remembers what
/// the terminal shows, so a frame sends only what changed, and nothing when
/// nothing did; cells the run never touched keep what the terminal had.
class ScreenRenderer {
 public:
  explicit ScreenRenderer(TerminalSize size);

  /// The set the terminal is spoken to in, which outlives the renderer; UTF-8 until told.
  void set_charset(const TerminalCharset& charset) { charset_ = &charset; }

  /// The bytes that bring the terminal from the last frame to `console`.
  std::string Frame(const Console& console);
  /// The terminal now has `size`, or was given back and taken again: the
  /// next frame takes it over and draws the window whole.
  void Redraw(TerminalSize size);

  /// Where the console's cursor shows on the terminal, rows and columns from 1.
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  /// The terminal row that shows the function-key line; 0 while none does.
  int key_line_row() const { return key_line_row_; }
  /// Whether a cursor shape has been sent in this run.
  bool shaped() const { return shaped_; }

 private:
  /// Line `line` of the run's output (the text area's row 1 before scroll `line` moved it off)
  /// drawn on terminal row `row`, where it differs; `before_clear`: as it was before the last
  /// clear.
  void DrawLine(const Console& console, std::uint64_t line, int row, bool before_clear,
                std::string& out);
  /// `lines` lines from `first` on, each drawn on the terminal and scrolled off rows 1 to
  /// `bottom` in turn.
  void PushLines(const Console& console, std::uint64_t first, std::uint64_t lines, int bottom,
                 bool before_clear, std::string& out);
  /// The first frame: what the terminal shows where the run began.
  void TakeStart(const Console& console);
  /// A clear erases the terminal, its rows that hold anything going to the scrollback first.
  void Erase(const Console& console, std::string& out);
  /// Scrolls move the terminal's rows when they can, each line drawn before it scrolls off.
  void FollowScroll(const Console& console, const Window& next, int text_rows, std::string& out);
  /// What a terminal cell must show: `keep` for what the terminal had before.
  struct Want {
    bool keep = true;
    std::uint8_t byte = ' ';
  };

  Want WantAt(const Console& console, int row, int column) const;
  void DrawRow(const Console& console, int row, std::string& out);
  void PlaceCursor(const Console& console, std::string& out);
  void Scroll(int rows, int bottom, std::string& out);
  /// Moves the whole terminal's rows down by `rows`, blank rows coming in at the top.
  void ScrollBack(int rows, std::string& out);
  void MoveTo(int row, int column, std::string& out);
  /// The shortest way right along `row` from column `from` to `to`.
  std::string Forward(int row, int from, int to) const;
  void SetRegion(int bottom, std::string& out);
  void Put(int row, int column, std::uint8_t byte, std::string& out);
  std::size_t Index(int row, int column) const {
    return static_cast<std::size_t>((row - 1) * columns_ + (column - 1));
  }

  const TerminalCharset* charset_;
  TerminalSize size_;
  int columns_ = kScreenColumns;  // the terminal columns the screen can use
  Window window_;
  bool taken_ = false;               // autowrap is off and the region known
  bool erase_next_ = false;          // the next frame starts from an erased terminal
  bool untouched_ok_ = true;         // terminal cells still hold what the run found there
  std::vector<std::uint8_t> shown_;  // what each terminal cell shows
  std::vector<std::uint8_t> known_;  // whether shown_ holds it
  std::uint64_t scroll_count_ = 0;
  std::uint64_t clear_count_ = 0;
  int region_bottom_ = 0;  // the scrolling region's last row; 0 when unknown
  int term_row_ = 0;       // where the terminal's cursor stands; 0 when unknown
  int term_column_ = 0;
  int visible_ = -1;  // the terminal's cursor: 1 shown, 0 hidden, -1 unknown
  int shape_ = -1;    // the last cursor shape sent, -1 none
  bool shaped_ = false;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  int key_line_row_ = 0;
  int text_rows_ = 0;  // the text area's rows in view at the last frame
};

}  // namespace kelmar
