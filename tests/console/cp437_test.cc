#include "console/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelmar {
namespace {

// What each code page 437 byte looks like on a UTF-8 terminal, written out as
// code points so that no table of the program computes the expectation. Byte 0
// is drawn as a blank: a NUL sent to a terminal would leave its cell untouched.
// Byte 255 is the no-break space, which shows as a blank one column wide.
// clang-format off
constexpr const char* kGlyphs[256] = {
    // 0-15:  ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼
    " ",      "\u263A", "\u263B", "\u2665", "\u2666", "\u2663", "\u2660", "\u2022",
    "\u25D8", "\u25CB", "\u25D9", "\u2642", "\u2640", "\u266A", "\u266B", "\u263C",
    // 16-31: ► ◄ ↕ ‼ ¶ § ▬ ↨ ↑ ↓ → ← ∟ ↔ ▲ ▼
    "\u25BA", "\u25C4", "\u2195", "\u203C", "\u00B6", "\u00A7", "\u25AC", "\u21A8",
    "\u2191", "\u2193", "\u2192", "\u2190", "\u221F", "\u2194", "\u25B2", "\u25BC",
    // 32-126: ASCII as it is
    " ",  "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0",  "1", "2",  "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@",  "A", "B",  "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P",  "Q", "R",  "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`",  "a", "b",  "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p",  "q", "r",  "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~",
    // 127: ⌂
    "\u2302",
    // 128-143: Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    "\u00C7", "\u00FC", "\u00E9", "\u00E2", "\u00E4", "\u00E0", "\u00E5", "\u00E7",
    "\u00EA", "\u00EB", "\u00E8", "\u00EF", "\u00EE", "\u00EC", "\u00C4", "\u00C5",
    // 144-159: É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    "\u00C9", "\u00E6", "\u00C6", "\u00F4", "\u00F6", "\u00F2", "\u00FB", "\u00F9",
    "\u00FF", "\u00D6", "\u00DC", "\u00A2", "\u00A3", "\u00A5", "\u20A7", "\u0192",
    // 160-175: á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    "\u00E1", "\u00ED", "\u00F3", "\u00FA", "\u00F1", "\u00D1", "\u00AA", "\u00BA",
    "\u00BF", "\u2310", "\u00AC", "\u00BD", "\u00BC", "\u00A1", "\u00AB", "\u00BB",
    // 176-191: ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    "\u2591", "\u2592", "\u2593", "\u2502", "\u2524", "\u2561", "\u2562", "\u2556",
    "\u2555", "\u2563", "\u2551", "\u2557", "\u255D", "\u255C", "\u255B", "\u2510",
    // 192-207: └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    "\u2514", "\u2534", "\u252C", "\u251C", "\u2500", "\u253C", "\u255E", "\u255F",
    "\u255A", "\u2554", "\u2569", "\u2566", "\u2560", "\u2550", "\u256C", "\u2567",
    // 208-223: ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    "\u2568", "\u2564", "\u2565", "\u2559", "\u2558", "\u2552", "\u2553", "\u256B",
    "\u256A", "\u2518", "\u250C", "\u2588", "\u2584", "\u258C", "\u2590", "\u2580",
    // 224-239: α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    "\u03B1", "\u00DF", "\u0393", "\u03C0", "\u03A3", "\u03C3", "\u00B5", "\u03C4",
    "\u03A6", "\u0398", "\u03A9", "\u03B4", "\u221E", "\u03C6", "\u03B5", "\u2229",
    // 240-255: ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ and the no-break space
    "\u2261", "\u00B1", "\u2265", "\u2264", "\u2320", "\u2321", "\u00F7", "\u2248",
    "\u00B0", "\u2219", "\u00B7", "\u221A", "\u207F", "\u00B2", "\u25A0", "\u00A0",
};
// clang-format on

std::string Drawn(int byte) {
  std::string utf8;
  AppendCp437AsUtf8(static_cast<std::uint8_t>(byte), utf8);
  return utf8;
}

TEST(Cp437, EveryByteIsDrawnAsItsOwnCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(Drawn(byte), kGlyphs[byte]);
  }
}

TEST(Cp437, Utf8FoldsBackToTheByteOfEachCharacter) {
  const auto screen_bytes = [](std::string_view utf8) {
    return Utf8ToCp437(utf8, Cp437Fallback::kQuestionMark, Cp437Controls::kGlyphs);
  };
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(screen_bytes(kGlyphs[byte]), std::string(1, static_cast<char>(byte)));
  }
  // Byte 0 shares the blank with byte 32, and the blank is byte 32.
  EXPECT_EQ(screen_bytes(kGlyphs[0]), " ");
  // Characters that code page 437 lacks, each of whatever length, become one "?".
  EXPECT_EQ(screen_bytes("a\u00C3b\u20ACc\U0001F600d"), "a?b?c?d");
}

// Every character of the Basic Multilingual Plane: the 255 of the table, and those alone, have
// a byte, and each the byte that is drawn as it.
TEST(Cp437, OnlyTheCharactersOfTheTableHaveAByte) {
  int found = 0;
  for (char32_t c = 0; c < 0x10000; ++c) {
    const std::optional<std::uint8_t> byte = Cp437ByteOf(c);
    if (!byte) continue;
    ++found;
    std::string utf8;
    AppendUtf8(c, utf8);
    EXPECT_EQ(Drawn(*byte), utf8) << std::hex << static_cast<std::uint32_t>(c);
    EXPECT_NE(*byte, 0);
  }
  EXPECT_EQ(found, 255);
  EXPECT_FALSE(Cp437ByteOf(0x10000));
  EXPECT_FALSE(Cp437ByteOf(0x1F600));
}

TEST(Utf8ToCp437, WhatCodePage437LacksBecomesTheFallback) {
  struct Case {
    const char* what;
    std::string utf8;
    Cp437Controls controls;
    std::string kept;           // Cp437Fallback::kKeep
    std::string question_mark;  // Cp437Fallback::kQuestionMark
    std::string underscore;     // Cp437Fallback::kUnderscore
  };
  constexpr Cp437Controls kAscii = Cp437Controls::kAscii;
  constexpr Cp437Controls kScreen = Cp437Controls::kGlyphs;
  const Case kCases[] = {
      {"ASCII", "fonts.sit", kAscii, "fonts.sit", "fonts.sit", "fonts.sit"},
      {"\u00FC", "\u00FCms", kAscii, "\x81ms", "\x81ms", "\x81ms"},
      {"\u00DC", "\u00DCMS", kAscii, "\x9AMS", "\x9AMS", "\x9AMS"},
      {"\u03A3\u03C3", "\u03A3\u03C3", kAscii, "\xE4\xE5", "\xE4\xE5", "\xE4\xE5"},
      {"no-break space", "\u00A0", kAscii, "\xFF", "\xFF", "\xFF"},
      {"\u255D", "\u255D", kAscii, "\xBC", "\xBC", "\xBC"},
      {"\u20AC: one character, one mark", "\u20AC", kAscii, "\u20AC", "?", "_"},
      {"\u65E5\u672C", "\u65E5\u672C x", kAscii, "\u65E5\u672C x", "?? x", "__ x"},
      {"a four-byte character", "\U0001F600", kAscii, "\U0001F600", "?", "_"},
      {"Latin-1, not UTF-8", "caf\xE9", kAscii, "caf\xE9", "caf?", "caf_"},
      {"cut short", "\xC3", kAscii, "\xC3", "?", "_"},
      {"overlong: each byte", "\xC0\xAF", kAscii, "\xC0\xAF", "??", "__"},
      {"a surrogate: each byte", "\xED\xA0\x80", kAscii, "\xED\xA0\x80", "???", "___"},
      {"ASCII controls stand for themselves", "a\x01z\x7F", kAscii, "a\x01z\x7F", "a\x01z\x7F",
       "a\x01z\x7F"},
      {"a control byte's glyph is none", "\u263A\u2302", kAscii, "\u263A\u2302", "??", "__"},
      {"on the screen the glyphs are the control bytes", "\u263A\u2302", kScreen, "\x01\x7F",
       "\x01\x7F", "\x01\x7F"},
      {"and the ASCII controls none", "a\x01z", kScreen, "a\x01z", "a?z", "a_z"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf8ToCp437(c.utf8, Cp437Fallback::kKeep, c.controls), c.kept);
    EXPECT_EQ(Utf8ToCp437(c.utf8, Cp437Fallback::kQuestionMark, c.controls), c.question_mark);
    EXPECT_EQ(Utf8ToCp437(c.utf8, Cp437Fallback::kUnderscore, c.controls), c.underscore);
  }
}

// Each boundary of each lead byte's range: the first and last characters it takes, and the
// forms just past them that no character has.
TEST(DecodeUtf8, TakesEveryCharacterAndNoFormPastTheBoundsOfItsLeadByte) {
  struct Case {
    std::string_view bytes;
    char32_t code_point;  // 0: no character
    std::size_t length;
  };
  const Case kCases[] = {
      {"", 0, 0},
      {"A", 0x41, 1},
      {"\x7F", 0x7F, 1},
      {"\xC1\xBF", 0, 0},  // overlong
      {"\xC2\x80", 0x80, 2},
      {"\xDF\xBF", 0x7FF, 2},
      {"\xE0\x9F\xBF", 0, 0},  // overlong
      {"\xE0\xA0\x80", 0x800, 3},
      {"\xE0\xBF\xBF", 0xFFF, 3},
      {"\xE1\x80\x80", 0x1000, 3},
      {"\xED\x9F\xBF", 0xD7FF, 3},
      {"\xED\xA0\x80", 0, 0},  // a surrogate
      {"\xEF\xBF\xBF", 0xFFFF, 3},
      {"\xF0\x8F\xBF\xBF", 0, 0},  // overlong
      {"\xF0\x90\x80\x80", 0x10000, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\x80", 0, 0},                // a continuation alone
      {"\xE2\x94", 0, 0},            // cut short
      {"\xC3\x41", 0, 0},            // no continuation
      {"\xE2\x94\x80x", 0x2500, 3},  // what follows is left
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    std::optional<Utf8Character> got = DecodeUtf8(c.bytes);
    ASSERT_EQ(got.has_value(), c.length > 0);
    if (got) {
      EXPECT_EQ(static_cast<std::uint32_t>(got->code_point),
                static_cast<std::uint32_t>(c.code_point));
      EXPECT_EQ(got->length, c.length);
    }
  }
}

}  // namespace
}  // namespace kelmar
