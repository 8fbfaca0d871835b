#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelmar {

/// A UTF-8 Linux name in code page 437: each character that code page 437 has becomes its
/// byte, and each other character, like each byte that is not UTF-8, becomes one `_`.
/// `complete` says whether nothing was replaced.
std::string LinuxNameToCp437(std::string_view utf8, bool& complete);

/// UTF-8 text in code page 437 as far as it goes: characters that code page 437 has become
/// their bytes, everything else stays as it was (ASCII, other characters, stray bytes).
std::string TextToCp437(std::string_view text);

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
