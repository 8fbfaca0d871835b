#include "files/file_names.h"

#include <gtest/gtest.h>

#include <algorithm>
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
      {"\x82.SIT", false},
      {"CAF\xC3\xA9", false},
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

// The DOS names NameEntries gives, in its order, with the real names beside them.
std::vector<std::pair<std::string, std::string>> Named(std::vector<std::string> real_names) {
  std::vector<std::pair<std::string, std::string>> named;
  for (NamedEntry& entry : NameEntries(std::move(real_names))) {
    named.emplace_back(entry.real_name, entry.dos_name);
  }
  return named;
}

TEST(NameEntries, GivesShortNamesAndAliases) {
  using Named_ = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* what;
    std::vector<std::string> real_names;
    Named_ expected;  // in byte order of the real names
  };
  const Case kCases[] = {
      {"valid 8.3 names are upper-cased",
       {"fixed.sit", "README", "b.TXT"},
       {{"README", "README"}, {"b.TXT", "B.TXT"}, {"fixed.sit", "FIXED.SIT"}}},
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
      {"non-ASCII bytes",
       {"caf\xC3\xA9.sit", "x.\xE9t\xE9"},
       {{"caf\xC3\xA9.sit", "CAF__~1.SIT"}, {"x.\xE9t\xE9", "X~1._T_"}}},
      {"hidden names lose their dots",
       {".cache", ".config.json", ".sit", "..x"},
       {{"..x", "X~1"},
        {".cache", "CACHE~1"},
        {".config.json", "CONFIG~1.JSO"},
        {".sit", "SIT~1"}}},
      {"names without base", {"...", "   .sit"}, {{"   .sit", "~1.SIT"}, {"...", "~1"}}},
      {"case collisions: the first in byte order keeps the name",
       {"fonts.sit", "Fonts.sit", "FONTS.SIT"},
       {{"FONTS.SIT", "FONTS.SIT"}, {"Fonts.sit", "FONTS~1.SIT"}, {"fonts.sit", "FONTS~2.SIT"}}},
      {"an alias skips names already taken",
       {"TIMESN~1.SIT", "TimesNewRoman.sit", "a~1"},
       {{"TIMESN~1.SIT", "TIMESN~1.SIT"}, {"TimesNewRoman.sit", "TIMESN~2.SIT"}, {"a~1", "A~1"}}},
      {"an alias never takes the name of a later entry",
       {"TimesNewRoman.sit", "timesn~1.sit"},
       {{"TimesNewRoman.sit", "TIMESN~2.SIT"}, {"timesn~1.sit", "TIMESN~1.SIT"}}},
      {"numbers count per stem",
       {"long name one.sit", "long name two.txt", "long name 3.sit"},
       {{"long name 3.sit", "LONGNA~1.SIT"},
        {"long name one.sit", "LONGNA~2.SIT"},
        {"long name two.txt", "LONGNA~1.TXT"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Named(c.real_names), c.expected);
  }
}

TEST(NameEntries, LongerNumbersShortenTheBase) {
  std::vector<std::string> real_names;
  for (int i = 1; i <= 12; ++i) {
    real_names.push_back("TimesNewRoman" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                         ".sit");
  }
  const std::vector<NamedEntry> entries = NameEntries(real_names);
  ASSERT_EQ(entries.size(), 12u);
  for (int i = 1; i <= 12; ++i) {
    SCOPED_TRACE(i);
    const NamedEntry& entry = entries[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(entry.real_name, real_names[static_cast<std::size_t>(i - 1)]);
    EXPECT_EQ(entry.dos_name, (i < 10 ? "TIMESN~" : "TIMES~") + std::to_string(i) + ".SIT");
  }

  // Past ~99 the base keeps 4 characters; a two-letter base keeps both.
  real_names.clear();
  for (int i = 0; i < 100; ++i) real_names.push_back("TimesNewRoman" + std::to_string(1000 + i));
  EXPECT_EQ(NameEntries(real_names).back().dos_name, "TIME~100");
  real_names.clear();
  for (int i = 0; i < 100; ++i) real_names.push_back("ab cd" + std::to_string(1000 + i));
  EXPECT_EQ(NameEntries(real_names).back().dos_name, "ABCD~100");
}

TEST(NameEntries, StableAndUniqueWhateverTheOrderGiven) {
  std::vector<std::string> real_names = {
      "fixed.sit",
      "FIXED.SIT",
      "Fixed.Sit",
      "fixed~1.sit",
      "FIXED~2.SIT",
      "fixed.sitx",
      "fixedsit",
      ".fixed.sit",
      "fixed sit.sit",
      "fixed.s i t",
      "f\xC3\xAFxed",
      "FONTS.SIT",
      "fonts~1.sit",
      "fonts.sit",
      "...",
      "..sit",
      "x",
      "X",
      "x~1",
      "X.",
      "TimesNewRoman.sit",
      "TIMESN~1.SIT",
      "timesn~2.sit",
      "times new roman.sit",
  };
  std::vector<std::string> reversed(real_names.rbegin(), real_names.rend());
  const std::vector<NamedEntry> entries = NameEntries(real_names);
  const std::vector<NamedEntry> again = NameEntries(reversed);
  ASSERT_EQ(entries.size(), real_names.size());
  ASSERT_EQ(again.size(), real_names.size());

  std::vector<std::string> sorted = real_names;
  std::sort(sorted.begin(), sorted.end());
  std::set<std::string> dos_names;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].real_name);
    EXPECT_EQ(entries[i].real_name, sorted[i]);
    EXPECT_EQ(again[i].real_name, entries[i].real_name);
    EXPECT_EQ(again[i].dos_name, entries[i].dos_name);
    EXPECT_TRUE(IsShortName(entries[i].dos_name));
    EXPECT_EQ(Resolve(entries[i].dos_name).last_part(), entries[i].dos_name);
    EXPECT_TRUE(dos_names.insert(entries[i].dos_name).second) << "shared";
    // A valid 8.3 name is kept unless an entry before it holds the same name.
    if (IsShortName(entries[i].real_name)) {
      const bool held_before = std::any_of(
          entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(i),
          [&](const NamedEntry& e) { return SameDosName(e.real_name, entries[i].real_name); });
      EXPECT_EQ(SameDosName(entries[i].dos_name, entries[i].real_name), !held_before);
    }
  }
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
      // Bytes above 127 have no case.
      {"\x82.SIT", "\x82.SIT", true},
      {"\x82.SIT", "\x90.SIT", false},
      {"", "FONTS", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pattern + " ~ " + c.dos_name);
    EXPECT_EQ(MatchesPattern(c.pattern, c.dos_name), c.matches);
  }
}

TEST(SameDosName, IgnoresAsciiCaseOnly) {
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
      {"\x82", "\x90", false},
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
