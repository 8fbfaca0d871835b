#include "input/escape_sequences.h"

#include <array>
#include <cstddef>
#include <cstdint>

// Sequences understood, after ESC (27):
//   [ A B C D H F        Up Down Right Left Home End; [ 1 ; m X with modifiers (xterm)
//   [ P Q R S            F1-F4 with modifiers, as xterm sends them: [ 1 ; m P
//   [ N ~  [ N ; m ~     1/7 Home, 2 Ins, 3 Del, 4/8 End, 5 PgUp, 6 PgDn, 11-15 F1-F5,
//                        17-21 F6-F10, 23-24 F11-F12, 25-26 28-29 31-34 F13-F20 (VT220)
//   [ Z                  Shift-Tab
//   [ [ A..E             F1-F5 (Linux console)
//   O A B C D H F P Q R S   cursor keys and F1-F4 (SS3); O m X and O 1 ; m X with modifiers
//   O M  O j..y  O X     keypad Enter, operators, comma, point and digits, equals
//   ESC [ ...  ESC O ... the same key with Alt (rxvt and others)
//   letter or digit      Alt with that key; any other byte after ESC is Esc, then that key
// Modifier m is 1 + the sum of Shift 1, Alt 2, Ctrl 4, Meta 8.

namespace kelmar {
namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kCsiIntroducer = '[';
constexpr std::uint8_t kSs3Introducer = 'O';

constexpr unsigned kAlt = 2;
constexpr unsigned kCtrl = 4;
constexpr int kMaxModifier = 16;
constexpr int kMaxParameter = 9999;

// The keys that sequences name, before their modifiers are applied.
enum class Named {
  kUp,
  kDown,
  kRight,
  kLeft,
  kHome,
  kEnd,
  kInsert,
  kDelete,
  kPageUp,
  kPageDown,
  kShiftTab,
  kFunction,         // F1-F12
  kShiftedFunction,  // F13-F20: what several terminals send for shifted F keys
};

std::uint8_t ByteAt(std::string_view bytes, std::size_t index) {
  return static_cast<std::uint8_t>(bytes[index]);
}

bool IsParameter(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool IsIntermediate(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool IsFinal(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

bool IsAsciiLetterOrDigit(std::uint8_t byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z');
}

DecodedKey Decoded(Key key, std::size_t length) { return DecodedKey{KeyPress{key, 0}, length}; }

KeyPress NamedKey(Named named, unsigned modifiers) {
  const bool ctrl = (modifiers & kCtrl) != 0;
  Key key = Key::kIgnored;
  switch (named) {
    case Named::kLeft:
      key = ctrl ? Key::kCtrlLeft : Key::kLeft;
      break;
    case Named::kRight:
      key = ctrl ? Key::kCtrlRight : Key::kRight;
      break;
    case Named::kHome:
      key = ctrl ? Key::kBeep : Key::kHome;
      break;
    case Named::kEnd:
      key = ctrl ? Key::kCtrlEnd : Key::kEnd;
      break;
    case Named::kUp:
    case Named::kDown:
    case Named::kPageDown:
    case Named::kShiftTab:
    case Named::kShiftedFunction:
      key = Key::kBeep;
      break;
    case Named::kPageUp:
      // Ctrl-PgUp is the one modified paging key that does not beep.
      key = ctrl ? Key::kIgnored : Key::kBeep;
      break;
    case Named::kInsert:
      key = Key::kInsert;
      break;
    case Named::kDelete:
      key = Key::kDelete;
      break;
    case Named::kFunction:
      key = modifiers == 0 ? Key::kFunctionKey : Key::kBeep;
      break;
  }
  return KeyPress{key, 0};
}

// The numeric parameters of a sequence: at most two, an empty one counts as 0.
struct Parameters {
  std::array<int, 2> values{};
  std::size_t count = 0;
};

std::optional<Parameters> ParseParameters(std::string_view text) {
  Parameters parameters;
  if (text.empty()) return parameters;
  std::size_t at = 0;
  while (true) {
    if (parameters.count == parameters.values.size()) return std::nullopt;
    int value = 0;
    for (; at < text.size() && text[at] != ';'; ++at) {
      if (text[at] < '0' || text[at] > '9') return std::nullopt;  // private or sub-parameters
      value = value * 10 + (text[at] - '0');
      if (value > kMaxParameter) return std::nullopt;
    }
    parameters.values[parameters.count++] = value;
    if (at == text.size()) return parameters;
    ++at;
  }
}

// The modifier bits of parameter m; 0 is the parameter left out.
std::optional<unsigned> ModifierBits(int m) {
  if (m <= 1) return 0U;
  if (m > kMaxModifier) return std::nullopt;
  return static_cast<unsigned>(m - 1);
}

// Cursor-style keys carry the modifier alone (5 C) or after a 1 (1 ; 5 C).
std::optional<unsigned> CursorModifiers(const Parameters& parameters) {
  switch (parameters.count) {
    case 0:
      return 0U;
    case 1:
      return ModifierBits(parameters.values[0]);
    default:
      if (parameters.values[0] > 1) return std::nullopt;
      return ModifierBits(parameters.values[1]);
  }
}

std::optional<Named> CursorKey(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return Named::kUp;
    case 'B':
      return Named::kDown;
    case 'C':
      return Named::kRight;
    case 'D':
      return Named::kLeft;
    case 'H':
      return Named::kHome;
    case 'F':
      return Named::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return Named::kFunction;
    default:
      return std::nullopt;
  }
}

std::optional<Named> TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return Named::kHome;
    case 2:
      return Named::kInsert;
    case 3:
      return Named::kDelete;
    case 4:
    case 8:
      return Named::kEnd;
    case 5:
      return Named::kPageUp;
    case 6:
      return Named::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 23:
    case 24:
      return Named::kFunction;
    case 25:
    case 26:
    case 28:
    case 29:
    case 31:
    case 32:
    case 33:
    case 34:
      return Named::kShiftedFunction;
    default:
      return std::nullopt;
  }
}

// The byte a key of the application keypad stands for.
std::optional<std::uint8_t> KeypadByte(std::uint8_t final_byte) {
  if (final_byte >= 'p' && final_byte <= 'y') {
    return static_cast<std::uint8_t>('0' + (final_byte - 'p'));
  }
  switch (final_byte) {
    case 'M':
      return std::uint8_t{13};
    case 'X':
      return std::uint8_t{'='};
    case 'j':
      return std::uint8_t{'*'};
    case 'k':
      return std::uint8_t{'+'};
    case 'l':
      return std::uint8_t{','};
    case 'm':
      return std::uint8_t{'-'};
    case 'n':
      return std::uint8_t{'.'};
    case 'o':
      return std::uint8_t{'/'};
    default:
      return std::nullopt;
  }
}

// `bytes` starts with ESC [. `extra` holds modifiers announced before the sequence.
std::optional<DecodedKey> DecodeCsi(std::string_view bytes, bool complete, unsigned extra) {
  const std::size_t size = bytes.size();
  if (size >= 3 && ByteAt(bytes, 2) == '[') {
    if (size == 3) {
      if (!complete) return std::nullopt;
      return Decoded(Key::kIgnored, 3);
    }
    const std::uint8_t letter = ByteAt(bytes, 3);
    if (letter >= 'A' && letter <= 'E') {
      return DecodedKey{NamedKey(Named::kFunction, extra), 4};
    }
    return Decoded(Key::kIgnored, IsFinal(letter) ? 4 : 3);
  }

  std::size_t at = 2;
  while (at < size && IsParameter(ByteAt(bytes, at))) ++at;
  const std::size_t parameters_end = at;
  while (at < size && IsIntermediate(ByteAt(bytes, at))) ++at;
  if (at == size) {
    if (!complete) return std::nullopt;
    return Decoded(Key::kIgnored, size);
  }
  // A sequence broken off by a stray byte ends before it, so that byte is read as the next key.
  if (!IsFinal(ByteAt(bytes, at))) return Decoded(Key::kIgnored, at);
  const std::size_t length = at + 1;
  if (parameters_end != at) return Decoded(Key::kIgnored, length);

  const std::optional<Parameters> parameters = ParseParameters(bytes.substr(2, parameters_end - 2));
  if (!parameters) return Decoded(Key::kIgnored, length);
  const std::uint8_t final_byte = ByteAt(bytes, at);
  std::optional<Named> named;
  std::optional<unsigned> modifiers;
  if (final_byte == '~') {
    if (parameters->count == 0) return Decoded(Key::kIgnored, length);
    named = TildeKey(parameters->values[0]);
    modifiers = ModifierBits(parameters->count == 2 ? parameters->values[1] : 1);
  } else {
    named = final_byte == 'Z' ? Named::kShiftTab : CursorKey(final_byte);
    modifiers = CursorModifiers(*parameters);
  }
  if (!named || !modifiers) return Decoded(Key::kIgnored, length);
  return DecodedKey{NamedKey(*named, *modifiers | extra), length};
}

// `bytes` starts with ESC O.
std::optional<DecodedKey> DecodeSs3(std::string_view bytes, bool complete, unsigned extra) {
  const std::size_t size = bytes.size();
  // ESC O with nothing that could follow it is Alt with the letter O.
  const DecodedKey alt_o = Decoded(Key::kBeep, 2);
  if (size == 2) {
    if (!complete) return std::nullopt;
    return alt_o;
  }
  std::size_t at = 2;
  while (at < size && IsParameter(ByteAt(bytes, at))) ++at;
  if (at == size) {
    if (!complete) return std::nullopt;
    return Decoded(Key::kIgnored, size);
  }
  if (!IsFinal(ByteAt(bytes, at))) {
    if (at == 2) return alt_o;
    return Decoded(Key::kIgnored, at);
  }
  const std::size_t length = at + 1;
  const std::uint8_t final_byte = ByteAt(bytes, at);
  const std::optional<Parameters> parameters = ParseParameters(bytes.substr(2, at - 2));
  if (!parameters) return Decoded(Key::kIgnored, length);
  if (const std::optional<std::uint8_t> keypad = KeypadByte(final_byte)) {
    return DecodedKey{KeyFromByte(*keypad), length};
  }
  const std::optional<Named> named = CursorKey(final_byte);
  const std::optional<unsigned> modifiers = CursorModifiers(*parameters);
  if (!named || !modifiers) return Decoded(Key::kIgnored, length);
  return DecodedKey{NamedKey(*named, *modifiers | extra), length};
}

}  // namespace

std::optional<DecodedKey> DecodeEscapeSequence(std::string_view bytes, bool complete) {
  const std::size_t size = bytes.size();
  const DecodedKey escape{KeyFromByte(kEsc), 1};
  if (size == 1) {
    if (!complete) return std::nullopt;
    return escape;
  }
  const std::uint8_t second = ByteAt(bytes, 1);
  if (second == kCsiIntroducer) return DecodeCsi(bytes, complete, 0);
  if (second == kSs3Introducer) return DecodeSs3(bytes, complete, 0);
  if (second == kEsc) {
    if (size == 2 && !complete) return std::nullopt;
    const std::uint8_t third = size > 2 ? ByteAt(bytes, 2) : 0;
    if (third == kCsiIntroducer || third == kSs3Introducer) {
      std::optional<DecodedKey> inner = third == kCsiIntroducer
                                            ? DecodeCsi(bytes.substr(1), complete, kAlt)
                                            : DecodeSs3(bytes.substr(1), complete, kAlt);
      if (inner) ++inner->length;
      return inner;
    }
    // Esc pressed twice: the second is read as a key of its own.
    return escape;
  }
  // Alt with a letter or a digit beeps. Any other byte glued to Esc is a key of its own, read
  // next: GNU screen sends Esc and an Enter pressed soon after it in one piece.
  if (IsAsciiLetterOrDigit(second)) return Decoded(Key::kBeep, 2);
  return escape;
}

}  // namespace kelmar
