#include "console/display.h"

namespace kelmar {

Display::Display(ConsoleOutput& output, Terminal& terminal)
    : output_(output), terminal_(terminal), renderer_(terminal.Size()) {
  renderer_.set_charset(terminal.charset());
}

void Display::Flush() {
  std::string output = output_.TakeOutput();
  if (!output.empty()) terminal_.WriteOutput(output);
  int bells = output_.screen().TakeBells();
  if (!terminal_.has_screen()) return;

  TerminalEvents events = terminal_.TakeEvents();
  if (events.continued) terminal_.TakeAgain();
  if (events.continued || events.resized) renderer_.Redraw(terminal_.Size());
  std::string frame = renderer_.Frame(output_.screen());
  frame.append(static_cast<std::size_t>(bells), '\a');
  // A hidden cursor is not moved on the terminal; it goes there at the end. Set before the
  // frame is sent: an ending that comes while or once the frame shows puts the cursor where
  // the frame does, and blanks a key line the frame draws.
  terminal_.SetGiveBackCursor(renderer_.cursor_row(), renderer_.cursor_column(),
                              renderer_.key_line_row(), renderer_.shaped());
  if (!frame.empty()) terminal_.WriteScreen(frame);
}

}  // namespace kelmar
