#include "files/name_characters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelmar {
namespace {

TEST(LinuxNameToCp437, KeepsWhatCodePage437HasAndMarksTheRest) {
  struct Case {
    std::string utf8;
    std::string cp437;
    bool complete;
  };
  const Case kCases[] = {
      {"fonts.sit", "fonts.sit", true},
      {"\xC3\xBC"
       "ber",
       "\x81"
       "ber",
       true},  // ü
      {"\xC3\x9C"
       "BER",
       "\x9A"
       "BER",
       true},                                     // Ü
      {"caf\xC3\xA9", "caf\x82", true},           // é
      {"\xCE\xA3\xCF\x83", "\xE4\xE5", true},     // Σσ
      {"\xC2\xA0", "\xFF", true},                 // no-break space
      {"\xE2\x95\x9D", "\xBC", true},             // ╝
      {"\xE2\x82\xAC", "_", false},               // €: one character, one _
      {"\xE6\x97\xA5\xE6\x9C\xAC", "__", false},  // 日本
      {"\xF0\x9F\x98\x80", "_", false},           // a four-byte character
      {"\xE2\x98\xBA", "_", false},               // ☺ is a control byte's glyph
      {"\xE2\x8C\x82", "_", false},               // ⌂ is byte 127's
      {"caf\xE9", "caf_", false},                 // Latin-1, not UTF-8
      {"\xC3", "_", false},                       // cut short
      {"\xC0\xAF", "__", false},                  // overlong
      {"\xED\xA0\x80", "___", false},             // a surrogate
      {"a\x01"
       "b",
       "a\x01"
       "b",
       true},  // ASCII stays, controls too
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.utf8);
    bool complete = !c.complete;
    EXPECT_EQ(LinuxNameToCp437(c.utf8, complete), c.cp437);
    EXPECT_EQ(complete, c.complete);
  }
}

TEST(TextToCp437, LeavesWhatItCannotTranslate) {
  EXPECT_EQ(TextToCp437("\xC3\xBC"
                        "ber"),
            "\x81"
            "ber");
  EXPECT_EQ(TextToCp437("\xE6\x97\xA5 \xC3\xA9"), "\xE6\x97\xA5 \x82");
  EXPECT_EQ(TextToCp437("caf\x82"), "caf\x82");  // already code page 437
  EXPECT_EQ(TextToCp437("\xE2\x98\xBA"), "\xE2\x98\xBA");
}

TEST(FoldCase, FoldsAToZAndTheCodePage437Pairs) {
  struct Case {
    char c;
    char folded;
  };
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
  EXPECT_EQ(CaseVariants("a1B", 16), (Spellings{"a1B", "a1b", "A1B", "A1b"}));
  EXPECT_EQ(CaseVariants("\xC3\xBC", 16), (Spellings{"\xC3\xBC", "\xC3\x9C"}));  // ü Ü
  EXPECT_EQ(CaseVariants("\xC3\xA2", 16), (Spellings{"\xC3\xA2"}));              // â: no pair
  EXPECT_EQ(CaseVariants("\x81", 16), (Spellings{"\x81"}));                      // a stray byte
  EXPECT_EQ(CaseVariants("_-1", 16), (Spellings{"_-1"}));
  EXPECT_EQ(CaseVariants("", 16), (Spellings{""}));
  EXPECT_EQ(CaseVariants("abcd", 16).size(), 16u);
  EXPECT_TRUE(CaseVariants("abcde", 16).empty()) << "more than the limit";
}

}  // namespace
}  // namespace kelmar
