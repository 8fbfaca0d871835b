// keycodes: shows what the terminal sends for each key and what kelmar's
// line input makes of it. Ctrl-C twice in a row quits.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "console/terminal.h"
#include "input/key_reader.h"

namespace {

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
  explicit Tap(kelmar::Terminal& inner) : inner_(inner) {}
  kelmar::ConsoleStart Start() const override { return inner_.Start(); }
  void ShowScreen(const kelmar::Console& console) override { inner_.ShowScreen(console); }
  void WriteOutput(std::string_view bytes) override { inner_.WriteOutput(bytes); }
  void Bell() override { inner_.Bell(); }
  kelmar::InputByte ReadInput(int timeout_ms) override {
    kelmar::InputByte byte = inner_.ReadInput(timeout_ms);
    if (byte.status == kelmar::InputByte::Status::kByte) {
      char hex[8];
      std::snprintf(hex, sizeof hex, " %02X", byte.byte);
      bytes_ += hex;
    }
    return byte;
  }
  void DiscardTypeAhead() override { inner_.DiscardTypeAhead(); }
  bool InputAtEnd() override { return inner_.InputAtEnd(); }
  std::uint8_t erase_byte() const override { return inner_.erase_byte(); }
  void Restore(const kelmar::Console& console) override { inner_.Restore(console); }
  std::string TakeBytes() { return std::exchange(bytes_, ""); }

 private:
  kelmar::Terminal& inner_;
  std::string bytes_;
};

}  // namespace

int main() {
  kelmar::PosixTerminal terminal;
  Tap tap(terminal);
  kelmar::KeyReader keys(tap, !isatty(0));
  std::printf("Press keys; Ctrl-C twice quits.\r\n");
  int breaks = 0;
  while (std::optional<kelmar::KeyPress> key = keys.ReadKey()) {
    std::printf("%-24s %s", tap.TakeBytes().c_str(), KeyName(key->key));
    if (key->key == kelmar::Key::kCharacter) std::printf(" %u", key->byte);
    std::printf("\r\n");
    std::fflush(stdout);
    breaks = key->key == kelmar::Key::kBreak ? breaks + 1 : 0;
    if (breaks == 2) break;
  }
  return 0;
}
