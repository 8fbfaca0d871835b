// ParseAnswer on any answer, checked by properties of the value rather than by a second parser:
// where the value comes from, what refuses an answer, and what quoting and leading blanks do.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "input/parse_answer.h"

namespace kelmar {
namespace {

bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

void CheckAnswer(std::string_view answer) {
  const std::optional<std::string> value = ParseAnswer(answer);
  std::size_t start = 0;
  while (start < answer.size() && IsSkipped(answer[start])) ++start;
  const std::string_view rest = answer.substr(start);

  // Blanks, tabs and line feeds in front change nothing.
  FUZZ_CHECK(ParseAnswer(rest) == value);
  FUZZ_CHECK(ParseAnswer(" \t\n" + std::string(answer)) == value);

  if (!rest.empty() && rest.front() == '"') {
    // Refused exactly when something but blanks, tabs and line feeds follows the closing quote.
    const std::size_t closing = rest.find('"', 1);
    bool only_skipped = true;
    if (closing != std::string_view::npos) {
      for (char c : rest.substr(closing + 1)) only_skipped = only_skipped && IsSkipped(c);
    }
    FUZZ_CHECK(value.has_value() == only_skipped);
    if (!value) return;
    // The value is what stands between the quotes, or after the only quote.
    FUZZ_CHECK(value->find('"') == std::string::npos);
    FUZZ_CHECK(rest.substr(1, value->size()) == *value);
    FUZZ_CHECK(closing == std::string_view::npos ? 1 + value->size() == rest.size()
                                                 : closing == 1 + value->size());
    return;
  }

  // Unquoted: refused exactly when it holds a comma; otherwise the value is the rest without
  // its trailing blanks.
  const bool comma = rest.find(',') != std::string_view::npos;
  FUZZ_CHECK(value.has_value() == !comma);
  if (!value) return;
  FUZZ_CHECK(rest.substr(0, value->size()) == *value);
  FUZZ_CHECK(value->empty() || value->back() != ' ');
  for (char c : rest.substr(value->size())) FUZZ_CHECK(c == ' ');
}

// Quoting gives back any text without a double quote, whatever surrounds the quotes.
void CheckQuoting(std::string_view input) {
  std::string text;
  for (char c : input) {
    if (c != '"') text += c;
  }
  FUZZ_CHECK(ParseAnswer("\"" + text + "\"") == text);
  FUZZ_CHECK(ParseAnswer(" \t\"" + text + "\"\n \t") == text);
  FUZZ_CHECK(ParseAnswer("\"" + text) == text);
  FUZZ_CHECK(!ParseAnswer("\"" + text + "\"x").has_value());
  FUZZ_CHECK(!ParseAnswer("\"" + text + "\" ,").has_value());
}

}  // namespace
}  // namespace kelmar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  kelmar::CheckAnswer(input);
  kelmar::CheckQuoting(input);
  return 0;
}
