#include "input/parse_answer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kelmar {
namespace {

TEST(ParseAnswer, ValuesAndRefusals) {
  struct Case {
    std::string answer;
    std::optional<std::string> value;  // nullopt: refused
  };
  const Case kCases[] = {
      {"FONTS", "FONTS"},
      {"  fonts  ", "fonts"},
      {"\"my file\"", "my file"},
      {"\"a,b\"", "a,b"},
      {"\"abc", "abc"},
      {"a,b", std::nullopt},
      {"a,", std::nullopt},
      {"\"ab\"c", std::nullopt},
      {"", ""},
      // Edges of the same rules.
      {"   ", ""},
      {"\t\n \t", ""},
      {"\t\n FoNtS", "FoNtS"},
      {"my file", "my file"},
      {"fonts\t", "fonts\t"},     // only blanks are trimmed at the end
      {"fonts \t ", "fonts \t"},  // the blank before the tab stays
      {",", std::nullopt},
      {"  ,fonts", std::nullopt},
      {"\"a,b\" , c", std::nullopt},
      {"\"ab\"  \t\n", "ab"},  // blanks, tabs and line feeds after the closing quote
      {"\"ab\"\r", std::nullopt},
      {"\"ab\"\"", std::nullopt},
      {"\"\"", ""},
      {"\"", ""},
      {"\"  padded  \"", "  padded  "},
      {"\"abc  ", "abc  "},  // an unclosed value keeps its trailing blanks
      {"  \"ab\"", "ab"},
      {"ab\"cd\"", "ab\"cd\""},  // a quote inside an unquoted value is a byte like any other
      {"ab\"c,d\"", std::nullopt},
      {"\x82\x01\xff", "\x82\x01\xff"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("[" + c.answer + "]");
    EXPECT_EQ(ParseAnswer(c.answer), c.value);
  }
}

}  // namespace
}  // namespace kelmar
