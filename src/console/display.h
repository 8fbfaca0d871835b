#pragma once

#include "console/console_output.h"
#include "console/render.h"
#include "console/terminal.h"

namespace kelmar {

/// Brings the terminal in step with the console at the program's flush
/// points: before every wait for a key and at the end of the run. Each
/// flush is at most one write to the screen and one to the redirected output.
class Display {
 public:
  Display(ConsoleOutput& output, Terminal& terminal);

  /// Sends what changed since the last flush. A resize, or a continue after
  /// a stop, first takes the terminal again and redraws the window whole.
  void Flush();

 private:
  ConsoleOutput& output_;  // the printed bytes, and the screen they print on
  Terminal& terminal_;
  ScreenRenderer renderer_;  // what the terminal shows, and the bytes that change it
};

}  // namespace kelmar
