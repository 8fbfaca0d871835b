#pragma once

#include <string>
#include <string_view>

namespace kelmar {

/// The most a command tail holds.
constexpr std::size_t kMaxCommandTail = 126;

/// The command tail as the program sees it: the arguments joined by one
/// blank, leading blanks skipped, cut at a carriage return, a-z upper-cased,
/// at most 126 characters; trailing blanks stay.
std::string CommandTail(int argc, const char* const* argv);

/// True when the tail holds "/H" or "-H" anywhere, or is exactly "?".
bool WantsHelp(std::string_view tail);

/// The tail without a trailing ".SIT", or the whole tail.
std::string DeriveBaseName(std::string_view tail);

}  // namespace kelmar
