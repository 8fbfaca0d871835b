#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/redirected_output.h"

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
  bool output_redirected = false;
  bool input_redirected = false;
};

/// The run's text screen: cells of one code page 437 byte, the cursor, the
/// text area above the function-key line and its scrolling, and the
/// redirected output. A plain model: the Display brings the terminal in step
/// with it at the program's flush points.
class Console {
 public:
  explicit Console(const ConsoleStart& start);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  /// Blanks the text area, draws the function-key line and homes the cursor.
  void ClearScreen();
  /// Moves the cursor. Failure 5 for a position that is not allowed.
  void LocateCursor(int row, int column);
  /// Writes `text` at the cursor; a text that does not fit the rest of a
  /// row that already holds something starts on the next row.
  void PrintText(std::string_view text);
  /// Writes each byte through WriteChar, with no fitting to the row first.
  void WriteChars(std::string_view bytes);
  /// PrintText, then a line end.
  void PrintLine(std::string_view text);
  /// Writes one byte; the ten control bytes act instead of being shown.
  void WriteChar(std::uint8_t byte);
  /// The line end: WriteChar of byte 13.
  void EndLine();
  /// The column at which the next byte goes: the cursor's, or the output
  /// column of the redirected output.
  int CursorColumn() const;
  int ScreenWidth() const { return kScreenColumns; }
  void Beep();
  /// Draws the last row by the function-key line's shown flag.
  void ShowFunctionKeyLine();

  // Line input's own steps.

  /// Shows `byte` as its glyph on the screen, whatever the redirection,
  /// wrapping at the last column and scrolling the text area.
  void EchoGlyph(std::uint8_t byte);
  /// Moves the screen's cursor to the next row, whatever the redirection.
  void EchoLineEnd();
  /// Puts the screen's cursor anywhere on the screen, row-full state included.
  void MoveCursor(int row, int column);
  /// Sends bytes to the redirected output as WriteChar would.
  void WriteToOutput(std::string_view bytes);
  void SetFunctionKeyLineShown(bool shown) { function_key_line_shown_ = shown; }
  /// The platform's cursor is shown only while line input waits.
  void SetCursorShown(bool shown, CursorShape shape = CursorShape::kUnderline);

  /// The end of the run: a shown function-key line is hidden.
  void HideFunctionKeyLineAtEnd();

  /// Where the system's cursor stood when the run began, once known; the
  /// default is the last row. Only before the first use of the screen.
  void StartAt(int row, int column);
  /// Where the run began: the terminal shows its own lines above this cell, and nothing from it on.
  int start_row() const { return start_row_; }
  int start_column() const { return start_column_; }

  /// The bells rung since the last call.
  int TakeBells() { return std::exchange(bells_, 0); }
  /// The redirected output's bytes since the last call.
  std::string TakeOutput() { return output_.TakeBytes(); }

  // State, for the renderer and for tests.
  int rows() const { return rows_; }
  int text_rows() const { return rows_ - 1; }
  int cursor_row() const { return row_; }
  /// 1 to 80, or kRowFullColumn.
  int cursor_column() const { return column_; }
  /// The byte of a cell, rows and columns from 1.
  std::uint8_t cell(int row, int column) const { return cells_[Index(row, column)]; }
  /// False for a cell nothing of this run has written, cleared or scrolled in:
  /// the terminal keeps what it showed there before the run.
  bool known(int row, int column) const { return known_[Index(row, column)] != 0; }
  /// The text of a row, 80 bytes.
  std::string RowText(int row) const;
  bool function_key_line_shown() const { return function_key_line_shown_; }
  bool cursor_shown() const { return cursor_shown_; }
  CursorShape cursor_shape() const { return cursor_shape_; }
  bool output_redirected() const { return output_redirected_; }
  bool input_redirected() const { return input_redirected_; }
  int output_column() const { return output_.column(); }
  /// How often the text area has scrolled so far.
  std::uint64_t scroll_count() const { return scroll_count_; }
  /// The text of the row that scroll number `number` (from 1) moved off the top; the last
  /// kScrolledOffKept are kept, so that the terminal's scrollback can have them.
  std::optional<std::string> ScrolledOffRow(std::uint64_t number) const;
  /// Which cells of that row were known (see known()): a byte 1 for each known, 0 for the others.
  std::optional<std::string> ScrolledOffKnown(std::uint64_t number) const;
  static constexpr std::size_t kScrolledOffKept = 1000;
  /// How often the whole text area was blanked so far.
  std::uint64_t clear_count() const { return clear_count_; }
  /// The text area just before the last clear, which no frame may have shown (an answer typed
  /// ahead with its Enter), so that the terminal's scrollback can have it: a row's text and its
  /// known cells as ScrolledOffKnown gives them, and the scroll count then.
  std::string RowBeforeClear(int row) const;
  std::string KnownBeforeClear(int row) const;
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
  void ScreenByte(std::uint8_t byte);
  void DrawFunctionKeyLine();

  const int rows_;
  std::vector<std::uint8_t> cells_;
  std::vector<std::uint8_t> known_;
  int row_ = 1;
  int column_ = 1;
  bool scroll_pending_ = false;  // the run began on the last row
  bool function_key_line_shown_ = false;
  bool cursor_shown_ = false;
  CursorShape cursor_shape_ = CursorShape::kUnderline;
  const bool output_redirected_;
  const bool input_redirected_;
  RedirectedOutput output_;
  std::uint64_t scroll_count_ = 0;
  std::deque<std::string> scrolled_off_;  // oldest first; the last is scroll number scroll_count_
  std::deque<std::string> scrolled_off_known_;
  int start_row_ = kScreenRows;
  int start_column_ = 1;
  std::uint64_t clear_count_ = 0;
  std::vector<std::uint8_t> cells_before_clear_;
  std::vector<std::uint8_t> known_before_clear_;
  std::uint64_t scroll_count_at_clear_ = 0;
  int bells_ = 0;  // rung, not yet sounded
};

}  // namespace kelmar
