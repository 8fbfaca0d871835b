#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelmar {

/// Turns a typed answer into its value: leading blanks, tabs and line feeds skipped, then a value
/// in double quotes or one that runs to the end without its trailing blanks. Gives nullopt when
/// the answer is refused: a comma outside quotes, or anything after a closing quote.
std::optional<std::string> ParseAnswer(std::string_view answer);

}  // namespace kelmar
