/*
 * Maps single bytes to keys with one table and picks the decoder for terminal input. DecodeKey
 * passes bytes that begin with Esc to DecodeEscapeSequence, which comes back to KeyFromByte for a
 * lone Esc; any other first byte is a whole key.
 */
#include "input/keys.h"

#include "input/escape_sequences.h"

namespace kelmar {

KeyPress KeyFromByte(std::uint8_t byte) {
  Key key = Key::kCharacter;
  switch (byte) {
    case 13:
      key = Key::kEnter;
      break;
    case 8:
      key = Key::kBackspace;
      break;
    case 27:
    case 21:
      key = Key::kEscape;
      break;
    case 5:
      key = Key::kCtrlEnd;
      break;
    case 29:
      key = Key::kLeft;
      break;
    case 28:
      key = Key::kRight;
      break;
    case 11:
      key = Key::kHome;
      break;
    case 14:
      key = Key::kEnd;
      break;
    case 2:
      key = Key::kCtrlLeft;
      break;
    case 6:
      key = Key::kCtrlRight;
      break;
    case 9:
      key = Key::kTab;
      break;
    case 18:
      key = Key::kInsert;
      break;
    case 20:
      key = Key::kFunctionKeyLine;
      break;
    case 10:
      key = Key::kLineFeed;
      break;
    case 3:
      key = Key::kBreak;
      break;
    case 7:
    case 12:
    case 30:
    case 31:
      key = Key::kBeep;
      break;
    default:
      break;
  }
  return KeyPress{key, byte};
}

std::optional<DecodedKey> DecodeKey(std::string_view bytes, bool complete,
                                    std::uint8_t erase_byte) {
  if (bytes.empty()) return std::nullopt;
  constexpr std::uint8_t kEsc = 27;
  const auto first = static_cast<std::uint8_t>(bytes[0]);
  // Esc is tested first: an erase byte of 27 must not break every sequence apart.
  if (first == kEsc) return DecodeEscapeSequence(bytes, complete);
  // Tested before the table, so an erase byte of 21 gives Backspace, not Escape; 0 matches
  // nothing, so a NUL stays a character.
  if (erase_byte != 0 && first == erase_byte)
    return DecodedKey{KeyPress{Key::kBackspace, first}, 1};
  // A UTF-8 lead byte also leaves here alone; KeyReader::FoldUtf8 gathers the rest.
  return DecodedKey{KeyFromByte(first), 1};
}

}  // namespace kelmar
