// The DOS names of crowded folders, as listed, as found and as the working directory: however
// names come to be worked out, every entry keeps the name it has.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/console_output.h"
#include "files/directory_listing.h"
#include "files/dos_drive.h"
#include "files/name_characters.h"
#include "support/fake_file_system.h"

namespace kelmar {
namespace {

// All the folders lie side by side in this one directory, so z1 and Z1 compete for the DOS name Z1
// just as files do. Its own name fits 8.3 and becomes CROWD, the first part of each `current`
// below.
constexpr std::string_view kParent = "/crowd";

// One folder and what is expected of it. Two tables use the type: in Folders() `entries` is the
// input from which SetUp builds the folder, while in FoldersWithoutBirthTimes() it stays empty,
// because the same files are already there and only the expected results differ. The fields are
// filled by position, so a new field or a changed order means going through both tables.
struct Folder {
  // The real name below kParent with its case kept: z1 and Z1 are two folders.
  std::string name;
  // Made in this order, each born one tick after the one before.
  std::vector<std::string> entries;
  // Real name -> DOS name, for every entry that is listed or found.
  std::vector<std::pair<std::string, std::string>> dos_names;
  // The listing of "*.*", after the directory line, without trailing blanks.
  std::vector<std::string> listing;
  // The folder as the working directory, in DOS form.
  std::string current;
};

// Only blanks at the end go; those at the start and between names belong to the column layout that
// the listings compare.
std::string TrimEnd(std::string text) {
  // For a row of nothing but blanks find_last_not_of gives npos, and npos + 1 wraps round to 0, so
  // the whole text is erased. The last row expected of Z1 is such a row.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Names come out as if given to the oldest entry first. One that fits 8.3 and whose name is still
// free keeps it, with ASCII letters in capitals. Others get up to six characters of what is left
// without blanks and inner dots, then ~ and the lowest number free for that stem and extension.
// TIMESN~9.SIT is followed by TIMES~10.SIT, the stem losing a character so that the name stays
// within eight. The .ttf file has another extension and starts at TIMESN~1.TTF.
const std::vector<Folder>& Folders() {
  // In TWINS an alias already given beats a later name that spells the same. ABCDEF~1.SIT keeps
  // its name, and abcdefgh1.sit and abcdefgh2.sit take ~2 and ~3. So abcdef~2.sit finds its own
  // name gone and becomes ABCDEF~4.SIT, abcdefgh3.sit gets ~5, and the real ABCDEF~4.SIT ends as
  // ABCDEF~6.SIT. Moving or inserting an entry can therefore shift the names of those after it.
  static const std::vector<Folder> folders = {
      // Long names, a case twin of one, extensions longer than three characters, and more
      // aliases of one stem than one digit numbers.
      {"LONG",
       {"Times New Roman Bold.sit",
        "Times New Roman Italic.sit",
        "TimesNewRomanBold.sit",
        "Times.sit",
        "times new roman.ttf",
        "Helvetica Neue.sit",
        "helvetica neue.SIT",
        "Courier.sitx",
        "Courier.sit",
        "archive.tar.gz",
        "report.final.sit",
        "Report.sit.bak",
        "Times New Roman 01.sit",
        "Times New Roman 02.sit",
        "Times New Roman 03.sit",
        "Times New Roman 04.sit",
        "Times New Roman 05.sit",
        "Times New Roman 06.sit",
        "Times New Roman 07.sit",
        "Times New Roman 08.sit",
        "Times New Roman 09.sit",
        "Times New Roman 10.sit",
        "Times New Roman 11.sit",
        "t i m e s.s i t",
        "no extension",
        "trailing dot.",
        "Fonts.Archive"},
       {
           {"Times New Roman Bold.sit", "TIMESN~1.SIT"},
           {"Times New Roman Italic.sit", "TIMESN~2.SIT"},
           {"TimesNewRomanBold.sit", "TIMESN~3.SIT"},
           {"Times.sit", "TIMES.SIT"},
           {"times new roman.ttf", "TIMESN~1.TTF"},
           {"Helvetica Neue.sit", "HELVET~1.SIT"},
           {"helvetica neue.SIT", "HELVET~2.SIT"},
           {"Courier.sitx", "COURIE~1.SIT"},
           {"Courier.sit", "COURIER.SIT"},
           {"archive.tar.gz", "ARCHIV~1.GZ"},
           {"report.final.sit", "REPORT~1.SIT"},
           {"Report.sit.bak", "REPORT~1.BAK"},
           {"Times New Roman 01.sit", "TIMESN~4.SIT"},
           {"Times New Roman 02.sit", "TIMESN~5.SIT"},
           {"Times New Roman 03.sit", "TIMESN~6.SIT"},
           {"Times New Roman 04.sit", "TIMESN~7.SIT"},
           {"Times New Roman 05.sit", "TIMESN~8.SIT"},
           {"Times New Roman 06.sit", "TIMESN~9.SIT"},
           {"Times New Roman 07.sit", "TIMES~10.SIT"},
           {"Times New Roman 08.sit", "TIMES~11.SIT"},
           {"Times New Roman 09.sit", "TIMES~12.SIT"},
           {"Times New Roman 10.sit", "TIMES~13.SIT"},
           {"Times New Roman 11.sit", "TIMES~14.SIT"},
           {"t i m e s.s i t", "TIMES~1.SIT"},
           {"no extension", "NOEXTE~1"},
           {"trailing dot.", "TRAILI~1"},
           {"Fonts.Archive", "FONTS~1.ARC"},
       },
       {"        .   <DIR>         ..  <DIR> COURIER .SIT      COURIE~1.SIT",
        "FONTS~1 .ARC      HELVET~1.SIT      REPORT~1.BAK      TIMESN~4.SIT",
        "TIMESN~5.SIT      TIMESN~6.SIT      TIMESN~7.SIT      TIMESN~8.SIT",
        "TIMESN~9.SIT      TIMES~10.SIT      TIMES~11.SIT      TIMES~12.SIT",
        "TIMES~13.SIT      TIMES~14.SIT      TIMESN~1.SIT      TIMESN~2.SIT",
        "TIMES   .SIT      TIMESN~3.SIT      ARCHIV~1.GZ       HELVET~2.SIT",
        "NOEXTE~1          REPORT~1.SIT      TIMES~1 .SIT      TIMESN~1.TTF", "TRAILI~1"},
       "CROWD\\LONG"},
      // Case twins of 8.3 names, the older keeping the name; and 8.3 names that look like
      // aliases, made before and after the aliases they would be.
      {"TWINS",
       {"fonts.sit",
        "FONTS.SIT",
        "Fonts.Sit",
        "a.sit",
        "A.SIT",
        "readme",
        "README",
        "ReadMe.txt",
        "ABCDEF~1.SIT",
        "abcdefgh1.sit",
        "abcdefgh2.sit",
        "abcdef~2.sit",
        "abcdefgh3.sit",
        "ABCDEF~4.SIT",
        "x",
        "X",
        "x.s",
        "X.S",
        "x~1",
        "X~2"},
       {
           {"fonts.sit", "FONTS.SIT"},
           {"FONTS.SIT", "FONTS~1.SIT"},
           {"Fonts.Sit", "FONTS~2.SIT"},
           {"a.sit", "A.SIT"},
           {"A.SIT", "A~1.SIT"},
           {"readme", "README"},
           {"README", "README~1"},
           {"ReadMe.txt", "README.TXT"},
           {"ABCDEF~1.SIT", "ABCDEF~1.SIT"},
           {"abcdefgh1.sit", "ABCDEF~2.SIT"},
           {"abcdefgh2.sit", "ABCDEF~3.SIT"},
           {"abcdef~2.sit", "ABCDEF~4.SIT"},
           {"abcdefgh3.sit", "ABCDEF~5.SIT"},
           {"ABCDEF~4.SIT", "ABCDEF~6.SIT"},
           {"x", "X"},
           {"X", "X~1"},
           {"x.s", "X.S"},
           {"X.S", "X~1.S"},
           {"x~1", "X~1~1"},
           {"X~2", "X~2"},
       },
       {"        .   <DIR>         ..  <DIR> A~1     .SIT      ABCDEF~1.SIT",
        "ABCDEF~6.SIT      FONTS~1 .SIT      FONTS~2 .SIT      README~1",
        "README  .TXT      X~1               X~1     .S        X~2",
        "A       .SIT      ABCDEF~2.SIT      ABCDEF~3.SIT      ABCDEF~5.SIT",
        "ABCDEF~4.SIT      FONTS   .SIT      README            X", "X       .S        X~1~1"},
       "CROWD\\TWINS"},
      // Names that differ only after the sixth character, each alias by birth.
      {"SIXTH",
       {"abcdefgh9.sit", "abcdefgh1.sit", "ABCDEFXY.SIT", "abcdefxy.sit", "abcdef.sit",
        "abcdefzz.sitx", "abcdefzz.sity", "abcdefghij", "ABCDEFGHIJ", "abcdefghij.k", "ABCDEFGH",
        "abcdefgh", "abcdefgh.sit", "abcdefghi.sit", "AbcdefghI.sit"},
       {
           {"abcdefgh9.sit", "ABCDEF~1.SIT"},
           {"abcdefgh1.sit", "ABCDEF~2.SIT"},
           {"ABCDEFXY.SIT", "ABCDEFXY.SIT"},
           {"abcdefxy.sit", "ABCDEF~3.SIT"},
           {"abcdef.sit", "ABCDEF.SIT"},
           {"abcdefzz.sitx", "ABCDEF~4.SIT"},
           {"abcdefzz.sity", "ABCDEF~5.SIT"},
           {"abcdefghij", "ABCDEF~1"},
           {"ABCDEFGHIJ", "ABCDEF~2"},
           {"abcdefghij.k", "ABCDEF~1.K"},
           {"ABCDEFGH", "ABCDEFGH"},
           {"abcdefgh", "ABCDEF~3"},
           {"abcdefgh.sit", "ABCDEFGH.SIT"},
           {"abcdefghi.sit", "ABCDEF~6.SIT"},
           {"AbcdefghI.sit", "ABCDEF~7.SIT"},
       },
       {"        .   <DIR>         ..  <DIR> ABCDEFGH          ABCDEF~2",
        "ABCDEFXY.SIT      ABCDEF~7.SIT      ABCDEF  .SIT      ABCDEF~3",
        "ABCDEFGH.SIT      ABCDEF~2.SIT      ABCDEF~1.SIT      ABCDEF~6.SIT",
        "ABCDEF~1          ABCDEF~1.K        ABCDEF~3.SIT      ABCDEF~4.SIT", "ABCDEF~5.SIT"},
       "CROWD\\SIXTH"},
      // Bytes above ASCII: code page 437 letters and their case pairs, characters it lacks,
      // a lone byte 0x80, and names that are no UTF-8.
      {"BYTES",
       {"caf\x80.sit",
        "\xc3\xbc"
        "ber.sit",
        "\xc3\x9c"
        "ber.sit",
        "na\xc3\xafve caf\xc3\xa9.sit", "\xe6\x97\xa5\xe6\x9c\xac.sit", ".hidden.sit", "x.sit.bak",
        " lead.sit", "a+b.sit", "a[1].sit", "\x80", "\x80\x80.\x80", "\xc3\xa9t\xc3\xa9.sit",
        "\xc3\x89T\xc3\x89.SIT", "\xcf\x80.sit", "\xce\xa3.sit", "\xcf\x83.sit",
        "caf\xc3\xa9.s\xc3\xaft"},
       {
           {"caf\x80"
            ".sit",
            "CAF_~1.SIT"},
           {"\xc3"
            "\xbc"
            "ber.sit",
            "\x81"
            "BER.SIT"},
           {"\xc3"
            "\x9c"
            "ber.sit",
            "\x9a"
            "BER~1.SIT"},
           {"na\xc3"
            "\xaf"
            "ve caf\xc3"
            "\xa9"
            ".sit",
            "NA\x8b"
            "VEC~1.SIT"},
           {"\xe6"
            "\x97"
            "\xa5"
            "\xe6"
            "\x9c"
            "\xac"
            ".sit",
            "__~1.SIT"},
           {".hidden.sit", "HIDDEN~1.SIT"},
           {"x.sit.bak", "XSIT~1.BAK"},
           {" lead.sit", "LEAD~1.SIT"},
           {"a+b.sit", "A_B~1.SIT"},
           {"a[1].sit", "A_1_~1.SIT"},
           {"\x80", "_~1"},
           {"\x80"
            "\x80"
            ".\x80",
            "__~1._"},
           {"\xc3"
            "\xa9"
            "t\xc3"
            "\xa9"
            ".sit",
            "\x82"
            "T\x82"
            ".SIT"},
           {"\xc3"
            "\x89"
            "T\xc3"
            "\x89"
            ".SIT",
            "\x90"
            "T\x90"
            "~1.SIT"},
           {"\xcf"
            "\x80"
            ".sit",
            "\xe3"
            ".SIT"},
           {"\xce"
            "\xa3"
            ".sit",
            "\xe4"
            ".SIT"},
           {"\xcf"
            "\x83"
            ".sit",
            "\xe5"
            "~1.SIT"},
           {"caf\xc3"
            "\xa9"
            ".s\xc3"
            "\xaf"
            "t",
            "CAF\x82"
            ".S\x8b"
            "T"},
       },
       {"        .   <DIR>         ..  <DIR> LEAD~1  .SIT      A_B~1   .SIT",
        "A_1_~1  .SIT      CAF_~1  .SIT      CAF\x82"
        "    .S\x8b"
        "T      NA\x8b"
        "VEC~1.SIT",
        "XSIT~1  .BAK      _~1               __~1    ._        \x90"
        "T\x90"
        "~1   .SIT",
        "\x9a"
        "BER~1  .SIT      \x82"
        "T\x82"
        "     .SIT      \x81"
        "BER    .SIT      \xe4"
        "       .SIT",
        "\xe3"
        "       .SIT      \xe5"
        "~1     .SIT      __~1    .SIT"},
       "CROWD\\BYTES"},
      // A folder and an older twin of it.
      {"z1",
       {"one.sit"},
       {{"one.sit", "ONE.SIT"}},
       {"        .   <DIR>         ..  <DIR> ONE     .SIT"},
       "CROWD\\Z1"},
      {"Z1",
       {"two.sit", "Second Long Name.sit"},
       {
           {"two.sit", "TWO.SIT"},
           {"Second Long Name.sit", "SECOND~1.SIT"},
       },
       {"        .   <DIR>         ..  <DIR> SECOND~1.SIT      TWO     .SIT", ""},
       "CROWD\\Z1~1"},
  };
  // In BYTES a stem is counted in code page 437 characters, not in UTF-8 bytes: the two bytes c3
  // af become the single 8b in the alias ending in VEC~1.SIT. A character the code page lacks, a
  // stray byte or a sign such as + becomes one underscore, and a name changed that way takes a
  // number even when it is short: a+b.sit is A_B~1.SIT. Letters above ASCII keep their case, yet
  // 81 and 9a count as the same letter, hence the ~1 on the younger of the two names ending in
  // "ber.sit".
  return folders;
}

// The same folders on a file system that keeps no birth times: byte order alone decides.
const std::vector<Folder>& FoldersWithoutBirthTimes() {
  // In byte order blanks and digits come before capitals, and capitals before small letters. So in
  // LONG the files numbered 01 to 09 take TIMESN~1 to TIMESN~9, 10 and 11 take TIMES~10 and
  // TIMES~11, and Bold, Italic and TimesNewRomanBold, first by age, follow as 12 to 14. In TWINS
  // the real ABCDEF~1.SIT and ABCDEF~4.SIT now both come early enough to keep their names:
  // abcdefgh3.sit skips 4 and gets ~5, and abcdef~2.sit, last because ~ sorts after g, gets ~6.
  static const std::vector<Folder> folders = {
      {"LONG",
       {},
       {{"Times New Roman Bold.sit", "TIMES~12.SIT"},
        {"Times New Roman Italic.sit", "TIMES~13.SIT"},
        {"TimesNewRomanBold.sit", "TIMES~14.SIT"},
        {"Times.sit", "TIMES.SIT"},
        {"times new roman.ttf", "TIMESN~1.TTF"},
        {"Helvetica Neue.sit", "HELVET~1.SIT"},
        {"helvetica neue.SIT", "HELVET~2.SIT"},
        {"Courier.sitx", "COURIE~1.SIT"},
        {"Courier.sit", "COURIER.SIT"},
        {"archive.tar.gz", "ARCHIV~1.GZ"},
        {"report.final.sit", "REPORT~1.SIT"},
        {"Report.sit.bak", "REPORT~1.BAK"},
        {"Times New Roman 01.sit", "TIMESN~1.SIT"},
        {"Times New Roman 02.sit", "TIMESN~2.SIT"},
        {"Times New Roman 03.sit", "TIMESN~3.SIT"},
        {"Times New Roman 04.sit", "TIMESN~4.SIT"},
        {"Times New Roman 05.sit", "TIMESN~5.SIT"},
        {"Times New Roman 06.sit", "TIMESN~6.SIT"},
        {"Times New Roman 07.sit", "TIMESN~7.SIT"},
        {"Times New Roman 08.sit", "TIMESN~8.SIT"},
        {"Times New Roman 09.sit", "TIMESN~9.SIT"},
        {"Times New Roman 10.sit", "TIMES~10.SIT"},
        {"Times New Roman 11.sit", "TIMES~11.SIT"},
        {"t i m e s.s i t", "TIMES~1.SIT"},
        {"no extension", "NOEXTE~1"},
        {"trailing dot.", "TRAILI~1"},
        {"Fonts.Archive", "FONTS~1.ARC"}},
       {"        .   <DIR>         ..  <DIR> COURIER .SIT      COURIE~1.SIT",
        "FONTS~1 .ARC      HELVET~1.SIT      REPORT~1.BAK      TIMESN~1.SIT",
        "TIMESN~2.SIT      TIMESN~3.SIT      TIMESN~4.SIT      TIMESN~5.SIT",
        "TIMESN~6.SIT      TIMESN~7.SIT      TIMESN~8.SIT      TIMESN~9.SIT",
        "TIMES~10.SIT      TIMES~11.SIT      TIMES~12.SIT      TIMES~13.SIT",
        "TIMES   .SIT      TIMES~14.SIT      ARCHIV~1.GZ       HELVET~2.SIT",
        "NOEXTE~1          REPORT~1.SIT      TIMES~1 .SIT      TIMESN~1.TTF", "TRAILI~1"},
       "CROWD\\LONG"},
      {"TWINS",
       {},
       {{"fonts.sit", "FONTS~2.SIT"},
        {"FONTS.SIT", "FONTS.SIT"},
        {"Fonts.Sit", "FONTS~1.SIT"},
        {"a.sit", "A~1.SIT"},
        {"A.SIT", "A.SIT"},
        {"readme", "README~1"},
        {"README", "README"},
        {"ReadMe.txt", "README.TXT"},
        {"ABCDEF~1.SIT", "ABCDEF~1.SIT"},
        {"abcdefgh1.sit", "ABCDEF~2.SIT"},
        {"abcdefgh2.sit", "ABCDEF~3.SIT"},
        {"abcdef~2.sit", "ABCDEF~6.SIT"},
        {"abcdefgh3.sit", "ABCDEF~5.SIT"},
        {"ABCDEF~4.SIT", "ABCDEF~4.SIT"},
        {"x", "X~1"},
        {"X", "X"},
        {"x.s", "X~1.S"},
        {"X.S", "X.S"},
        {"x~1", "X~1~1"},
        {"X~2", "X~2"}},
       {"        .   <DIR>         ..  <DIR> A       .SIT      ABCDEF~1.SIT",
        "ABCDEF~4.SIT      FONTS   .SIT      FONTS~1 .SIT      README",
        "README  .TXT      X                 X       .S        X~2",
        "A~1     .SIT      ABCDEF~2.SIT      ABCDEF~3.SIT      ABCDEF~5.SIT",
        "ABCDEF~6.SIT      FONTS~2 .SIT      README~1          X~1", "X~1     .S        X~1~1"},
       "CROWD\\TWINS"},
      {"SIXTH",
       {},
       {{"abcdefgh9.sit", "ABCDEF~3.SIT"},
        {"abcdefgh1.sit", "ABCDEF~2.SIT"},
        {"ABCDEFXY.SIT", "ABCDEFXY.SIT"},
        {"abcdefxy.sit", "ABCDEF~5.SIT"},
        {"abcdef.sit", "ABCDEF.SIT"},
        {"abcdefzz.sitx", "ABCDEF~6.SIT"},
        {"abcdefzz.sity", "ABCDEF~7.SIT"},
        {"abcdefghij", "ABCDEF~3"},
        {"ABCDEFGHIJ", "ABCDEF~1"},
        {"abcdefghij.k", "ABCDEF~1.K"},
        {"ABCDEFGH", "ABCDEFGH"},
        {"abcdefgh", "ABCDEF~2"},
        {"abcdefgh.sit", "ABCDEFGH.SIT"},
        {"abcdefghi.sit", "ABCDEF~4.SIT"},
        {"AbcdefghI.sit", "ABCDEF~1.SIT"}},
       {"        .   <DIR>         ..  <DIR> ABCDEFGH          ABCDEF~1",
        "ABCDEFXY.SIT      ABCDEF~1.SIT      ABCDEF  .SIT      ABCDEF~2",
        "ABCDEFGH.SIT      ABCDEF~2.SIT      ABCDEF~3.SIT      ABCDEF~4.SIT",
        "ABCDEF~3          ABCDEF~1.K        ABCDEF~5.SIT      ABCDEF~6.SIT", "ABCDEF~7.SIT"},
       "CROWD\\SIXTH"},
      {"BYTES",
       {},
       {{"caf\x80"
         ".sit",
         "CAF_~1.SIT"},
        {"\xc3"
         "\xbc"
         "ber.sit",
         "\x81"
         "BER~1.SIT"},
        {"\xc3"
         "\x9c"
         "ber.sit",
         "\x9a"
         "BER.SIT"},
        {"na\xc3"
         "\xaf"
         "ve caf\xc3"
         "\xa9"
         ".sit",
         "NA\x8b"
         "VEC~1.SIT"},
        {"\xe6"
         "\x97"
         "\xa5"
         "\xe6"
         "\x9c"
         "\xac"
         ".sit",
         "__~1.SIT"},
        {".hidden.sit", "HIDDEN~1.SIT"},
        {"x.sit.bak", "XSIT~1.BAK"},
        {" lead.sit", "LEAD~1.SIT"},
        {"a+b.sit", "A_B~1.SIT"},
        {"a[1].sit", "A_1_~1.SIT"},
        {"\x80", "_~1"},
        {"\x80"
         "\x80"
         ".\x80",
         "__~1._"},
        {"\xc3"
         "\xa9"
         "t\xc3"
         "\xa9"
         ".sit",
         "\x82"
         "T\x82"
         "~1.SIT"},
        {"\xc3"
         "\x89"
         "T\xc3"
         "\x89"
         ".SIT",
         "\x90"
         "T\x90"
         ".SIT"},
        {"\xcf"
         "\x80"
         ".sit",
         "\xe3"
         ".SIT"},
        {"\xce"
         "\xa3"
         ".sit",
         "\xe4"
         ".SIT"},
        {"\xcf"
         "\x83"
         ".sit",
         "\xe5"
         "~1.SIT"},
        {"caf\xc3"
         "\xa9"
         ".s\xc3"
         "\xaf"
         "t",
         "CAF\x82"
         ".S\x8b"
         "T"}},
       {"        .   <DIR>         ..  <DIR> LEAD~1  .SIT      A_B~1   .SIT",
        "A_1_~1  .SIT      CAF_~1  .SIT      CAF\x82"
        "    .S\x8b"
        "T      NA\x8b"
        "VEC~1.SIT",
        "XSIT~1  .BAK      _~1               __~1    ._        \x90"
        "T\x90"
        "     .SIT",
        "\x9a"
        "BER    .SIT      \x82"
        "T\x82"
        "~1   .SIT      \x81"
        "BER~1  .SIT      \xe4"
        "       .SIT",
        "\xe3"
        "       .SIT      \xe5"
        "~1     .SIT      __~1    .SIT"},
       "CROWD\\BYTES"},
      {"z1",
       {},
       {{"one.sit", "ONE.SIT"}},
       {"        .   <DIR>         ..  <DIR> ONE     .SIT"},
       "CROWD\\Z1~1"},
  };
  // Z1 has no entry in this table, but SetUp makes it all the same, and its capital sorts first:
  // that is why z1 is expected as Z1~1 here. The literals in both tables are split after hex
  // escapes because an escape takes in as many hex digits as follow, and a B, E or digit of the
  // name would become part of it.
  return folders;
}

// GoogleTest makes a new fixture object for each test, so a test may move the working directory or
// switch off birth times without the next one seeing it. The leading colons are needed: inside
// kelmar a plain `testing` means kelmar::testing, where the fake file system lives.
class CrowdedFoldersTest : public ::testing::Test {
 protected:
  // The files come from Folders() for the test without birth times too; that test changes the
  // setting afterwards.
  void SetUp() override {
    // Folders are made in table order, like the files in them, so z1 is older than Z1 and gets the
    // plain name. Swapping the two would swap their expected DOS forms.
    for (const Folder& folder : Folders()) {
      const std::string path = std::string(kParent) + "/" + folder.name;
      file_system_.AddDirectory(path);
      for (const std::string& entry : folder.entries) file_system_.AddFile(path + "/" + entry);
    }
  }

  // Lists `folder` on a console of its own and reads the result back from the screen, so that the
  // column layout is compared along with the names. The working directory stays on `folder`
  // afterwards.
  std::vector<std::string> Listing(const std::string& folder) {
    // The pattern "*.*" names no directory, so this line decides which folder is listed.
    file_system_.SetWorkingDirectory(std::string(kParent) + "/" + folder);
    // A new drive for each call: the listing cannot lean on names that an earlier one has worked
    // out.
    DosDrive drive(file_system_);
    ConsoleStart start;
    // Starting at the top left puts the directory line on row 1 and the first entries on row 2,
    // where the loop below begins to read.
    start.cursor_row = 1;
    start.cursor_column = 1;
    Console console(start);
    ConsoleOutput output(console, false);
    ListFiles("*.*", drive, output);
    std::vector<std::string> rows;
    // Row 1 is skipped because `listing` leaves the directory line out. Fixed row numbers hold
    // only while nothing has scrolled: the longest listing, LONG with 27 files plus . and .. at
    // four to a row, takes 8 rows and ends on row 9.
    for (int row = 2; row <= kScreenRows; ++row) {
      std::string text = TrimEnd(console.RowText(row));
      // The line with the free space ends the listing and is not compared. Without it the loop
      // would run on to the last screen row, and the surplus rows would fail the comparison.
      if (text.find("Bytes free") != std::string::npos) break;
      // Empty rows are kept. The two files of Z1 fill one row together with . and .., and an empty
      // row follows before the free space; z1, with three items, leaves its row unfilled and has
      // no such row.
      rows.push_back(std::move(text));
    }
    return rows;
  }

  // The drives of a test are all built on this one object, so two drives differ only in what each
  // has already been asked.
  testing::FakeFileSystem file_system_;
};

// Each entry by its DOS name, and the DOS name of each, asked of a drive that has worked out
// nothing else yet and of one that has named the whole folder.
TEST_F(CrowdedFoldersTest, EveryEntryKeepsItsDosName) {
  for (const Folder& folder : Folders()) {
    SCOPED_TRACE(folder.name);
    const std::string path = std::string(kParent) + "/" + folder.name;
    file_system_.SetWorkingDirectory(path);
    // This drive serves the whole folder, in contrast to the two made anew for each name further
    // down.
    DosDrive named(file_system_);
    Listings listings;
    // `value` is a pointer and is checked before use. A failed ASSERT leaves the test function, so
    // the folders after this one then go unchecked.
    DosDirectory* all = named.FindDirectory(named.Resolve("*.*"), listings).value;
    ASSERT_NE(all, nullptr);
    // The result is dropped: the call is there to have every name in the folder worked out before
    // the questions below. Without it this drive would start out like the fresh ones.
    all->Matching("*.*");
    for (const auto& [real_name, dos_name] : folder.dos_names) {
      SCOPED_TRACE(real_name);
      EXPECT_EQ(all->DosNameOf(real_name), dos_name);
      // A DOS name is asked for as it is listed and in folded case, and both must lead to the same
      // entry. This matters for twins: A.SIT must find a.sit, the older file, and not the file
      // whose real name is A.SIT.
      for (const std::string& asked : {dos_name, FoldCase(dos_name)}) {
        std::optional<DosEntry> found = all->Find(asked);
        // An empty optional must not be dereferenced, so a name that is not found ends the test
        // here.
        ASSERT_TRUE(found);
        EXPECT_EQ(found->real_name, real_name);
      }
      // Made anew for each name, so that Find is the first question this drive gets. TIMES~14.SIT
      // must be found at once, although its number depends on thirteen older files that share the
      // stem and extension.
      DosDrive fresh(file_system_);
      Listings fresh_listings;
      DosDirectory* one = fresh.FindDirectory(fresh.Resolve("*.*"), fresh_listings).value;
      ASSERT_NE(one, nullptr);
      const std::optional<DosEntry> found = one->Find(dos_name);
      ASSERT_TRUE(found);
      EXPECT_EQ(found->real_name, real_name);
      // A third drive, since the second has already been asked to find this entry and might answer
      // from that. Here the first question goes the other way, from real name to DOS name.
      DosDrive fresher(file_system_);
      Listings fresher_listings;
      // `one` is reused and now points to the directory found through `fresher`; the listings
      // object passed in stays in scope as long as the pointer is used.
      one = fresher.FindDirectory(fresher.Resolve("*.*"), fresher_listings).value;
      ASSERT_NE(one, nullptr);
      EXPECT_EQ(one->DosNameOf(real_name), dos_name);
    }
  }
}

// The rows are in byte order of the real names, not of the DOS names: in TWINS ABCDEF~6.SIT comes
// before ABCDEF~2.SIT, because its real name ABCDEF~4.SIT starts with a capital. In BYTES
// .hidden.sit has a DOS name and can be found, but has no place in the listing.
TEST_F(CrowdedFoldersTest, TheListingKeepsItsRows) {
  for (const Folder& folder : Folders()) {
    SCOPED_TRACE(folder.name);
    // Whole vectors are compared, so a missing, surplus or moved row fails as well as a wrong
    // name.
    EXPECT_EQ(Listing(folder.name), folder.listing);
  }
}

// The parts of a path get their names by the same rules as files: the folder Z1, younger than z1,
// is reported as CROWD\Z1~1. The form has neither a drive letter nor a leading backslash.
TEST_F(CrowdedFoldersTest, TheWorkingDirectoryKeepsItsDosForm) {
  for (const Folder& folder : Folders()) {
    file_system_.SetWorkingDirectory(std::string(kParent) + "/" + folder.name);
    DosDrive drive(file_system_);
    EXPECT_EQ(drive.CurrentDirectory(kDriveLetter), folder.current) << folder.name;
  }
}

// Without birth times: each name by a drive that has named the whole folder and by a fresh
// one, the listing, and the working directory.
TEST_F(CrowdedFoldersTest, WithoutBirthTimesByteOrderGivesTheSameNamesAsBefore) {
  // Switched off after SetUp has made the files, and before the first drive is built. The order of
  // creation must no longer count: FONTS.SIT now keeps its name although fonts.sit was made first.
  file_system_.set_birth_times_kept(false);
  for (const Folder& folder : FoldersWithoutBirthTimes()) {
    SCOPED_TRACE(folder.name);
    const std::string path = std::string(kParent) + "/" + folder.name;
    // Checked first, on a drive that Listing builds for itself, so it neither helps nor disturbs
    // the drives below.
    EXPECT_EQ(Listing(folder.name), folder.listing);
    file_system_.SetWorkingDirectory(path);
    DosDrive named(file_system_);
    // Asked before any directory is looked up on this drive, so the path is put into DOS form
    // without help from the lookups that follow.
    EXPECT_EQ(named.CurrentDirectory(kDriveLetter), folder.current);
    Listings listings;
    DosDirectory* all = named.FindDirectory(named.Resolve("*.*"), listings).value;
    ASSERT_NE(all, nullptr);
    for (const auto& [real_name, dos_name] : folder.dos_names) {
      SCOPED_TRACE(real_name);
      // One drive answers for name after name here, while the lookup by DOS name below gets a new
      // drive each time. Together they check the pairing in both directions: no two entries share
      // a name, and each name leads back to its file.
      EXPECT_EQ(all->DosNameOf(real_name), dos_name);
      DosDrive fresh(file_system_);
      Listings fresh_listings;
      DosDirectory* one = fresh.FindDirectory(fresh.Resolve("*.*"), fresh_listings).value;
      ASSERT_NE(one, nullptr);
      // Only the folded form is asked here. For FONTS.SIT it must give the file of exactly that
      // real name, not fonts.sit or Fonts.Sit, which differ from it in case alone.
      const std::optional<DosEntry> found = one->Find(FoldCase(dos_name));
      ASSERT_TRUE(found);
      EXPECT_EQ(found->real_name, real_name);
    }
  }
}

}  // namespace
}  // namespace kelmar
