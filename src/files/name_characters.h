#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelmar {

/// A code page 437 byte with the case pairs of code page 437 folded to upper case: a-z, and
/// the accented letters and Greek letters that it has in both cases.
char FoldCase(char c);

/// `text` with every byte folded.
std::string FoldCase(std::string_view text);

/// True when the two texts are equal once folded.
bool SameFolded(std::string_view a, std::string_view b);

/// Every UTF-8 spelling that folds like `utf8` (itself among them), or nothing when there would
/// be more than `limit`: "a1b" gives "a1b", "a1B", "A1b", "A1B".
std::vector<std::string> CaseVariants(std::string_view utf8, std::size_t limit);

}  // namespace kelmar
