// keycodes: shows what the terminal sends for each key and what kelmar's
// line input makes of it. Ctrl-C twice in a row quits.
#include <cstdio>
#include <string>
#include <utility>

#include "app/signals.h"
#include "console/console_output.h"
#include "console/display.h"
#include "console/terminal.h"
#include "input/key_reader.h"

namespace {

// There is no default case, so a compiler that checks switches can point out a Key left without a
// name. A value outside the enumeration falls through to "?".
const char* KeyName(kelmar::Key key) {
  using kelmar::Key;
  switch (key) {
    case Key::kCharacter:
      return "character";
    case Key::kEnter:
      return "Enter";
    case Key::kBackspace:
      return "Backspace";
    case Key::kDelete:
      return "Del";
    case Key::kEscape:
      return "Esc";
    case Key::kCtrlEnd:
      return "Ctrl-End";
    case Key::kLeft:
      return "Left";
    case Key::kRight:
      return "Right";
    case Key::kHome:
      return "Home";
    case Key::kEnd:
      return "End";
    case Key::kCtrlLeft:
      return "Ctrl-Left";
    case Key::kCtrlRight:
      return "Ctrl-Right";
    case Key::kTab:
      return "Tab";
    case Key::kInsert:
      return "Ins";
    case Key::kFunctionKeyLine:
      return "function-key line";
    case Key::kLineFeed:
      return "line feed";
    case Key::kBreak:
      return "break";
    case Key::kBeep:
      return "beep";
    case Key::kFunctionKey:
      return "function key";
    case Key::kIgnored:
      return "ignored";
  }
  return "?";
}

// Records the raw bytes on their way to the key reader.
class Tap : public kelmar::Terminal {
 public:
  // Only a reference is kept, so `inner` must outlive the tap. Apart from has_screen() and
  // ReadInput(), the overrides forward unchanged.
  explicit Tap(kelmar::Terminal& inner) : inner_(inner) {}
  bool input_redirected() const override { return inner_.input_redirected(); }
  bool output_redirected() const override { return inner_.output_redirected(); }
  bool input_typed() const override { return inner_.input_typed(); }
  // Nothing to draw: the key names go straight to standard output.
  bool has_screen() const override { return false; }
  kelmar::TerminalSize Size() const override { return inner_.Size(); }
  std::uint8_t erase_byte() const override { return inner_.erase_byte(); }
  const kelmar::TerminalCharset& charset() const override { return inner_.charset(); }
  std::size_t cooked_type_ahead() const override { return inner_.cooked_type_ahead(); }
  bool echoes_answer() const override { return inner_.echoes_answer(); }
  void WriteScreen(std::string_view bytes) override { inner_.WriteScreen(bytes); }
  void WriteOutput(std::string_view bytes) override { inner_.WriteOutput(bytes); }
  long long NowMs() const override { return inner_.NowMs(); }
  void Pause(long long ms) override { inner_.Pause(ms); }
  // Only a read that delivered a byte is recorded; other results pass through untouched. Bytes
  // pile up until TakeBytes(), so a key sent as a sequence shows all of them together.
  kelmar::InputByte ReadInput(long long deadline_ms) override {
    kelmar::InputByte byte = inner_.ReadInput(deadline_ms);
    if (byte.status == kelmar::InputByte::Status::kByte) {
      char hex[8];
      // Three characters and the terminator per byte: 0x1B becomes " 1B".
      std::snprintf(hex, sizeof hex, " %02X", byte.byte);
      bytes_ += hex;
    }
    return byte;
  }
  void DiscardInput() override { inner_.DiscardInput(); }
  kelmar::TerminalEvents TakeEvents() override { return inner_.TakeEvents(); }
  void SetGiveBackCursor(int row, int column, int blank_row, bool shaped) override {
    inner_.SetGiveBackCursor(row, column, blank_row, shaped);
  }
  void SetFoundSettings(const kelmar::FoundSettings& found) override {
    inner_.SetFoundSettings(found);
  }
  void GiveBack() override { inner_.GiveBack(); }
  void TakeAgain() override { inner_.TakeAgain(); }
  // Empties the record as it is read, so the next key's line starts afresh.
  std::string TakeBytes() { return std::exchange(bytes_, ""); }

 private:
  kelmar::Terminal& inner_;
  std::string bytes_;
};

}  // namespace

int main() {
  kelmar::PosixTerminal terminal;
  if (!terminal.start_failure().empty()) {
    std::fprintf(stderr, "kelmar_keycodes: %s\n", terminal.start_failure().c_str());
    return 255;
  }
  // Made only once the terminal is known to have started. The objects below build on earlier ones,
  // so the order of declaration matters: destruction runs in reverse.
  const kelmar::TerminalSignals terminal_signals(terminal);
  Tap tap(terminal);
  kelmar::Console console({});
  kelmar::ConsoleOutput output(console, false);
  kelmar::Display display(output, tap);
  // The reader gets the tap, not the terminal itself; otherwise no bytes would be recorded.
  kelmar::KeyReader keys(tap, display);
  std::printf("Press keys; Ctrl-C twice quits.\r\n");
  int breaks = 0;
  while (std::optional<kelmar::KeyPress> key = keys.ReadKey()) {
    // Eight bytes fill the 24 columns; a longer sequence pushes the name right instead of being
    // cut. Escape, [ and A give " 1B 5B 41" and 15 blanks.
    std::printf("%-24s %s", tap.TakeBytes().c_str(), KeyName(key->key));
    // Decimal, beside the hex column: an A shows as 41 and then 65.
    if (key->key == kelmar::Key::kCharacter) std::printf(" %u", key->byte);
    std::printf("\r\n");
    // Without the flush, a buffered line could stay unseen while ReadKey() waits for the next key.
    std::fflush(stdout);
    // Any other key resets the count: break, Tab, break leaves it at 1, while two breaks in a row
    // reach 2 and end the loop after both are printed.
    breaks = key->key == kelmar::Key::kBreak ? breaks + 1 : 0;
    if (breaks == 2) break;
  }
  return 0;
}
