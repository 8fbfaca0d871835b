/*
 * Folds code page 437 text to upper case through one table of case pairs, and uses the same table
 * in both directions to list the UTF-8 spellings a name could have. Folding and comparing go byte
 * by byte over code page 437, while the listing decodes UTF-8 one character at a time and crosses
 * to its code page byte to find the other case. No state is kept between calls.
 */
#include "files/name_characters.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "console/cp437.h"

namespace kelmar {
namespace {

constexpr std::uint8_t kFirstHighByte = 128;

// Lower- and upper-case pairs of code page 437 beyond a-z: ç Ç, ü Ü, é É, ä Ä, å Å, æ Æ,
// ö Ö, ñ Ñ, σ Σ, φ Φ.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 10> kCasePairs = {{
    {0x87, 0x80},
    {0x81, 0x9A},
    {0x82, 0x90},
    {0x84, 0x8E},
    {0x86, 0x8F},
    {0x91, 0x92},
    {0x94, 0x99},
    {0xA4, 0xA5},
    {0xE5, 0xE4},
    {0xED, 0xE8},
}};

// The code page 437 byte of a character above ASCII, if it has one; the graphic forms of the
// control bytes are no name characters.
std::optional<char> HighByteOf(char32_t c) {
  const std::optional<std::uint8_t> byte = Cp437ByteOf(c);
  if (!byte || *byte < kFirstHighByte) return std::nullopt;
  return static_cast<char>(*byte);
}

}  // namespace

char FoldCase(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  // Where char is signed, 0x87 would be negative and match no table entry without this cast.
  const auto byte = static_cast<std::uint8_t>(c);
  for (const auto& [lower, upper] : kCasePairs) {
    if (byte == lower) return static_cast<char>(upper);
  }
  return c;
}

std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = FoldCase(c);
  return folded;
}

std::vector<std::string> CaseVariants(std::string_view utf8, std::size_t limit) {
  std::vector<std::string> variants = {""};
  while (!utf8.empty()) {
    const auto decoded = DecodeUtf8(utf8);
    // A byte that does not decode is taken alone and kept as it is, so the loop still moves on.
    const std::size_t length = decoded ? decoded->length : 1;
    std::vector<std::string> spellings = {std::string(utf8.substr(0, length))};
    if (length == 1 && utf8[0] >= 'a' && utf8[0] <= 'z') {
      spellings.emplace_back(1, FoldCase(utf8[0]));
    } else if (length == 1 && utf8[0] >= 'A' && utf8[0] <= 'Z') {
      spellings.emplace_back(1, static_cast<char>(utf8[0] - 'A' + 'a'));
    } else if (const std::optional<char> byte =
                   decoded && length > 1 ? HighByteOf(decoded->code_point) : std::nullopt) {
      for (const auto& [lower, upper] : kCasePairs) {
        // For é, byte 0x82, the pair {0x82, 0x90} gives 0x90, É; 0 marks a pair without this byte.
        const std::uint8_t other = static_cast<std::uint8_t>(*byte) == lower   ? upper
                                   : static_cast<std::uint8_t>(*byte) == upper ? lower
                                                                               : 0;
        if (other == 0) continue;
        std::string spelled;
        AppendCp437AsUtf8(other, spelled);
        spellings.push_back(std::move(spelled));
      }
    }
    // Tested before the product is built: "a1b" grows 1, 2, 2, 4, so a limit of 3 gives nothing at
    // "b".
    if (variants.size() * spellings.size() > limit) return {};
    std::vector<std::string> longer;
    longer.reserve(variants.size() * spellings.size());
    for (const std::string& variant : variants) {
      for (const std::string& spelling : spellings) longer.push_back(variant + spelling);
    }
    variants = std::move(longer);
    utf8.remove_prefix(length);
  }
  return variants;
}

bool SameFolded(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal takes no end for b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldCase(x) == FoldCase(y);
         });
}

}  // namespace kelmar
