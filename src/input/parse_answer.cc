/*
 * Cuts the value out of a typed answer by moving indexes over it, copying only the final range;
 * nullopt makes the caller ask again.
 */
#include "input/parse_answer.h"

namespace kelmar {
namespace {

constexpr char kQuote = '"';
constexpr char kSeparator = ',';

bool IsSkipped(char byte) { return byte == ' ' || byte == '\t' || byte == '\n'; }

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && IsSkipped(text[at])) ++at;
  return at;
}

}  // namespace

std::optional<std::string> ParseAnswer(std::string_view answer) {
  const std::size_t start = SkipBlanks(answer, 0);
  if (start < answer.size() && answer[start] == kQuote) {
    const std::size_t closing = answer.find(kQuote, start + 1);
    // An unclosed quote takes everything after it, commas and trailing blanks included.
    if (closing == std::string_view::npos) return std::string(answer.substr(start + 1));
    if (SkipBlanks(answer, closing + 1) != answer.size()) return std::nullopt;
    return std::string(answer.substr(start + 1, closing - start - 1));
  }
  // An empty or all-blank answer has start at its end, so no comma is found and the value is
  // empty, not refused.
  if (answer.find(kSeparator, start) != std::string_view::npos) return std::nullopt;
  // Only blanks are trimmed at the end: a trailing tab stays part of the value.
  std::size_t end = answer.size();
  while (end > start && answer[end - 1] == ' ') --end;
  return std::string(answer.substr(start, end - start));
}

}  // namespace kelmar
