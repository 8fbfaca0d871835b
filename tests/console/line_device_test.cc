#include "console/line_device.h"

#include <gtest/gtest.h>

namespace kelmar {
namespace {

TEST(LineDeviceText, ControlBytesActOnlyForLineEndsTabsAndTheBell) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"FONTS\r\n", "FONTS\n"},            // the line end: a line feed alone
      {"a\r\n\r\nb", "a\n\nb"},            // empty lines stay
      {"a\rb", "a\rb"},                    // a carriage return alone acts
      {"a\tb\a", "a\tb\a"},                // tab and bell act
      {"\x0c\x1b[2J", "\u2640\u2190[2J"},  // form feed and Esc are glyphs: no sequence
      {std::string("\x00\x01\x1f\x7f", 4), " \u263A\u25BC\u2302"},
      {"\xc9\xcd\xbb\xb0", "\u2554\u2550\u2557\u2591"},  // box lines and a shade
      {"\x80\x9f", "\u00C7\u0192"},                      // 128 to 159 never sent as such
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(LineDeviceText(c.bytes), c.shown);
  }
}

TEST(LineDeviceText, NoByteBelow32ButTheFourThatAct) {
  std::string every;
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
  for (char c : LineDeviceText(every)) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 32 || byte == '\n' || byte == '\r' || byte == '\t' || byte == '\a')
        << static_cast<int>(byte);
    EXPECT_NE(byte, 127);
  }
}

}  // namespace
}  // namespace kelmar
