#include "files/file_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/expect_failure.h"

namespace kelmar {
namespace {

// Drive C with `directory` current; no other drive. Records the drives asked about.
struct FakeDrives {
  std::string directory = "FONTS";
  std::vector<char> asked;

  CurrentDirectoryOf Callback() {
    return [this](char drive) -> std::optional<std::string> {
      asked.push_back(drive);
      if (drive != 'C') return std::nullopt;
      return directory;
    };
  }
};

FullName Resolve(std::string_view name, const std::string& directory = "FONTS") {
  FakeDrives drives{directory, {}};
  return ResolveFullName(name, 'C', drives.Callback());
}

// The last part begins after the last "\" of a full name.
std::size_t LastPartStartOf(const std::string& text) { return text.rfind('\\') + 1; }

TEST(ResolveFullName, ResolvesByTheNameRules) {
  struct Case {
    std::string name;
    std::string text;
    bool has_wildcard;
    std::string spelled;
  };
  const Case kCases[] = {
      // The program's own names.
      {"*.sit", "C:\\FONTS\\*.SIT", true, "*.sit"},
      {"Fixed.Sit", "C:\\FONTS\\FIXED.SIT", false, "Fixed.Sit"},
      {"fixed.sit", "C:\\FONTS\\FIXED.SIT", false, "fixed.sit"},
      {"FONTS.sit", "C:\\FONTS\\FONTS.SIT", false, "FONTS.sit"},
      // Name field: 8 characters fit; a 9th begins the extension.
      {"abcdefgh", "C:\\FONTS\\ABCDEFGH", false, "abcdefgh"},
      {"abcdefgh.sit", "C:\\FONTS\\ABCDEFGH.SIT", false, "abcdefgh.sit"},
      {"abcdefghi", "C:\\FONTS\\ABCDEFGH.I", false, "abcdefgh.i"},
      {"ABCDEFGHIJ", "C:\\FONTS\\ABCDEFGH.IJ", false, "ABCDEFGH.IJ"},
      {"abcdefghij", "C:\\FONTS\\ABCDEFGH.IJ", false, "abcdefgh.ij"},
      {"abcdefghijklmn", "C:\\FONTS\\ABCDEFGH.IJK", false, "abcdefgh.ijk"},
      {"abcdefgh*", "C:\\FONTS\\ABCDEFGH.*", true, "abcdefgh.*"},
      // Extension: 3 characters kept, the rest dropped without a failure.
      {"x.sit", "C:\\FONTS\\X.SIT", false, "x.sit"},
      {"x.sitx", "C:\\FONTS\\X.SIT", false, "x.sit"},
      {"x.sitxyz", "C:\\FONTS\\X.SIT", false, "x.sit"},
      {"x.sit*", "C:\\FONTS\\X.SIT", false, "x.sit"},  // the dropped "*" is no wildcard
      // A dot with nothing after it names the file without one.
      {"foo.", "C:\\FONTS\\FOO", false, "foo"},
      {"abcdefgh.", "C:\\FONTS\\ABCDEFGH", false, "abcdefgh"},
      {"foo.\\bar", "C:\\FONTS\\FOO\\BAR", false, "bar"},
      // Only ASCII letters change; blanks and bytes above 127 stay as they are.
      {"my font.sit", "C:\\FONTS\\MY FONT.SIT", false, "my font.sit"},
      {"\x82t\xE9.sit", "C:\\FONTS\\\x82T\xE9.SIT", false, "\x82t\xE9.sit"},
      {"a~1.b-c", "C:\\FONTS\\A~1.B-C", false, "a~1.b-c"},
      {"x\x7F", "C:\\FONTS\\X\x7F", false, "x\x7F"},
      // Drive and root.
      {"", "C:\\FONTS\\", false, ""},
      {"C:", "C:\\FONTS\\", false, ""},
      {"c:", "C:\\FONTS\\", false, ""},
      {"c:x", "C:\\FONTS\\X", false, "x"},
      {"c:\\", "C:\\", false, ""},
      {"c:/", "C:\\", false, ""},
      {"\\", "C:\\", false, ""},
      {"c:\\fonts\\fixed.sit", "C:\\FONTS\\FIXED.SIT", false, "fixed.sit"},
      {"d:\\x", "D:\\X", false, "x"},  // rooted: the drive is not asked about
      // "/" separates parts too and is written as "\".
      {"/tmp/kacc/x.sit", "C:\\TMP\\KACC\\X.SIT", false, "x.sit"},
      {"sub/x", "C:\\FONTS\\SUB\\X", false, "x"},
      {"sub\\", "C:\\FONTS\\SUB\\", false, ""},
      {"sub/", "C:\\FONTS\\SUB\\", false, ""},
      // "." and "..".
      {".", "C:\\FONTS\\", false, ""},
      {"..", "C:\\", false, ""},
      {"C:.", "C:\\FONTS\\", false, ""},
      {"C:..", "C:\\", false, ""},
      {".\\x", "C:\\FONTS\\X", false, "x"},
      {"./x", "C:\\FONTS\\X", false, "x"},
      {"..\\*.sit", "C:\\*.SIT", true, "*.sit"},
      {"a\\.\\b", "C:\\FONTS\\A\\B", false, "b"},
      {"a\\..\\b", "C:\\FONTS\\B", false, "b"},
      {"a\\b\\..\\..\\..\\c", "C:\\C", false, "c"},
      {"sub\\.", "C:\\FONTS\\SUB\\", false, ""},
      {"sub\\..", "C:\\FONTS\\", false, ""},
      {"\\.\\x", "C:\\X", false, "x"},
      {"\\a\\..", "C:\\", false, ""},
      // Wildcards count in the last part only; earlier parts keep their text.
      {"*\\x", "C:\\FONTS\\*\\X", false, "x"},
      {"a?.s*\\x.sit", "C:\\FONTS\\A?.S*\\X.SIT", false, "x.sit"},
      {"x\\*.*", "C:\\FONTS\\X\\*.*", true, "*.*"},
      {"A?", "C:\\FONTS\\A?", true, "A?"},
      {"*\\", "C:\\FONTS\\*\\", false, ""},
      // The dot of an earlier part is forgotten at the separator.
      {"a.b\\c.d", "C:\\FONTS\\A.B\\C.D", false, "c.d"},
      {"abcdefghij\\x", "C:\\FONTS\\ABCDEFGH.IJ\\X", false, "x"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const FullName full = Resolve(c.name);
    EXPECT_EQ(full.text, c.text);
    EXPECT_EQ(full.last_part_start, LastPartStartOf(c.text));
    EXPECT_EQ(full.last_part(), c.text.substr(LastPartStartOf(c.text)));
    EXPECT_EQ(full.has_wildcard, c.has_wildcard);
    EXPECT_EQ(full.spelled_last_part, c.spelled);
    EXPECT_TRUE(SameDosName(full.spelled_last_part, full.last_part()));
  }
}

TEST(ResolveFullName, RefusesBrokenNames) {
  const std::string kCases[] = {
      "abcdefghij.sit",  // the inserted dot, then a second dot
      "foo.sit.sit",
      "abcdefgh..",
      ".sit",  // what an empty base name gives
      ".x",
      "...",
      "..x",
      "a\\.x\\b",
      "a\\...",
      "\\..",  // ".." in the root
      "c:\\..\\x",
      "..\\..",
      "a\\..\\..\\..",
      "a\\\\b",  // a part without a name
      "a//b",
      "\\\\",
      "c:a:b",
      std::string("a\0b", 3),
      "a\x01",
      "a\x1F.sit",
      "x.si\tt",
      "x.sitx;",  // refused even among the dropped characters
      "x.sitx.y",
      "a<b\\c",  // in an earlier part too
  };
  for (const std::string& name : kCases) {
    SCOPED_TRACE(name);
    EXPECT_FAILURE(Resolve(name), kBadFileName);
  }
}

TEST(ResolveFullName, RefusesEachOfTheElevenCharacters) {
  for (char refused : std::string_view("\"+,:;<=>[]|")) {
    for (const std::string& name : {std::string(1, refused), "ab" + std::string(1, refused) + "c",
                                    "x.s" + std::string(1, refused)}) {
      SCOPED_TRACE(name);
      EXPECT_FAILURE(Resolve(name), kBadFileName);
    }
  }
}

TEST(ResolveFullName, DotDotInTheRootIsRefused) {
  EXPECT_FAILURE(Resolve("..", ""), kBadFileName);
  EXPECT_FAILURE(Resolve("..\\x", ""), kBadFileName);
  EXPECT_EQ(Resolve(".", "").text, "C:\\");
  EXPECT_EQ(Resolve("x", "").text, "C:\\X");
  EXPECT_EQ(Resolve("..\\..", "TMP\\KACC").text, "C:\\");
  EXPECT_FAILURE(Resolve("..\\..\\..", "TMP\\KACC"), kBadFileName);
}

TEST(ResolveFullName, AsksForTheCurrentDirectoryOnlyWhenNotRooted) {
  struct Case {
    std::string name;
    std::vector<char> asked;
    std::string text;  // empty: failure 68
  };
  const Case kCases[] = {
      {"x", {'C'}, "C:\\FONTS\\X"},
      {"", {'C'}, "C:\\FONTS\\"},
      {"c:x", {'C'}, "C:\\FONTS\\X"},
      {"\\x", {}, "C:\\X"},
      {"/x", {}, "C:\\X"},
      {"C:\\x", {}, "C:\\X"},
      {"D:\\x", {}, "D:\\X"},
      {"z:/", {}, "Z:\\"},
      {"D:X", {'D'}, ""},
      {"d:", {'D'}, ""},
      {"d:..", {'D'}, ""},  // the drive fails before the name rules are applied
      {"d:a<b", {'D'}, ""},
      {"1:x", {}, ""},  // no drive letter at all
      {"1:\\x", {}, ""},
      {"\xE9:\\x", {}, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeDrives drives;
    if (c.text.empty()) {
      EXPECT_FAILURE(ResolveFullName(c.name, 'C', drives.Callback()), kDeviceUnavailable);
    } else {
      EXPECT_EQ(ResolveFullName(c.name, 'C', drives.Callback()).text, c.text);
    }
    EXPECT_EQ(drives.asked, c.asked);
  }
}

TEST(ResolveFullName, CurrentDriveWithoutDirectoryIsUnavailable) {
  const CurrentDirectoryOf no_drive = [](char) { return std::optional<std::string>(); };
  EXPECT_FAILURE(ResolveFullName("x", 'C', no_drive), kDeviceUnavailable);
  EXPECT_EQ(ResolveFullName("\\x", 'C', no_drive).text, "C:\\X");
}

TEST(ResolveFullName, UsesTheCurrentDriveGiven) {
  FakeDrives drives;
  EXPECT_FAILURE(ResolveFullName("x", 'D', drives.Callback()), kDeviceUnavailable);
  EXPECT_EQ(drives.asked, std::vector<char>{'D'});
  EXPECT_EQ(ResolveFullName("\\x", 'D', drives.Callback()).text, "D:\\X");
  EXPECT_EQ(ResolveFullName("c:x", 'D', drives.Callback()).text, "C:\\FONTS\\X");
}

std::string Repeated(const std::string& text, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

// `count` directories of eight letters joined by "\": 9 * count - 1 characters.
std::string EightLetterDirectories(int count) {
  std::string path;
  for (int i = 0; i < count; ++i) path += (i == 0 ? "" : "\\") + std::string("ABCDEFGH");
  return path;
}

TEST(ResolveFullName, FullNameOfAtMost129Characters) {
  // "C:\" + 13 directories + "\" is 3 + 116 + 1 = 120 characters: 9 or 10 remain for the last
  // part.
  const std::string dirs = EightLetterDirectories(13);
  ASSERT_EQ(dirs.size(), 116u);
  struct Case {
    std::string name;
    std::string directory;  // current
    std::size_t length;     // 0: refused
  };
  const Case kCases[] = {
      {"\\" + dirs + "\\ABCDE.FGH", "FONTS", 129},
      {"\\" + dirs + "\\ABCDEF.GHI", "FONTS", 0},
      {"/" + dirs + "/ABCDE.FGH", "FONTS", 129},
      {"x.fgh", dirs + "\\ABC", 129},  // a long current directory
      {"x.fgh", dirs + "\\ABCD", 0},
      {"ABCDEFGH", dirs, 128},
      {"ABCDEFGHI", dirs, 0},  // the inserted dot makes it 130
      {"ABCDEFGH.IJKLMNOP", dirs, 0},
      {"ABCDE.FGHIJKLMNOP", dirs, 129},              // the dropped characters do not count
      {"\\" + dirs + "\\ABCDEFGH\\", "FONTS", 129},  // an empty last part
      {"", dirs + "\\ABCDEFGH", 129},
      {"", dirs + "\\ABCDEFGHI", 0},
      // What is removed never counts: only the resolved name is measured.
      {Repeated(".\\", 100) + "X", "FONTS", 10},
      {"\\" + dirs + "\\ABCDEFGH\\..\\ABCDE.FGH", "FONTS", 129},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name + " in " + c.directory);
    if (c.length == 0) {
      EXPECT_FAILURE(Resolve(c.name, c.directory), kBadFileName);
    } else {
      EXPECT_EQ(Resolve(c.name, c.directory).text.size(), c.length);
    }
  }
}

TEST(ResolveFullName, DirectoryParts) {
  struct Case {
    std::string name;
    std::string directory;
    std::vector<std::string> parts;
  };
  const Case kCases[] = {
      {"x", "TMP\\KACC", {"TMP", "KACC"}},
      {"x", "", {}},
      {"", "", {}},
      {"", "FONTS", {"FONTS"}},
      {"sub\\", "FONTS", {"FONTS", "SUB"}},
      {"\\a\\b.c\\d", "FONTS", {"A", "B.C"}},
      {"..\\x", "TMP\\KACC", {"TMP"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name + " in " + c.directory);
    EXPECT_EQ(Resolve(c.name, c.directory).directory_parts(), c.parts);
  }
}

TEST(IsShortName, ValidEightDotThreeNames) {
  struct Case {
    std::string name;
    bool is_short;
  };
  const Case kCases[] = {
      {"FIXED.SIT", true},
      {"fixed.sit", true},
      {"Fixed.Sit", true},
      {"A", true},
      {"ABCDEFGH", true},
      {"ABCDEFGHI", false},
      {"A.B", true},
      {"A.BCD", true},
      {"ABCDEFGH.IJK", true},
      {"A.BCDE", false},
      {"A.", false},
      {"", false},
      {".SIT", false},
      {".cache", false},
      {".", false},
      {"..", false},
      {"A.B.C", false},
      {"A B", false},
      {"A.B C", false},
      {"A*", false},
      {"A.?", false},
      {"A\\B", false},
      {"A/B", false},
      // Bytes above 127 are code page 437 letters; 127 is no letter.
      {"\x82.SIT", true},
      {"CAF\x82", true},
      {"A\x7F", false},
      {"A\x1F", false},
      {std::string("A\0", 2), false},
      {"~1", true},
      {"TIMESN~1.SIT", true},
      {"A-B_C!#$.%&'", true},
      {"{}()@^`.~", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsShortName(c.name), c.is_short);
  }
  for (char refused : std::string_view("\"+,:;<=>[]|")) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(IsShortName("A" + std::string(1, refused)));
    EXPECT_FALSE(IsShortName("A." + std::string(1, refused)));
  }
}

using NamePairs = std::vector<std::pair<std::string, std::string>>;

// The DOS names of entries made in the order given, one nanosecond apart, as (real, DOS) pairs in
// that order. Counts the birth times asked.
NamePairs NamedInOrder(const std::vector<std::string>& real_names, int* asked = nullptr) {
  std::map<std::string, std::int64_t> births;
  for (const std::string& name : real_names) births.emplace(name, births.size());
  DirectoryNames names(real_names, [&](const std::string& real) -> BirthTime {
    if (asked != nullptr) ++*asked;
    return births.at(real);
  });
  NamePairs named;
  for (const std::string& real : real_names) {
    named.emplace_back(real, names.DosName(names.IndexOf(real).value()));
  }
  return named;
}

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

TEST(DirectoryNames, WithoutBirthTimesTheByteOrderServes) {
  const std::vector<std::string> real_names = {"Times New Roman B.sit", "Times New Roman A.sit",
                                               "fonts.sit", "FONTS.SIT"};
  for (const BirthTime same : {BirthTime{}, BirthTime{42}}) {
    DirectoryNames names(real_names, [&](const std::string&) { return same; });
    EXPECT_EQ(names.DosName(*names.IndexOf("Times New Roman A.sit")), "TIMESN~1.SIT");
    EXPECT_EQ(names.DosName(*names.IndexOf("Times New Roman B.sit")), "TIMESN~2.SIT");
    EXPECT_EQ(names.DosName(*names.IndexOf("FONTS.SIT")), "FONTS.SIT");
    EXPECT_EQ(names.DosName(*names.IndexOf("fonts.sit")), "FONTS~1.SIT");
  }
}

TEST(DirectoryNames, AFileAddedLaterChangesNoNameAlreadyGiven) {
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
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    for (const auto& [real, dos] : after) EXPECT_TRUE(IsShortName(dos)) << dos;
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

TEST(DirectoryNames, LongerNumbersShortenTheBase) {
  std::vector<std::string> real_names;
  for (int i = 1; i <= 12; ++i) {
    real_names.push_back("TimesNewRoman" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                         ".sit");
  }
  const NamePairs named = NamedInOrder(real_names);
  for (int i = 1; i <= 12; ++i) {
    SCOPED_TRACE(i);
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
  EXPECT_EQ(named[9998].second, "TIM~9999.SIT");
  EXPECT_EQ(named[9999].second, "TI~10000.SIT");
  EXPECT_EQ(named.back().second, "TI~20000.SIT");
  EXPECT_EQ(asked, 20000) << "one birth time for each entry that competes";
}

TEST(DirectoryNames, AsksBirthTimesOnlyOfEntriesThatCompete) {
  const std::vector<std::string> real_names = {
      "FONTS.SIT",         "serif.sit",      "Serif.SIT",  "Long Name One.sit",
      "Long Name Two.sit", "Other Long.txt", "ALONE~1.SIT"};
  std::vector<std::string> asked;
  DirectoryNames names(real_names, [&](const std::string& real) -> BirthTime {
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
  asked.clear();
  // A name with "~" needs the aliases of its first character and extension, and no more.
  EXPECT_EQ(names.Find("ALONE~1.SIT"), names.IndexOf("ALONE~1.SIT"));
  EXPECT_EQ(names.Find("OTHERL~1.TXT"), names.IndexOf("Other Long.txt"));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(names.Find("LONGNA~2.SIT"), names.IndexOf("Long Name Two.sit"));
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(names.Find("NOSUCH~1.SIT"), std::nullopt);
  EXPECT_EQ(names.Find("NOSUCH.SIT"), std::nullopt);
  EXPECT_EQ(names.Find("SERIF~1.SIT"), names.IndexOf("serif.sit"));
}

TEST(DirectoryNames, AMissingCharacterMakesNoEightDotThreeName) {
  // "\u20AC.txt" has no 8.3 name of its own, although its alias begins like one.
  for (const bool classify_first : {false, true}) {
    SCOPED_TRACE(classify_first);
    DirectoryNames names({"\u20AC.txt"}, nullptr);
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
  DirectoryNames names(real_names, [&](const std::string&) -> BirthTime {
    ++asked;
    return std::nullopt;
  });
  std::vector<std::string> matched;
  for (std::size_t index : names.Matching("*.SIT")) matched.push_back(names.DosName(index));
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
      [&](const std::string&) -> BirthTime {
        ++asked;
        return std::nullopt;
      });
  // Other first characters, other extensions: no alias is needed, so no birth time.
  EXPECT_EQ(names.Matching("FIXED.SIT").size(), 1u);
  EXPECT_EQ(names.Matching("L*.DAT").size(), 0u);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(names.Matching("L*.SIT").size(), 2u);
  EXPECT_EQ(asked, 2);
}

TEST(MatchesPattern, EightDotThreeFields) {
  struct Case {
    std::string pattern;
    std::string dos_name;
    bool matches;
  };
  const Case kCases[] = {
      {"*.SIT", "FONTS.SIT", true},
      {"*.SIT", "A.SIT", true},
      {"*.SIT", "fonts.sit", true},
      {"*.sit", "FONTS.SIT", true},
      {"*.SIT", "FONTS.SI", false},
      {"*.SIT", "FONTS.SITX", false},  // not an 8.3 name
      {"*.SIT", "FONTS", false},
      {"*.SIT", ".", false},
      {"*.SIT", "..", false},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.*", "FONTS", true},
      {"*.*", "ABCDEFGH.IJK", true},
      {"*", "FONTS", true},
      {"*", "FONTS.SIT", false},
      {"FIXED.SIT", "FIXED.SIT", true},
      {"FIXED.SIT", "Fixed.Sit", true},
      {"FIXED.SIT", "FIXED.SI", false},
      {"FIXED.SIT", "FIXEDX.SIT", false},
      {"FIXED.SIT", "FIXE.SIT", false},
      {"FIXED", "FIXED", true},
      {"FIXED", "FIXED.SIT", false},
      // "?" takes any character, the padding blank included.
      {"A?", "A", true},
      {"A?", "AB", true},
      {"A?", "ABC", false},
      {"A?", "A.B", false},
      {"A?.*", "A.SIT", true},
      {"A.S??", "A.S", true},
      {"A.S??", "A.SIT", true},
      {"????????.???", "ABCDEFGH.IJK", true},
      {"????????.???", "A", true},
      {"???", "ABCD", false},
      // A "*" ends its field: what follows it there is not looked at.
      {"A*B.SIT", "AXYZ.SIT", true},
      {"A*B.SIT", "A.SIT", true},
      {"A*B.SIT", "B.SIT", false},
      {"F*.S?T", "FONTS.SAT", true},
      {"F*.S*", "FONTS.SIT", true},
      {"F*.S*", "FONTS", false},
      {"ABCDEFGH.*", "ABCDEFGH.IJ", true},
      // Code page 437 letters fold in pairs; other bytes above 127 have no case.
      {"\x82.SIT", "\x82.SIT", true},
      {"\x82.SIT", "\x90.SIT", true},
      {"\x81"
       "BER.SIT",
       "\x9A"
       "BER.SIT",
       true},
      {"\x83.SIT", "\x8E.SIT", false},
      {"", "FONTS", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pattern + " ~ " + c.dos_name);
    EXPECT_EQ(MatchesPattern(c.pattern, c.dos_name), c.matches);
  }
}

TEST(SameDosName, FoldsTheCasePairsOfCodePage437) {
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  const Case kCases[] = {
      {"FIXED.SIT", "fixed.sit", true},
      {"Fixed.Sit", "FIXED.SIT", true},
      {"A", "B", false},
      {"A", "AB", false},
      {"", "", true},
      {"\x82", "\x82", true},
      {"\x82", "\x90", true},   // é É
      {"\x81", "\x9A", true},   // ü Ü
      {"\xE5", "\xE4", true},   // σ Σ
      {"\x83", "\xB6", false},  // â has no upper case in code page 437
      {"\xE1", "\xE1", true},
      {"@", "`", false},
      {"[", "{", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.a + " = " + c.b);
    EXPECT_EQ(SameDosName(c.a, c.b), c.same);
  }
}

}  // namespace
}  // namespace kelmar
