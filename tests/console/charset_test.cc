/*
 * Checks both directions of TerminalCharset: Append, which turns a code page 437 byte into what
 * the terminal is sent, and FromTyped, which turns a typed byte back into a code page 437 one. The
 * codeset name given to the constructor selects the conversion. Sweeps over all 256 byte values
 * hold the single-byte sets to one sent byte for each glyph, none of them in 128 to 159.
 */
#include "console/charset.h"

#include <gtest/gtest.h>

#include <string>

namespace kelmar {
namespace {

std::string Sent(const TerminalCharset& charset, std::uint8_t cp437) {
  std::string out;
  charset.Append(cp437, out);
  return out;
}

TEST(TerminalCharset, Utf8SendsEachGlyphAsItsUnicodeCharacter) {
  const TerminalCharset utf8("UTF-8");
  EXPECT_TRUE(utf8.utf8());
  EXPECT_EQ(Sent(utf8, 0xC8), "\u255A");
  // Length counts bytes sent, not columns: U+255A takes three bytes in UTF-8.
  EXPECT_EQ(utf8.Length(0xC8), 3u);
  EXPECT_TRUE(TerminalCharset("utf8").utf8());
}

TEST(TerminalCharset, Latin1SendsItsOwnCharactersAndStandInsForTheRest) {
  const TerminalCharset latin1("ISO-8859-1");
  ASSERT_FALSE(latin1.utf8());
  struct Case {
    std::uint8_t cp437;
    char sent;
  };
  const Case kCases[] = {
      {'A', 'A'},     {0x81, '\xFC'},  // ü
      {0xE1, '\xDF'},                  // ß
      {0x14, '\xB6'},                  // ¶
      {0xC8, '+'},    {0xCD, '-'},    {0xBA, '|'}, {0xB3, '|'}, {0xC4, '-'},
      {0xB0, '#'},    {0xDB, '#'},    {0xDF, '#'}, {0x01, '?'}, {0xE0, '?'},  // α
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Sent(latin1, c.cp437), std::string(1, c.sent)) << int{c.cp437};
  }
  EXPECT_EQ(latin1.FromTyped(0xFC), 0x81);  // ü typed
  EXPECT_EQ(latin1.FromTyped(0xE9), 0x82);  // é
  EXPECT_EQ(latin1.FromTyped(0xBE), '?');   // ¾: not in code page 437
}

TEST(TerminalCharset, NoSetEverSendsAnEightBitControl) {
  for (const char* codeset : {"ISO-8859-1", "ANSI_X3.4-1968", "ISO-8859-15", "no such set"}) {
    SCOPED_TRACE(codeset);
    const TerminalCharset charset(codeset);
    for (int b = 0; b < 256; ++b) {
      const std::string sent = Sent(charset, static_cast<std::uint8_t>(b));
      ASSERT_EQ(sent.size(), 1u);
      const auto byte = static_cast<std::uint8_t>(sent[0]);
      // An 8-bit terminal takes 128 to 159 as controls, so a glyph sent there could act instead of
      // show.
      EXPECT_FALSE(byte >= 128 && byte < 160) << b;
      if (std::string(codeset) != "ISO-8859-1" && std::string(codeset) != "ISO-8859-15") {
        EXPECT_LT(byte, 128) << b;
      }
    }
  }
}

// The C locale's set, under each of its names, is what a set that cannot be converted is.
TEST(TerminalCharset, AsciiIsASetWithoutConversions) {
  // The unknown name is the reference that each ASCII name must match. The fixed checks after the
  // sweep are needed because equality alone would also hold if both sides were wrong alike.
  const TerminalCharset unconverted("no such set");
  for (const char* codeset : {"ANSI_X3.4-1968", "ascii", "US-ASCII", "ISO646-US"}) {
    SCOPED_TRACE(codeset);
    const TerminalCharset charset(codeset);
    EXPECT_FALSE(charset.utf8());
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      EXPECT_EQ(Sent(charset, byte), Sent(unconverted, byte)) << b;
      EXPECT_EQ(charset.FromTyped(byte), unconverted.FromTyped(byte)) << b;
    }
    EXPECT_EQ(Sent(charset, 0xC4), "-");
    EXPECT_EQ(charset.FromTyped(0xFC), '?');
    EXPECT_EQ(charset.FromTyped('a'), 'a');
  }
}

}  // namespace
}  // namespace kelmar
