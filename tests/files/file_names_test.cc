#include "files/file_names.h"

#include <gtest/gtest.h>

#include <algorithm>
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
      {"\\" + dirs + "\\ABCDEFGH\\", "FONTS", 129},  // an empty last part
      // What is removed never counts: only the resolved name is measured.
      {Repeated(".\\", 100) + "X", "FONTS", 10},
      {"\\" + dirs + "\\ABCDEFGH\\..\\ABCDE.FGH", "FONTS", 129},
      // A relative name is measured without the current directory it keeps: however deep
      // that is, the limit holds for what the name adds.
      {"x.fgh", dirs + "\\ABC", 129},
      {"x.fgh", dirs + "\\ABCD", 130},
      {"ABCDEFGHI", dirs, 130},
      {"", dirs + "\\ABCDEFGHI", 130},
      {"ABCDE.FGHIJKLMNOP", dirs, 129},  // the dropped characters do not count
      {dirs + "\\ABCDE.FGH", "FONTS", 135},
      {dirs + "\\ABCDEF.GHI", "FONTS", 0},
      {dirs + "\\ABCDE.FGH", dirs + "\\" + dirs, 129 + 117 + 117},
      // The parts of the current directory that ".." leaves are the name's own no more.
      {"..\\" + dirs + "\\ABCDE.FGH", "FONTS\\ABC", 135},
      {"..\\" + dirs + "\\ABCDEF.GHI", "FONTS\\ABC", 0},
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

TEST(AliasStemOf, TheFirstSixCharactersAndThreeOfTheExtension) {
  struct Case {
    std::string real_name;
    std::string base;
    std::string extension;
  };
  const Case kCases[] = {
      {"TimesNewRomanBold.sit", "TIMESN", "SIT"},
      {"a b.c.d.tar.gz", "ABCDTA", "GZ"},  // blanks and dots dropped; the last dot counts
      {".cache", "CACHE", ""},             // a hidden name loses its leading dots
      {"a+b;c.s,tx", "A_B_C", "S_T"},      // refused characters are "_"
      {"\u20ACuro.sit", "_URO", "SIT"},    // so is a character code page 437 lacks
      {"x.\xE9t\xE9", "X", "_T_"},         // and a byte that is not UTF-8
      {"\u00FCber.sit",
       "\x81"
       "BER",
       "SIT"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.real_name);
    const AliasStem stem = AliasStemOf(c.real_name);
    EXPECT_EQ(stem.base, c.base);
    EXPECT_EQ(stem.extension, c.extension);
  }
}

// The extension from the bytes after the last dot is the one the whole name gives, for an
// alias and for an 8.3 name alike.
TEST(DosExtensionOf, IsTheExtensionOfTheWholeName) {
  struct Case {
    std::string real_name;
    std::string extension;
  };
  const Case kCases[] = {
      {"TimesNewRomanBold.sit", "SIT"},
      {"fonts.SIT", "SIT"},
      {"a b.c.d.tar.gz", "GZ"},
      {".cache", ""},  // leading dots are no extension's
      {"...", ""},
      {"..sit", ""},
      {".hidden.sit", "SIT"},
      {"trailing dot.", ""},
      {"no extension", ""},
      {"Courier.sitx", "SIT"},
      {"t i m e s.s i t", "SIT"},  // blanks dropped
      {"a.s,t", "S_T"},            // refused characters are "_"
      {"a.s\\t", "S_T"},
      {"a.s*t", "S_T"},
      {"a.\x7Fx", "_X"},
      {"a.s\x01t", "S_T"},
      {"x.\xE9t\xE9", "_T_"},  // a byte that is not UTF-8
      {"caf\xC3\xA9.s\xC3\xAFt",
       "S\x8B"
       "T"},
      {"x.\u20ACab", "_AB"},
      {"\u00FCber.\u00FC", "\x81"},
      {"a.\u00DC", "\x9A"},
      {"a.b.\xC3", "_"},  // cut short
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.real_name);
    EXPECT_EQ(DosExtensionOf(c.real_name), c.extension);
    EXPECT_EQ(DosExtensionOf(c.real_name), AliasStemOf(c.real_name).extension);
    const std::string short_name = ShortNameOf(c.real_name);
    if (!short_name.empty()) {
      const std::size_t dot = short_name.find('.');
      EXPECT_EQ(DosExtensionOf(c.real_name),
                dot == std::string::npos ? "" : short_name.substr(dot + 1));
    }
  }
}

TEST(MakeAlias, LongerNumbersShortenTheBase) {
  EXPECT_EQ(MakeAlias("TIMESN", "SIT", 1), "TIMESN~1.SIT");
  EXPECT_EQ(MakeAlias("TIMESN", "", 10), "TIMES~10");
  EXPECT_EQ(MakeAlias("AB", "X", 1234567), "~1234567.X");
}

TEST(SearchPattern, MayMatchByTheFirstCharacterAndTheExtension) {
  const std::optional<SearchPattern> sit = SearchPattern::Of("L*.SIT");
  ASSERT_TRUE(sit.has_value());
  EXPECT_TRUE(sit->MayMatch('l', "sit"));
  EXPECT_FALSE(sit->MayMatch('M', "SIT"));
  EXPECT_FALSE(sit->MayMatch('L', "TXT"));
  EXPECT_FALSE(sit->MayMatch('L', "SITX"));
  EXPECT_TRUE(SearchPattern::Of("*.*")->MayMatch('~', ""));
  EXPECT_FALSE(SearchPattern::Of("ABCDEFGHI.SIT").has_value());
  // Whatever the name field.
  EXPECT_TRUE(sit->ExtensionMayMatch("sit"));
  EXPECT_FALSE(sit->ExtensionMayMatch("SITX"));
  EXPECT_FALSE(sit->ExtensionMayMatch(""));
  EXPECT_TRUE(SearchPattern::Of("A.S?T")->ExtensionMayMatch("S_T"));
  EXPECT_FALSE(SearchPattern::Of("A.S?T")->ExtensionMayMatch("SI"));
  EXPECT_TRUE(SearchPattern::Of("README")->ExtensionMayMatch(""));
  EXPECT_FALSE(SearchPattern::Of("README")->ExtensionMayMatch("TXT"));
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
