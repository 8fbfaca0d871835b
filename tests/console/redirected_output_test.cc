#include "console/redirected_output.h"

#include <gtest/gtest.h>

namespace kelmar {
namespace {

TEST(RedirectedOutput, BytesAndTheColumnTheyLeave) {
  struct Case {
    std::string written;
    std::string sent;
    int column;
  };
  const Case kCases[] = {
      {"abc", "abc", 4},
      {"a\rb", "a\r\nb", 2},             // a carriage return is the line end, CR LF
      {"a\nb", "a\r\nb", 2},             // so is a line feed
      {"\x0b\x0c", "\x0b\x0c", 1},       // 11 and 12 go out as they are, back to column 1
      {"ab\tc", "ab\tc", 10},            // a tab moves to the next of 9, 17, ...
      {"12345678\t", "12345678\t", 17},  // from column 9 to 17
      {std::string(100, 'x'), std::string(100, 'x'), 101},  // never wrapped
      {"\x07\x1b", "\x07\x1b", 3},                          // control bytes are bytes
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.written);
    RedirectedOutput output;
    for (char byte : c.written) output.Write(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(output.column(), c.column);
    EXPECT_EQ(output.TakeBytes(), c.sent);
    EXPECT_EQ(output.TakeBytes(), "");  // taken once
  }
}

}  // namespace
}  // namespace kelmar
