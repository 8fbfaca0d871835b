#pragma once

#include "console/console.h"
#include "console/render.h"
#include "console/terminal.h"

namespace kelmar {

/// Brings the terminal in step with the console at the program's flush
/// points: before every wait for a key and at the end of the run. Each
/// flush is at most one write to the screen and one to the redirected output.
class Display {
 public:
  Display(Console& console, Terminal& terminal);

  /// Sends what changed since the last flush. A resize, or a continue after
  /// a stop, first takes the terminal again and redraws the window whole.
  void Flush();

 private:
  Console& console_;
  Terminal& terminal_;
  ScreenRenderer renderer_;
};

}  // namespace kelmar
