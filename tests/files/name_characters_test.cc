/*
 * Checks case folding from two sides. FoldCase and SameFolded work on code page 437 bytes, one
 * byte per character, while CaseVariants takes a UTF-8 name and lists its spellings in either
 * case, up to a limit. The same letter therefore has different bytes in the two tests: ü is 0x81
 * in the first and C3 BC in the second.
 */
#include "files/name_characters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelmar {
namespace {

TEST(FoldCase, FoldsAToZAndTheCodePage437Pairs) {
  struct Case {
    char c;
    char folded;
  };
  // The last row holds bytes that must stay as they are, such as 0x9A, already a capital.
  const Case kCases[] = {
      {'a', 'A'},       {'z', 'Z'},       {'A', 'A'},       {'`', '`'},       {'{', '{'},
      {'\x87', '\x80'}, {'\x81', '\x9A'}, {'\x82', '\x90'}, {'\x84', '\x8E'}, {'\x86', '\x8F'},
      {'\x91', '\x92'}, {'\x94', '\x99'}, {'\xA4', '\xA5'}, {'\xE5', '\xE4'}, {'\xED', '\xE8'},
      {'\x9A', '\x9A'}, {'\x83', '\x83'}, {'\xE1', '\xE1'}, {'\xE0', '\xE0'}, {'\xFF', '\xFF'},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.c)));
    EXPECT_EQ(FoldCase(c.c), c.folded);
  }
  // The literals are split because a hex escape would swallow the following b and e as digits.
  EXPECT_TRUE(
      SameFolded("\x81"
                 "ber.sit",
                 "\x9A"
                 "BER.SIT"));
  EXPECT_FALSE(
      SameFolded("\x81"
                 "ber.sit",
                 "uber.sit"));
  EXPECT_FALSE(SameFolded("ab", "abc"));
}

TEST(CaseVariants, EverySpellingThatFoldsAlike) {
  using Spellings = std::vector<std::string>;
  // The order counts: the given spelling comes first and the last letter changes fastest.
  EXPECT_EQ(CaseVariants("a1B", 16), (Spellings{"a1B", "a1b", "A1B", "A1b"}));
  EXPECT_EQ(CaseVariants("\xC3\xBC", 16), (Spellings{"\xC3\xBC", "\xC3\x9C"}));  // ü Ü
  EXPECT_EQ(CaseVariants("\xC3\xA2", 16), (Spellings{"\xC3\xA2"}));              // â: no pair
  EXPECT_EQ(CaseVariants("\xC3\x87", 16), (Spellings{"\xC3\x87", "\xC3\xA7"}));  // Ç ç: byte 128
  EXPECT_EQ(CaseVariants("\x81", 16), (Spellings{"\x81"}));                      // a stray byte
  EXPECT_EQ(CaseVariants("_-1", 16), (Spellings{"_-1"}));
  // The ends of both letter ranges, and the bytes just past them.
  EXPECT_EQ(CaseVariants("Az", 16), (Spellings{"Az", "AZ", "az", "aZ"}));
  EXPECT_EQ(CaseVariants("Za", 16), (Spellings{"Za", "ZA", "za", "zA"}));
  EXPECT_EQ(CaseVariants("@[`{", 16), (Spellings{"@[`{"}));
  EXPECT_EQ(CaseVariants("", 16), (Spellings{""}));
  // Four letters give 2^4 = 16 spellings, exactly the limit; a fifth makes 32, and the result is
  // empty, not cut short.
  EXPECT_EQ(CaseVariants("abcd", 16).size(), 16u);
  EXPECT_TRUE(CaseVariants("abcde", 16).empty()) << "more than the limit";
}

}  // namespace
}  // namespace kelmar
