#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelmar {

/// Appends the UTF-8 form of a character of the Basic Multilingual Plane.
void AppendUtf8(char32_t c, std::string& out);

/// Appends the UTF-8 form of a code page 437 byte's character: the graphic
/// forms for the control bytes 1 to 31 and 127 as well, a blank for 0.
void AppendCp437AsUtf8(std::uint8_t byte, std::string& out);

/// One UTF-8 character at the front of `text`: its code point and its length in bytes.
struct Utf8Character {
  char32_t code_point = 0;
  std::size_t length = 0;
};
/// nullopt for a byte that begins no valid character (overlong forms, surrogates and a
/// sequence cut short included).
std::optional<Utf8Character> DecodeUtf8(std::string_view text);

/// The byte (1 to 255) whose character is `c`; nullopt when code page 437 has none.
std::optional<std::uint8_t> Cp437ByteOf(char32_t c);

/// What a character that code page 437 lacks, or a byte that begins no UTF-8 character,
/// becomes in the code page 437 form of a text.
enum class Cp437Fallback {
  kKeep,          // stays as it was: the text is code page 437 as far as it goes
  kQuestionMark,  // one "?" for each
  kUnderscore,    // one "_" for each, as in a name's alias
};

/// Which characters stand for the bytes below 128 that are no printable ASCII (0 to 31, 127).
enum class Cp437Controls {
  kGlyphs,  // their graphic forms, as a screen shows them: U+263A is 1, U+2302 is 127
  kAscii,   // the ASCII characters themselves, as names and arguments hold them: U+0001 is 1
};

/// The code page 437 form of a UTF-8 text: each character that code page 437 has becomes its
/// byte, and the rest becomes what `fallback` says.
std::string Utf8ToCp437(std::string_view utf8, Cp437Fallback fallback, Cp437Controls controls);

}  // namespace kelmar
