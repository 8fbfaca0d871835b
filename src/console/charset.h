#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelmar {

/// The character set the terminal is spoken to in: UTF-8, or the locale's own set. Under any
/// other set a character the set has is sent in it (ü in Latin-1) and every other one as a
/// plain ASCII stand-in (box lines as +, - and |, shades as #, others as ?); no byte from 128 to
/// 159 is ever sent, since an 8-bit terminal takes it for a control. Typed bytes come back
/// through the same set.
class TerminalCharset {
 public:
  /// UTF-8.
  TerminalCharset();
  /// The set of that name (as nl_langinfo(CODESET) gives it); a set the system cannot convert
  /// is taken as plain ASCII.
  explicit TerminalCharset(std::string_view codeset);

  bool utf8() const { return utf8_; }
  /// Appends what the terminal is sent for a code page 437 byte's glyph.
  void Append(std::uint8_t cp437, std::string& out) const;
  /// How many bytes that is.
  std::size_t Length(std::uint8_t cp437) const;
  /// The code page 437 byte of a byte typed in a set other than UTF-8; '?' where there is none.
  std::uint8_t FromTyped(std::uint8_t byte) const { return typed_[byte]; }

 private:
  bool utf8_ = true;
  std::array<char, 256> sent_{};           // one byte for each glyph, in the set
  std::array<std::uint8_t, 256> typed_{};  // code page 437 for each typed byte
};

}  // namespace kelmar
