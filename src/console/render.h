#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"

namespace kelmar {

/// Turns the console's screen into the escape sequences that make a terminal
/// show it. It remembers what it drew, so each update sends only what
/// changed; cells the run never touched are left as the terminal had them.
class ScreenRenderer {
 public:
  explicit ScreenRenderer(int rows);

  /// Takes the terminal over: autowrap off, the scrolling region on the text
  /// area, light grey on black, the cursor hidden.
  std::string Begin() const;
  /// The bytes that bring the terminal from the last frame to `console`.
  std::string Update(const Console& console);
  /// Gives the terminal back, with its cursor at `row` and `column` (the
  /// row-full column stands on the last one).
  std::string End(int row, int column) const;

 private:
  int rows_;
  std::vector<std::uint8_t> cells_;  // what the terminal shows
  std::vector<std::uint8_t> known_;  // whether cells_ holds it
  std::uint64_t scroll_count_ = 0;
  std::uint64_t clear_count_ = 0;
  bool cursor_shown_ = false;
  CursorShape cursor_shape_ = CursorShape::kUnderline;
  bool shape_sent_ = false;
};

}  // namespace kelmar
