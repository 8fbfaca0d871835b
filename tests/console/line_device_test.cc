#include "console/line_device.h"

#include <gtest/gtest.h>

namespace kelmar {
namespace {

// The codeset names as nl_langinfo(CODESET) gives them.
constexpr const char* kUtf8 = "UTF-8";
constexpr const char* kAscii = "ANSI_X3.4-1968";  // LC_ALL=C
constexpr const char* kLatin1 = "ISO-8859-1";

TEST(LineDeviceText, EachByteIsItsGlyphInTheTerminalsSetAndOnlyFourControlsAct) {
  struct Case {
    const char* codeset;
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {kUtf8, "FONTS\r\n", "FONTS\n"},            // the line end: a line feed alone
      {kUtf8, "a\r\n\r\nb", "a\n\nb"},            // empty lines stay
      {kUtf8, "a\rb", "a\rb"},                    // a carriage return alone acts
      {kUtf8, "a\tb\a", "a\tb\a"},                // tab and bell act
      {kUtf8, "\x0c\x1b[2J", "\u2640\u2190[2J"},  // form feed and Esc are glyphs: no sequence
      {kUtf8, std::string("\x00\x01\x1f\x7f", 4), " \u263A\u25BC\u2302"},
      {kUtf8, "\xc9\xcd\xbb\xb0", "\u2554\u2550\u2557\u2591"},  // box lines and a shade
      {kUtf8, "\x80\x9f", "\u00C7\u0192"},                      // 128 to 159 never sent as such
      {kAscii, "FONTS\r\n", "FONTS\n"},
      {kAscii, "a\tb\a\rc", "a\tb\a\rc"},
      {kAscii, "\x0c\x1b[2J", "?\?[2J"},  // no sequence here either
      {kAscii, std::string("\x00\x01\x7f", 3), " ??"},
      {kAscii, "\xc9\xcd\xbb\xba\xb3\xc4\xc8\xbc", "+-+||-++"},  // box lines as stand-ins
      {kAscii, "\xb0\xb1\xb2\xdb\xdc\xdd\xde\xdf", "########"},  // shades and blocks
      {kAscii,
       "\x81"
       "ber \x80\x9f\xe0",
       "?ber ???"},  // ü, Ç, ƒ, α: not in the set
      {kLatin1, "FONTS\r\n", "FONTS\n"},
      {kLatin1,
       "\x81"
       "ber \x80\xe1\x14",
       "\xFC"
       "ber \xC7\xDF\xB6"},              // ü, Ç, ß and ¶ in the set
      {kLatin1, "\x9f\xe0\x01", "???"},  // ƒ, α, ☺: not in it
      {kLatin1, "\xc9\xcd\xbb\xba\xb0", "+-+|#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codeset) + ": " + c.bytes);
    EXPECT_EQ(LineDeviceText(c.bytes, TerminalCharset(c.codeset)), c.shown);
  }
}

TEST(LineDeviceText, NoSetSendsAControlButTheFourThatAct) {
  std::string every;
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
  for (const char* codeset : {kUtf8, kAscii, kLatin1}) {
    SCOPED_TRACE(codeset);
    const std::string text = LineDeviceText(every, TerminalCharset(codeset));
    for (char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(byte >= 32 || byte == '\n' || byte == '\r' || byte == '\t' || byte == '\a')
          << static_cast<int>(byte);
      EXPECT_NE(byte, 127);
      if (codeset == kAscii) {
        EXPECT_LT(byte, 128) << "a byte the set lacks";
      }
      if (codeset == kLatin1) {  // an 8-bit terminal takes these for controls
        EXPECT_FALSE(byte >= 128 && byte < 160) << static_cast<int>(byte);
      }
    }
    // One byte a glyph in a set other than UTF-8: the text stays in its columns.
    if (codeset != kUtf8) {
      EXPECT_EQ(text.size(), every.size());
    }
  }
}

}  // namespace
}  // namespace kelmar
