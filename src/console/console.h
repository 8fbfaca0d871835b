#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelmar {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
/// The cursor column of the row-full state: a byte was just written in the
/// last column, and the move to the next row waits for the next byte.
constexpr int kRowFullColumn = kScreenColumns + 1;

/// The cursor's shape while line input waits for a key.
enum class CursorShape { kUnderline, kBlock };

/// What the console finds when the run starts.
struct ConsoleStart {
  int rows = kScreenRows;  // 25 or more; the last is the function-key line
  int cursor_row = kScreenRows;
  int cursor_column = 1;
  // How the terminal finds the standard streams; the print layer and the key
  // reader take them from the terminal itself.
  bool output_redirected = false;
  bool input_redirected = false;
};

/// The screen's cursor: where the next byte goes, and how the platform shows it.
struct Cursor {
  int row = 1;
  int column = 1;      // 1 to 80, or kRowFullColumn
  bool shown = false;  // only while line input waits
  CursorShape shape = CursorShape::kUnderline;
};

/// A row of the screen as the terminal's scrollback may want it: its 80
/// bytes, and per cell a byte 1 where the run wrote, cleared or scrolled it.
struct ScreenLine {
  std::string text;
  std::string known;
};

/// A cell of the screen.
struct CellPosition {
  int row;
  int column;
};

/// How many of the rows scrolled off the top the console keeps, so that the
/// terminal's scrollback can have them.
constexpr std::size_t kScrolledOffRowsKept = 1000;

/// The run's text screen: cells of one code page 437 byte, the cursor, the
/// text area above the function-key line and its scrolling. A plain model:
/// the Display brings the terminal in step with it at the program's flush
/// points. The program prints through ConsoleOutput, which writes here
/// unless standard output is redirected.
class Console {
 public:
  explicit Console(const ConsoleStart& start);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  /// Where the system's cursor stood when the run began, once known; the
  /// default is the last row. Only before the first use of the screen.
  void StartAt(int row, int column);
  /// Blanks the text area, draws the function-key line and homes the cursor.
  void ClearScreen();
  /// Moves the cursor. Failure 5 for a position that is not allowed.
  void LocateCursor(int row, int column);
  /// Writes one byte at the cursor; the ten control bytes act instead of
  /// being shown.
  void WriteByte(std::uint8_t byte);
  /// Shows `byte` as its glyph, a control byte too, wrapping at the last
  /// column and scrolling the text area.
  void WriteGlyph(std::uint8_t byte);
  /// Puts the cursor anywhere on the screen, row-full state included.
  void MoveCursor(int row, int column);
  void Beep();
  /// Shows or hides the function-key line and draws the last row by it; no
  /// change, no drawing.
  void ShowFunctionKeyLine(bool shown);
  /// The platform's cursor is shown only while line input waits.
  void SetCursorShown(bool shown, CursorShape shape = CursorShape::kUnderline);
  /// Where the run began: the terminal shows its own lines above this cell, and nothing from it on.
  const CellPosition& start() const { return start_; }
  /// The bells rung since the last call.
  int TakeBells() { return std::exchange(bells_, 0); }

  // State, for the renderer and for tests.
  int rows() const { return rows_; }
  int text_rows() const { return rows_ - 1; }
  const Cursor& cursor() const { return cursor_; }
  /// The byte of a cell, rows and columns from 1.
  std::uint8_t cell(int row, int column) const { return cells_[Index(row, column)]; }
  /// False for a cell nothing of this run has written, cleared or scrolled in:
  /// the terminal keeps what it showed there before the run.
  bool known(int row, int column) const { return known_[Index(row, column)] != 0; }
  /// The text of a row, 80 bytes.
  std::string RowText(int row) const;
  bool function_key_line_shown() const { return function_key_line_shown_; }
  /// How often the text area has scrolled so far.
  std::uint64_t scroll_count() const { return scroll_count_; }
  /// The row that scroll number `number` (from 1) moved off the top; the
  /// last kScrolledOffRowsKept are kept.
  std::optional<ScreenLine> ScrolledOff(std::uint64_t number) const;
  /// How often the whole text area was blanked so far.
  std::uint64_t clear_count() const { return clear_count_; }
  /// The text area just before the last clear, which no frame may have shown (an answer typed
  /// ahead with its Enter), so that the terminal's scrollback can have it: a row's text and its
  /// known cells as ScrolledOffKnown gives them, and the scroll count then.
  ScreenLine LineBeforeClear(int row) const;
  std::uint64_t scroll_count_at_clear() const { return scroll_count_at_clear_; }

 private:
  std::size_t Index(int row, int column) const {
    return static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1));
  }
  void FirstUse();
  void NextRow();
  void ScrollTextArea();
  void BlankRow(int row);
  void PutGlyph(std::uint8_t byte);
  void DrawFunctionKeyLine();

  const int rows_;                   // of the screen, the function-key line's included
  std::vector<std::uint8_t> cells_;  // the screen's bytes, row by row
  std::vector<std::uint8_t> known_;  // per cell: 1 once this run wrote, cleared or scrolled it
  Cursor cursor_;
  bool scroll_pending_ = false;           // the run began on the last row
  bool function_key_line_shown_ = false;  // the shown flag, false at start
  std::uint64_t scroll_count_ = 0;        // scrolls of the text area so far
  std::deque<ScreenLine> scrolled_off_;   // oldest first; the last is scroll number scroll_count_
  CellPosition start_{kScreenRows, 1};    // where the run began, once known
  std::uint64_t clear_count_ = 0;         // ClearScreen calls so far
  std::vector<std::uint8_t> cells_before_clear_;  // the screen just before the last clear
  std::vector<std::uint8_t> known_before_clear_;  // and its known cells
  std::uint64_t scroll_count_at_clear_ = 0;       // scroll_count_ at the last clear
  int bells_ = 0;                                 // rung, not yet sounded
};

}  // namespace kelmar
