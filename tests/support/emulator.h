#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace kelmar::testing {

/// A terminal emulator (libvterm) to feed the program's bytes to and read
/// the screen back from, cell by cell.
class Emulator {
 public:
  Emulator(int rows, int columns);
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Feed(std::string_view bytes);
  /// The terminal takes a new size, as a window resized by its user.
  void Resize(int rows, int columns);
  /// Where the terminal's answers (the cursor-position report) go.
  void set_on_answer(std::function<void(std::string_view)> on_answer);

  /// A row as UTF-8, and as code page 437 bytes ("?" for characters it lacks).
  std::string RowUtf8(int row) const;
  std::string RowBytes(int row) const;
  /// The character of one cell (a blank for an empty one).
  char32_t Cell(int row, int column) const;
  /// The cursor, rows and columns from 1.
  int cursor_row() const;
  int cursor_column() const;
  bool cursor_visible() const { return observed_.cursor_visible; }
  /// The last cursor shape set: 1 block, 2 underline, 3 bar.
  int cursor_shape() const { return observed_.cursor_shape; }
  int bells() const { return observed_.bells; }
  /// How many lines went into the scrollback.
  int scrollback_lines() const { return observed_.scrollback; }
  /// The ASCII text of each line that went into the scrollback, oldest first, blanks trimmed
  /// (any other character is '?').
  const std::vector<std::string>& scrollback() const { return observed_.scrollback_text; }
  /// What a user can read back: the scrollback, then each row of the screen, in the same form.
  std::vector<std::string> ScrollbackAndScreen() const;
  /// The whole screen, for a failed assertion's message.
  std::string Dump() const;

 private:
  friend struct EmulatorCallbacks;
  struct Observed {
    bool cursor_visible = true;
    int cursor_shape = 1;
    int bells = 0;
    int scrollback = 0;
    std::vector<std::string> scrollback_text;
    std::function<void(std::string_view)> on_answer;
  };

  int rows_;
  int columns_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  Observed observed_;
};

}  // namespace kelmar::testing
