#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelmar {

/// What a key does at the prompt.
enum class Key {
  kCharacter,  // `byte` goes into the answer
  kEnter,
  kBackspace,
  kDelete,
  kEscape,
  kCtrlEnd,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kCtrlLeft,
  kCtrlRight,
  kTab,
  kInsert,
  kFunctionKeyLine,  // byte 20 (Ctrl-T): show or hide the function-key line
  kLineFeed,         // byte 10 from the keyboard (Ctrl-J): only switches insert mode off
  kBreak,            // Ctrl-C (byte 3) or Ctrl-Break
  kBeep,             // keys that only sound the bell
  kFunctionKey,      // F1 to F12 unmodified: nothing
  kIgnored,          // keys with no byte that mean nothing here; unknown sequences
};

/// One key with the byte that produced it (0 for keys decoded from a sequence).
struct KeyPress {
  Key key = Key::kIgnored;
  std::uint8_t byte = 0;
  bool operator==(const KeyPress&) const = default;
};

/// The meaning of one byte, typed or read from redirected input: 13 Enter, 8 Backspace, 27 and 21
/// Esc, 5 Ctrl-End, 29 Left, 28 Right, 11 Home, 14 End, 2 Ctrl-Left, 6 Ctrl-Right, 9 Tab, 18 Ins,
/// 20 function-key line, 10 line feed, 3 break, 7/12/30/31 beep; every other byte is a character.
KeyPress KeyFromByte(std::uint8_t byte);

/// One key decoded from the front of the bytes a terminal sent, and how many bytes it took.
struct DecodedKey {
  KeyPress press;
  std::size_t length = 0;
  bool operator==(const DecodedKey&) const = default;
};

/// Decodes the key at the front of `bytes` (xterm, VT220 and Linux-console sequences, with Shift,
/// Ctrl and Alt). Gives nullopt when `bytes` is empty, or is the unfinished start of a sequence and
/// `complete` is false: wait briefly for more, then call again with `complete` true, when a lone
/// Esc is the Esc key. `erase_byte` (the terminal's VERASE; 0 when disabled) is Backspace.
std::optional<DecodedKey> DecodeKey(std::string_view bytes, bool complete, std::uint8_t erase_byte);

}  // namespace kelmar
