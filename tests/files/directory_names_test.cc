/*
 * Checks how one directory's real names become DOS names: a name that fits 8.3 is upper-cased, any
 * other gets a numbered alias, and of names that clash the oldest is served first. Each test
 * builds a DirectoryNames from a list of real names and a callback that tells birth times, turns a
 * real or DOS name into an index, and reads the DOS name of that index. The table tests share
 * NamedInOrder, which derives the ages from the order of the list. Other tests bring their own
 * callback, to count what is asked or to change the directory midway. Names are worked out only on
 * demand, so where births are counted, the order of the lookups is part of the test.
 */
#include "files/directory_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/file_names.h"

namespace kelmar {
namespace {

using NamePairs = std::vector<std::pair<std::string, std::string>>;

// The DOS names of entries made in the order given, one nanosecond apart, as (real, DOS) pairs in
// that order. Counts the birth times asked.
NamePairs NamedInOrder(const std::vector<std::string>& real_names, int* asked = nullptr) {
  // The time of a name is the size of the map before it goes in, so three names get 0, 1 and 2. A
  // repeated name would keep its first time.
  std::map<std::string, std::int64_t> births;
  for (const std::string& name : real_names) births.emplace(name, births.size());
  // The callback holds `births` by reference and looks up with at(), so a real name that was not
  // in the list throws instead of getting a made-up age.
  DirectoryNames names(real_names, [&](const std::string& real) -> EntryBirthTime {
    if (asked != nullptr) ++*asked;
    return births.at(real);
  });
  NamePairs named;
  for (const std::string& real : real_names) {
    // The index comes from IndexOf and not from the position in `real_names`, because the entries
    // need not be indexed in the order given. A name that is not found makes value() throw.
    named.emplace_back(real, names.DosName(names.IndexOf(real).value()));
  }
  return named;
}

// An alias drops spaces and all dots but the last, turns refused characters into "_", and cuts the
// base to six and the extension to three. So "my font.v2.sit" has the base "my font.v2", becomes
// MYFONTV2, is cut to MYFONT and ends as MYFONT~1.SIT. A name that loses anything on the way gets
// a number even if the rest would fit: "a b.sit" is AB~1.SIT, not AB.SIT.
TEST(DirectoryNames, GivesShortNamesAndAliasesOldestFirst) {
  struct Case {
    const char* what;
    std::vector<std::string> real_names;  // oldest first
    NamePairs expected;
  };
  const Case kCases[] = {
      {"valid 8.3 names are upper-cased",
       {"fixed.sit", "README", "b.TXT"},
       {{"fixed.sit", "FIXED.SIT"}, {"README", "README"}, {"b.TXT", "B.TXT"}}},
      {"long names", {"TimesNewRomanBold.sit"}, {{"TimesNewRomanBold.sit", "TIMESN~1.SIT"}}},
      {"long extension", {"notes.json"}, {{"notes.json", "NOTES~1.JSO"}}},
      {"nine letters", {"abcdefghi"}, {{"abcdefghi", "ABCDEF~1"}}},
      {"short base", {"a b.sit"}, {{"a b.sit", "AB~1.SIT"}}},
      {"two dots", {"my font.v2.sit"}, {{"my font.v2.sit", "MYFONT~1.SIT"}}},
      {"empty extension", {"name."}, {{"name.", "NAME~1"}}},
      {"blank extension", {"name. x"}, {{"name. x", "NAME~1.X"}}},
      {"refused characters",
       {"a+b[1].s;t", "x=y"},
       {{"a+b[1].s;t", "A_B_1_~1.S_T"}, {"x=y", "X_Y~1"}}},
      {"wildcards and backslashes", {"a*b?c\\d"}, {{"a*b?c\\d", "A_B_C_~1"}}},
      {"hidden names lose their dots",
       {".cache", ".config.json", ".sit", "..x"},
       {{".cache", "CACHE~1"},
        {".config.json", "CONFIG~1.JSO"},
        {".sit", "SIT~1"},
        {"..x", "X~1"}}},
      {"names without base", {"...", "   .sit"}, {{"...", "~1"}, {"   .sit", "~1.SIT"}}},
      {"case collisions: the oldest keeps the name",
       {"fonts.sit", "Fonts.sit", "FONTS.SIT"},
       {{"fonts.sit", "FONTS.SIT"}, {"Fonts.sit", "FONTS~1.SIT"}, {"FONTS.SIT", "FONTS~2.SIT"}}},
      {"case collisions: whatever the byte order",
       {"b.sit", "B.SIT"},
       {{"b.sit", "B.SIT"}, {"B.SIT", "B~1.SIT"}}},
      {"an alias skips names already taken",
       {"TIMESN~1.SIT", "TimesNewRoman.sit", "a~1"},
       {{"TIMESN~1.SIT", "TIMESN~1.SIT"}, {"TimesNewRoman.sit", "TIMESN~2.SIT"}, {"a~1", "A~1"}}},
      {"a later 8.3 name that an older alias holds gets an alias",
       {"TimesNewRoman.sit", "timesn~1.sit"},
       {{"TimesNewRoman.sit", "TIMESN~1.SIT"}, {"timesn~1.sit", "TIMESN~2.SIT"}}},
      {"numbers count per base of six and extension",
       {"long name one.sit", "long name two.txt", "long name 3.sit", "Long Names.sit"},
       {{"long name one.sit", "LONGNA~1.SIT"},
        {"long name two.txt", "LONGNA~1.TXT"},
        {"long name 3.sit", "LONGNA~2.SIT"},
        {"Long Names.sit", "LONGNA~3.SIT"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NamedInOrder(c.real_names), c.expected);
  }
}

TEST(DirectoryNames, KeepsCodePage437Characters) {
  struct Case {
    const char* what;
    std::vector<std::string> real_names;  // UTF-8, oldest first
    NamePairs expected;                   // code page 437
  };
  // The literals are split after some escapes because a \x escape takes in every hex digit that
  // follows: in "\xBCber" the letters "be" would become part of the number.
  const Case kCases[] = {
      {"letters code page 437 has; only a-z change case",
       {"\xC3\xBC"
        "ber.sit",
        "caf\xC3\xA9.sit", "\xCE\xA9.sit",
        "Stra\xC3\x9F"
        "e"},
       {{"\xC3\xBC"
         "ber.sit",
         "\x81"
         "BER.SIT"},
        {"caf\xC3\xA9.sit", "CAF\x82.SIT"},
        {"\xCE\xA9.sit", "\xEA.SIT"},
        {"Stra\xC3\x9F"
         "e",
         "STRA\xE1"
         "E"}}},
      {"the first high byte, 128, is a name character",
       {"\xC3\x87"
        "ava.sit"},
       {{"\xC3\x87"
         "ava.sit",
         "\x80"
         "AVA.SIT"}}},
      {"two names that differ in code page 437 case collide",
       {"\xC3\xBC"
        "ber.sit",
        "\xC3\x9C"
        "BER.SIT"},
       {{"\xC3\xBC"
         "ber.sit",
         "\x81"
         "BER.SIT"},
        {"\xC3\x9C"
         "BER.SIT",
         "\x9A"
         "BER~1.SIT"}}},
      {"long names keep them in their aliases",
       {"na\xC3\xAFve font.sit"},
       {{"na\xC3\xAFve font.sit", "NA\x8BVEF~1.SIT"}}},
      {"a character code page 437 lacks is one _",
       {"\xE6\x97\xA5\xE6\x9C\xAC.sit", "\xE2\x82\xAC.txt", "x\xE2\x98\xBA"},
       {{"\xE6\x97\xA5\xE6\x9C\xAC.sit", "__~1.SIT"},
        {"\xE2\x82\xAC.txt", "_~1.TXT"},
        {"x\xE2\x98\xBA", "X_~1"}}},
      {"each byte that is not UTF-8 is one _",
       {"x.\xE9t\xE9", "caf\xC3"},
       {{"x.\xE9t\xE9", "X~1._T_"}, {"caf\xC3", "CAF_~1"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NamedInOrder(c.real_names), c.expected);
  }
}

// Age cannot decide here, so the smaller byte string goes first. "A.sit" comes before "B.sit"
// although it is listed second, and "FONTS.SIT" before "fonts.sit" because capitals have the
// smaller byte values.
TEST(DirectoryNames, WithoutBirthTimesTheByteOrderServes) {
  const std::vector<std::string> real_names = {"Times New Roman B.sit", "Times New Roman A.sit",
                                               "fonts.sit", "FONTS.SIT"};
  // Two ways to have no order by age: no birth time known at all, and the same time for every
  // entry.
  for (const EntryBirthTime same : {EntryBirthTime{}, EntryBirthTime{42}}) {
    DirectoryNames names(real_names, [&](const std::string&) { return same; });
    EXPECT_EQ(names.DosName(*names.IndexOf("Times New Roman A.sit")), "TIMESN~1.SIT");
    EXPECT_EQ(names.DosName(*names.IndexOf("Times New Roman B.sit")), "TIMESN~2.SIT");
    EXPECT_EQ(names.DosName(*names.IndexOf("FONTS.SIT")), "FONTS.SIT");
    EXPECT_EQ(names.DosName(*names.IndexOf("fonts.sit")), "FONTS~1.SIT");
  }
}

TEST(DirectoryNames, AFileAddedLaterChangesNoNameAlreadyGiven) {
  // Many of these look like an alias that an earlier arrival holds or a later one would want:
  // "timesn~1.sit" comes after "Times New Roman.sit" has taken TIMESN~1.SIT, so it must give way
  // itself.
  const std::vector<std::string> arrivals = {
      "Times New Roman.sit",
      "TIMESN~2.SIT",
      "Times Nb.sit",
      "fonts.sit",
      "timesn~1.sit",
      "FONTS.SIT",
      "Fonts~1.sit",
      "Times New Roman Bold.sit",
      "TIMESN~9.SIT",
      "x",
      "X",
      "\xC3\xBC"
      "ber.sit",
      "\xC3\x9C"
      "ber.sit",
      "\x81"
      "BER~1.SIT",
      "times new roman 10.sit",
      "TIMES~10.SIT",
  };
  std::vector<std::string> present;
  NamePairs before;
  for (const std::string& arrival : arrivals) {
    SCOPED_TRACE(arrival);
    present.push_back(arrival);
    NamePairs after = NamedInOrder(present);
    // Has to stop the test on a mismatch: std::equal below reads as many elements from `after` as
    // `before` has.
    ASSERT_EQ(after.size(), before.size() + 1);
    // Each round names the whole directory afresh, with the newcomer as the youngest. Equal pairs
    // at the front mean that no older entry's DOS name depended on it.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    for (const auto& [real, dos] : after) EXPECT_TRUE(IsShortName(dos)) << dos;
    // After the last round `before` holds all the arrivals, which the pairwise check below relies
    // on.
    before = std::move(after);
  }
  // Two names that fold alike are never both given.
  for (std::size_t i = 0; i < before.size(); ++i) {
    for (std::size_t k = i + 1; k < before.size(); ++k) {
      EXPECT_FALSE(SameDosName(before[i].second, before[k].second))
          << before[i].second << " " << before[k].second;
    }
  }
}

TEST(DirectoryNames, EntriesTheRunMakesAndRemovesAreTakenIn) {
  // The callback reads this map by reference, so the birth of a new entry must be in it before the
  // entry is added; at() would throw otherwise.
  std::map<std::string, std::int64_t> births = {
      {"Times New Roman.sit", 1}, {"TIMES.SIT", 2}, {"Times Bold.sit", 3}};
  DirectoryNames names({"Times New Roman.sit", "TIMES.SIT", "Times Bold.sit"},
                       [&](const std::string& real) -> EntryBirthTime { return births.at(real); });
  // Looks the index up anew on each call, so that none is kept across an Add or Remove.
  const auto name_of = [&](const std::string& real) {
    const std::optional<std::size_t> index = names.IndexOf(real);
    return index ? names.DosName(*index) : std::string("(none)");
  };
  // Asked before anything changes, so that names have already been given when the entries below
  // come and go.
  EXPECT_EQ(name_of("Times Bold.sit"), "TIMESB~1.SIT");
  EXPECT_EQ(names.Find("FIXED.SIT"), std::nullopt);

  // Made by the run: the youngest, so it takes no name already given.
  births["fixed.sit"] = 4;
  names.Add("fixed.sit");
  births["times.sit"] = 5;
  names.Add("times.sit");
  EXPECT_EQ(name_of("fixed.sit"), "FIXED.SIT");
  // Find takes a DOS name in any case, while IndexOf wants the real spelling.
  EXPECT_EQ(names.Find("fixed.sit"), names.IndexOf("fixed.sit"));
  EXPECT_EQ(name_of("times.sit"), "TIMES~1.SIT") << "its twin is older";
  EXPECT_EQ(name_of("TIMES.SIT"), "TIMES.SIT");
  EXPECT_EQ(name_of("Times New Roman.sit"), "TIMESN~1.SIT");
  EXPECT_EQ(names.Matching("*.SIT").size(), 5u);

  // Removed by the run: its name is free, and the others keep theirs.
  names.Remove("TIMES.SIT");
  EXPECT_EQ(names.IndexOf("TIMES.SIT"), std::nullopt);
  EXPECT_EQ(names.size(), 4u);
  // An alias lasts only as long as its cause. With the older twin gone, "times.sit" moves from
  // TIMES~1.SIT to the plain name, and the old alias must find nothing.
  EXPECT_EQ(name_of("times.sit"), "TIMES.SIT") << "no older twin any more";
  EXPECT_EQ(name_of("Times Bold.sit"), "TIMESB~1.SIT");
  EXPECT_EQ(names.Find("TIMES~1.SIT"), std::nullopt);
}

TEST(DirectoryNames, LongerNumbersShortenTheBase) {
  std::vector<std::string> real_names;
  for (int i = 1; i <= 12; ++i) {
    real_names.push_back("TimesNewRoman" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                         ".sit");
  }
  const NamePairs named = NamedInOrder(real_names);
  for (int i = 1; i <= 12; ++i) {
    SCOPED_TRACE(i);
    // Base, "~" and number together stay within eight characters: TIMESN~9 is six and two,
    // TIMES~10 five and three.
    EXPECT_EQ(named[static_cast<std::size_t>(i - 1)].second,
              (i < 10 ? "TIMESN~" : "TIMES~") + std::to_string(i) + ".SIT");
  }

  // Past ~99 the base keeps 4 characters; a two-letter base keeps both.
  real_names.clear();
  for (int i = 0; i < 100; ++i) real_names.push_back("TimesNewRoman" + std::to_string(1000 + i));
  EXPECT_EQ(NamedInOrder(real_names).back().second, "TIME~100");
  real_names.clear();
  for (int i = 0; i < 100; ++i) real_names.push_back("ab cd" + std::to_string(1000 + i));
  EXPECT_EQ(NamedInOrder(real_names).back().second, "ABCD~100");
}

TEST(DirectoryNames, TwentyThousandNamesOfOneBaseAreNamedOnce) {
  std::vector<std::string> real_names;
  for (int i = 1; i <= 20000; ++i)
    real_names.push_back("Times New Roman " + std::to_string(i) + ".sit");
  int asked = 0;
  const NamePairs named = NamedInOrder(real_names, &asked);
  // Entry 9999 stands at index 9998. Its four digits leave three letters, and the five digits of
  // the next entry leave two.
  EXPECT_EQ(named[9998].second, "TIM~9999.SIT");
  EXPECT_EQ(named[9999].second, "TI~10000.SIT");
  EXPECT_EQ(named.back().second, "TI~20000.SIT");
  // Ordering the group compares its entries many times, and every entry is looked up by itself,
  // yet each birth time may be fetched only once.
  EXPECT_EQ(asked, 20000) << "one birth time for each entry that competes";
}

TEST(DirectoryNames, AsksBirthTimesOnlyOfEntriesThatCompete) {
  const std::vector<std::string> real_names = {
      "FONTS.SIT",         "serif.sit",      "Serif.SIT",  "Long Name One.sit",
      "Long Name Two.sit", "Other Long.txt", "ALONE~1.SIT"};
  std::vector<std::string> asked;
  // Records who is asked and knows no time, so byte order settles each contest: "Serif.SIT" beats
  // "serif.sit" and takes SERIF.SIT.
  DirectoryNames names(real_names, [&](const std::string& real) -> EntryBirthTime {
    asked.push_back(real);
    return std::nullopt;
  });
  EXPECT_TRUE(asked.empty()) << "nothing is named before it is asked for";
  // An 8.3 name needs no alias; only names that differ from it in case compete for it.
  EXPECT_EQ(names.Find("fonts.sit"), names.IndexOf("FONTS.SIT"));
  EXPECT_EQ(names.DosName(*names.IndexOf("FONTS.SIT")), "FONTS.SIT");
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(names.Find("SERIF.SIT"), names.IndexOf("Serif.SIT"));
  EXPECT_EQ(asked.size(), 2u);
  // Starts the count again, so that the next checks see only what the alias lookups ask.
  asked.clear();
  // A name with "~" needs the aliases of its first character and extension, and no more.
  EXPECT_EQ(names.Find("ALONE~1.SIT"), names.IndexOf("ALONE~1.SIT"));
  // "Other Long.txt" is the only entry of its base and extension. With nobody to be ordered
  // against, it is number 1 without a birth time.
  EXPECT_EQ(names.Find("OTHERL~1.TXT"), names.IndexOf("Other Long.txt"));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(names.Find("LONGNA~2.SIT"), names.IndexOf("Long Name Two.sit"));
  // Only the two LONGNA entries with extension SIT compete, and "One" sorts before "Two", which
  // makes the second ~2.
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(names.Find("NOSUCH~1.SIT"), std::nullopt);
  EXPECT_EQ(names.Find("NOSUCH.SIT"), std::nullopt);
  EXPECT_EQ(names.Find("SERIF~1.SIT"), names.IndexOf("serif.sit"));
}

TEST(DirectoryNames, AMissingCharacterMakesNoEightDotThreeName) {
  // "\u20AC.txt" has no 8.3 name of its own, although its alias begins like one.
  for (const bool classify_first : {false, true}) {
    SCOPED_TRACE(classify_first);
    // A default-made callback will do, as a single entry has no rival whose age would matter.
    DirectoryNames names({"\u20AC.txt"}, DirectoryNames::BirthTimeOf());
    // Runs the lookups both with and without the entry named beforehand; the answer must not
    // depend on which came first.
    if (classify_first) {
      EXPECT_EQ(names.DosName(0), "_~1.TXT");
    }
    EXPECT_EQ(names.Find("_.TXT"), std::nullopt);
    EXPECT_EQ(names.Find("_~1.TXT"), 0u);
  }
}

TEST(DirectoryNames, MatchesPatternsInByteOrder) {
  const std::vector<std::string> real_names = {"b.sit", "A Long Name.sit", "c.txt", "Long.SITX",
                                               ".hidden.sit"};
  int asked = 0;
  DirectoryNames names(real_names, [&](const std::string&) -> EntryBirthTime {
    ++asked;
    return std::nullopt;
  });
  std::vector<std::string> matched;
  for (std::size_t index : names.Matching("*.SIT")) matched.push_back(names.DosName(index));
  // The order is that of the real names' bytes, not of the DOS names: "." before "A", "L" and then
  // "b". "Long.SITX" matches because the pattern is held against its DOS name, whose extension is
  // cut to SIT.
  EXPECT_EQ(matched,
            (std::vector<std::string>{"HIDDEN~1.SIT", "ALONGN~1.SIT", "LONG~1.SIT", "B.SIT"}));
  matched.clear();
  for (std::size_t index : names.Matching("C.*")) matched.push_back(names.DosName(index));
  EXPECT_EQ(matched, (std::vector<std::string>{"C.TXT"}));
}

TEST(DirectoryNames, APatternNamesOnlyEntriesThatMightMatch) {
  int asked = 0;
  DirectoryNames names(
      {"Long Name One.sit", "Long Name Two.sit", "fixed.sit", "Long One.txt", "Long Two.txt"},
      [&](const std::string&) -> EntryBirthTime {
        ++asked;
        return std::nullopt;
      });
  // Other first characters, other extensions: no alias is needed, so no birth time.
  EXPECT_EQ(names.Matching("FIXED.SIT").size(), 1u);
  EXPECT_EQ(names.Matching("L*.DAT").size(), 0u);
  // Checked before the next pattern, which does need aliases. "L*.DAT" fits the first letter of
  // four entries but the extension of none, so it is answered without naming them.
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(names.Matching("L*.SIT").size(), 2u);
  // Two and not four: the .txt pair shares the first letter but cannot match, so its ages are left
  // alone.
  EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace kelmar
