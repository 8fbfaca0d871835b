/*
 * Tests the listing and deletion of files by DOS patterns, mostly on a fake file system, and on
 * the real disk where the user's own access rights matter. The fixture puts a DosDrive over the
 * fake disk and a ConsoleOutput over a console, so ListFiles is judged by the rows and cursor it
 * leaves, and DeleteFiles by the files that remain. What is on the screen after a failure matters
 * too: a bad pattern or drive leaves it untouched, while a search without a match leaves the
 * directory line. A test that changes the working directory makes a new DosDrive afterwards.
 */
#include "files/directory_listing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/console_output.h"
#include "failures/failure.h"
#include "support/expect_failure.h"
#include "support/fake_file_system.h"
#include "support/temp_dir.h"
#include "support/unprivileged_user.h"

namespace kelmar {
namespace {

// The folder the tests work in, on a fake disk.
struct Folder {
  std::string path;
  /// path + "/" + name
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// A row of the 80-column screen.
std::string Row(std::string text) {
  // resize pads a short text with blanks and cuts a long one, so a comparison covers the whole
  // row, including the part that should be blank.
  text.resize(kScreenColumns, ' ');
  return text;
}

class DirectoryListingTest : public ::testing::Test {
 protected:
  // The order counts: the folder is made before it becomes the working directory, and the drive is
  // asked for its current directory only after that, so base_ names this folder.
  void SetUp() override {
    file_system_.AddDirectory(dir_.path);
    file_system_.SetWorkingDirectory(dir_.path);
    file_system_.set_free_space(720);
    base_ = drive_.CurrentDirectory(kDriveLetter).value();
  }

  // Starts the cursor at row 1, column 1, so that the directory line lands on row 1 and the rows
  // below can be counted from there.
  static ConsoleStart TopLeft() {
    ConsoleStart start;
    start.cursor_row = 1;
    start.cursor_column = 1;
    return start;
  }

  // Rows from `first` on, up to and including `last`.
  std::vector<std::string> Rows(int first, int last) const {
    std::vector<std::string> rows;
    for (int row = first; row <= last; ++row) rows.push_back(console_.RowText(row));
    return rows;
  }

  void MakeFiles(const std::vector<std::string>& names) {
    for (const std::string& name : names) WriteFile(name, "");
  }
  /// Writes `bytes` to `name` inside the folder.
  void WriteFile(const std::string& name, const std::string& bytes) {
    file_system_.AddFile(dir_ / name, bytes);
  }
  bool Exists(const std::string& name) const { return file_system_.Exists(dir_ / name); }

  const Folder dir_{"/tmp/kmlist"};
  testing::FakeFileSystem file_system_;
  // Takes the file system declared above it. Members are built in the order of declaration, so the
  // two must not change places; the same goes for console_ and output_.
  DosDrive drive_{file_system_};
  Console console_{TopLeft()};
  ConsoleOutput output_{console_, false};
  std::string base_;  // the temporary directory in DOS form
};

TEST_F(DirectoryListingTest, ListsFourEntriesToALine) {
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> rows;  // after the directory line
  };
  // An entry takes 18 columns, 12 for the name with its extension and 6 for the mark or blanks.
  // Four entries make 72 of the 80 columns.
  const std::string four =
      "A       .SIT      ARCHIVE1.SIT      OLD     .SIT<DIR> SANS    .SIT      ";
  const Case kCases[] = {
      // A full row, an empty line, then the free space.
      {{"A.SIT", "ARCHIVE1.SIT", "SANS.SIT"}, {four, "", " 720 Bytes free"}},
      // A row of four and a row of one, then the free space directly.
      {{"A.SIT", "ARCHIVE1.SIT", "SANS.SIT", "SERIF.SIT"},
       {four, "SERIF   .SIT      ", " 720 Bytes free"}},
  };
  int number = 0;
  for (const Case& c : kCases) {
    const std::string subdirectory = "case" + std::to_string(++number);
    SCOPED_TRACE(subdirectory);
    // A directory whose name matches the pattern is listed among the files with the mark <DIR>.
    // With it the first case has four entries and the second five.
    file_system_.AddDirectory(dir_ / (subdirectory + "/OLD.SIT"));
    file_system_.SetWorkingDirectory(dir_ / subdirectory);
    // A run never changes its working directory; a drive made after the change sees it.
    DosDrive drive(file_system_);
    for (const std::string& file : c.files) WriteFile(subdirectory + "/" + file, "");
    Console console(TopLeft());
    ConsoleOutput output(console, false);

    ListFiles("*.sit", drive, output);
    EXPECT_EQ(console.RowText(1), Row("C:\\" + base_ + "\\CASE" + std::to_string(number)));
    // Row 1 holds the directory line, so the first expected row is on screen row 2. Three expected
    // rows fill rows 2 to 4 and leave the cursor on row 5.
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(console.RowText(static_cast<int>(i) + 2), Row(c.rows[i])) << "row " << i + 2;
    }
    // Left at column 1 of the line below the free space.
    EXPECT_EQ(console.cursor().row, static_cast<int>(c.rows.size()) + 2);
    EXPECT_EQ(console.cursor().column, 1);
  }
}

TEST_F(DirectoryListingTest, ShowsDosNamesMarksAndTheEntriesOfASubdirectory) {
  // Of what is made here, .hidden.sit, the dangling link gone.sit and the special file fifo.sit
  // stay out of the list. The expected order fits the names on the disk by byte value, with T
  // before r; by DOS names README would come before TIMESN~1.SIT.
  MakeFiles({"readme", "TimesNewRomanBold.sit", "x.SIT", ".hidden.sit"});
  file_system_.AddDirectory(dir_ / "Fonts");
  // A directory that also carries the read-only attribute gets no mark.
  file_system_.AddDirectory(dir_ / "Locked", 0555);
  file_system_.AddLink(dir_ / "gone.sit", "nowhere");
  file_system_.AddSpecial(dir_ / "fifo.sit");

  const std::vector<std::string> kRows = {
      Row("        .   <DIR>         ..  <DIR> FONTS       <DIR> LOCKED            "),
      Row("TIMESN~1.SIT      README            X       .SIT      "),
      Row(" 720 Bytes free"),
  };
  // Every pattern that ends at a directory lists "*.*".
  const std::string kPatterns[] = {"", "*.*", "C:", ".\\", "..\\" + base_.substr(4) + "\\"};
  // The last pattern goes up to the parent and back down by name: base_ without its first four
  // characters, TMP and the backslash, is KMLIST.
  for (const std::string& pattern : kPatterns) {
    SCOPED_TRACE(pattern);
    Console console(TopLeft());
    ConsoleOutput output(console, false);
    ListFiles(pattern, drive_, output);
    EXPECT_EQ(console.RowText(1), Row("C:\\" + base_));
    for (std::size_t i = 0; i < kRows.size(); ++i) {
      EXPECT_EQ(console.RowText(static_cast<int>(i) + 2), kRows[i]) << "row " << i + 2;
    }
  }
}

TEST_F(DirectoryListingTest, WritesTheDirectoryLineAtTheCursor) {
  WriteFile("a.sit", "");
  // Away from the left edge, the directory line keeps 39 blanks in front of it, while the entries
  // begin at column 1 of the next row.
  console_.LocateCursor(3, 40);
  ListFiles("*.SIT", drive_, output_);
  EXPECT_EQ(Rows(1, 5), (std::vector<std::string>{
                            Row(""),
                            Row(""),
                            Row(std::string(39, ' ') + "C:\\" + base_),
                            Row("A       .SIT      "),
                            Row(" 720 Bytes free"),
                        }));
}

TEST_F(DirectoryListingTest, ShowsTheCurrentDirectoryWhateverThePatternNames) {
  file_system_.AddDirectory(dir_ / "Sub");
  WriteFile("Sub/inner.sit", "");
  WriteFile("outer.sit", "");
  file_system_.SetWorkingDirectory(dir_ / "Sub");
  DosDrive drive(file_system_);
  // The entries come from the parent and the directory line from the working directory: OUTER.SIT
  // is listed under a line that ends in SUB, and inner.sit is not listed.
  ListFiles("..\\*.sit", drive, output_);
  EXPECT_EQ(Rows(1, 3), (std::vector<std::string>{
                            Row("C:\\" + base_ + "\\SUB"),
                            Row("OUTER   .SIT      "),
                            Row(" 720 Bytes free"),
                        }));
}

TEST_F(DirectoryListingTest, TheRootLineIsTheDriveAlone) {
  WriteFile("a.sit", "");
  file_system_.SetWorkingDirectory("/");
  DosDrive drive(file_system_);
  // The search fails only after the directory line is written, so even this call shows how the
  // root is printed. It leaves the cursor on row 2, where the next listing starts.
  EXPECT_FAILURE(ListFiles("NOSUCH~9.XYZ", drive, output_), kFileNotFound);
  EXPECT_EQ(console_.RowText(1), Row("C:\\"));

  ListFiles("\\" + base_ + "\\*.sit", drive, output_);
  EXPECT_EQ(Rows(2, 4), (std::vector<std::string>{
                            Row("C:\\"),
                            Row("A       .SIT      "),
                            Row(" 720 Bytes free"),
                        }));
}

TEST_F(DirectoryListingTest, OnlySubdirectoriesHoldDotAndDotDot) {
  // Searches without a console and returns the DOS names in the order in which they were found.
  const auto names = [&](const std::string& pattern) {
    std::vector<std::string> found;
    const SearchResult result = SearchDirectory(drive_.Resolve(pattern), "*.*",
                                                SearchAttributes::kFilesAndDirectories, drive_);
    for (const SearchMatch& match : result.matches) found.push_back(match.dos_name);
    return found;
  };
  WriteFile("a.sit", "");
  EXPECT_EQ(names("*.*"), (std::vector<std::string>{".", "..", "A.SIT"}));
  const std::vector<std::string> root = names("\\*.*");
  // The root is checked by counts, not as a whole list. TMP has to be found once, so the zero
  // counts for the dots can't come from an empty result.
  EXPECT_EQ(std::count(root.begin(), root.end(), "."), 0);
  EXPECT_EQ(std::count(root.begin(), root.end(), ".."), 0);
  EXPECT_EQ(std::count(root.begin(), root.end(), "TMP"), 1);
}

TEST_F(DirectoryListingTest, PrintsTheFreeSpaceInFull) {
  WriteFile("a.sit", "");
  struct Case {
    std::uint64_t free_space;
    std::string line;
  };
  // The last value is the largest that std::uint64_t holds, 2 to the power of 64 less 1. It has to
  // be printed without rounding, grouping or a sign.
  const Case kCases[] = {
      {0, " 0 Bytes free"},
      {5'000'000'000'000, " 5000000000000 Bytes free"},
      {18'446'744'073'709'551'615u, " 18446744073709551615 Bytes free"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    file_system_.set_free_space(c.free_space);
    Console console(TopLeft());
    ConsoleOutput output(console, false);
    ListFiles("*.SIT", drive_, output);
    // One file makes one row of entries: the directory line is on row 1, the entry on row 2 and
    // the free space on row 3.
    EXPECT_EQ(console.RowText(3), Row(c.line));
    EXPECT_EQ(console.cursor().row, 4);
  }
}

TEST_F(DirectoryListingTest, NothingFoundLeavesTheDirectoryLineAlone) {
  WriteFile("a.sit", "");
  MakeFiles({".hidden.sit"});
  // Four ways to find nothing: no name fits, the name is that of a hidden file without its dot,
  // the directory is missing, or a file stands where a directory should. They all end in the same
  // failure.
  const std::string kPatterns[] = {"*.xyz", "hidden.sit", "nodir\\*.sit", "a.sit\\*.*"};
  for (const std::string& pattern : kPatterns) {
    SCOPED_TRACE(pattern);
    Console console(TopLeft());
    ConsoleOutput output(console, false);
    EXPECT_FAILURE(ListFiles(pattern, drive_, output), kFileNotFound);
    EXPECT_EQ(console.RowText(1), Row("C:\\" + base_));
    // No free space is written after a failed search, so the row below the directory line stays
    // blank and the cursor waits at its start.
    EXPECT_EQ(console.RowText(2), Row(""));
    EXPECT_EQ(console.cursor().row, 2);
    EXPECT_EQ(console.cursor().column, 1);
  }
}

TEST_F(DirectoryListingTest, BadPatternsWriteNothing) {
  WriteFile("a.sit", "");
  struct Case {
    std::string pattern;
    int failure;
  };
  const Case kCases[] = {
      {"foo.sit.sit", kBadFileName},
      {"a|b", kBadFileName},
      {"D:*.sit", kDeviceUnavailable},
      {"D:\\*.sit", kDeviceUnavailable},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pattern);
    // One console serves all the cases. That works because a refused pattern writes nothing and
    // leaves the cursor at row 1, column 1 for the next.
    EXPECT_FAILURE(ListFiles(c.pattern, drive_, output_), c.failure);
    EXPECT_EQ(console_.RowText(1), Row(""));
    EXPECT_EQ(console_.cursor().row, 1);
    EXPECT_EQ(console_.cursor().column, 1);
  }
}

TEST_F(DirectoryListingTest, DeletesEveryMatchingOrdinaryFile) {
  MakeFiles({"a.sit", "B.SIT", "TimesNewRomanBold.sit", "keep.txt", ".hidden.sit"});
  file_system_.AddDirectory(dir_ / "dir.sit");
  file_system_.AddDirectory(dir_ / "Sub");
  WriteFile("Sub/c.sit", "");
  file_system_.AddSpecial(dir_ / "fifo.sit");

  DeleteFiles("*.sit", drive_);
  for (const char* gone : {"a.sit", "B.SIT", "TimesNewRomanBold.sit"}) {
    EXPECT_FALSE(Exists(gone)) << gone;
  }
  // These stay for different reasons: another extension, hidden, a directory, a special file, and
  // a file one level down, which the pattern does not reach.
  for (const char* kept : {"keep.txt", ".hidden.sit", "dir.sit", "fifo.sit", "Sub/c.sit"}) {
    EXPECT_TRUE(Exists(kept)) << kept;
  }
  // Directories, hidden and system files never count as matches.
  EXPECT_FAILURE(DeleteFiles("*.sit", drive_), kFileNotFound);
  // Naming the directory in full, or the hidden file by a short name, makes neither of them a
  // match.
  EXPECT_FAILURE(DeleteFiles("dir.sit", drive_), kFileNotFound);
  EXPECT_FAILURE(DeleteFiles("hidden~1.sit", drive_), kFileNotFound);
}

TEST_F(DirectoryListingTest, DeletesByAnySpellingOfTheName) {
  file_system_.AddDirectory(dir_ / "Sub");
  struct Case {
    std::string file;
    std::string pattern;
  };
  // Case doesn't matter in either direction, both kinds of slash separate directories, and x. with
  // nothing after the dot names a file without an extension.
  const Case kCases[] = {
      {"fixed.sit", "Fixed.Sit"},
      {"FIXED.SIT", "fixed.sit"},
      {"Sub/c.sit", "sub\\C.SIT"},
      {"Sub/d.sit", "sub/*.*"},
      {"x", "x."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pattern);
    WriteFile(c.file, "");
    DeleteFiles(c.pattern, drive_);
    EXPECT_FALSE(Exists(c.file));
  }
  // The wildcard emptied Sub but did not remove it.
  EXPECT_TRUE(Exists("Sub"));
}

TEST_F(DirectoryListingTest, DeletionFailuresLeaveTheFilesAlone) {
  MakeFiles({"a.sit"});
  struct Case {
    std::string pattern;
    int failure;
  };
  // An empty pattern is a failure here, while ListFiles takes it as *.*.
  const Case kCases[] = {
      {"foo.sit.sit", kBadFileName},
      // Any other drive is no drive, however the name is written.
      {"D:a.sit", kDeviceUnavailable},
      {"D:\\a.sit", kDeviceUnavailable},
      {"nodir\\*.*", kFileNotFound},
      {"", kFileNotFound},
      {"b.sit", kFileNotFound},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_FAILURE(DeleteFiles(c.pattern, drive_), c.failure);
  }
  // Ignoring the drive letter in D:a.sit would have deleted this file.
  EXPECT_TRUE(Exists("a.sit"));
}

// On the real disk: the user's own access decides.
class RealDiskTest : public testing::TempDirTest {};

TEST_F(RealDiskTest, AReadOnlyMatchStopsTheDeletion) {
  // The matches are taken in the order a, b, c: a.sit is deleted, b.sit raises the failure and
  // c.sit is not reached.
  for (const char* name : {"a.sit", "b.sit", "c.sit"}) WriteFile(name, "");
  // No write bit is left for owner, group or others, so the file is read-only whichever of them
  // the child counts as.
  std::filesystem::permissions(dir_ / "b.sit", std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read);
  for (const char* name : {"a.sit", "c.sit"}) {
    std::filesystem::permissions(dir_ / name, std::filesystem::perms::all);
  }
  // Linux would let anyone unlink b.sit from this directory; its attribute must keep it.
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);

  // Root passes permission checks, so the deletion runs in a child under another user, which
  // reports by its status. No value comes back when such a child can't be run, and the test is
  // then skipped.
  const std::optional<int> status = testing::RunAsUnprivilegedUser([] {
    PosixFileSystem file_system;
    DosDrive drive(file_system);
    try {
      DeleteFiles("*.SIT", drive);
    } catch (const Failure& failure) {
      return failure.number() == kPathFileAccessError ? 0 : 1;
    }
    return 2;
  });
  if (!status) GTEST_SKIP() << "needs root to run a child as an unprivileged user";
  EXPECT_EQ(*status, 0) << "1: another failure, 2: none";
  EXPECT_FALSE(Exists("a.sit")) << "the match before it is deleted";
  EXPECT_TRUE(Exists("b.sit"));
  EXPECT_TRUE(Exists("c.sit")) << "the matches after it are untouched";
}

TEST_F(RealDiskTest, ADirectoryThatMayBeSearchedButNotReadIsNoEmptyOne) {
  std::filesystem::create_directory(dir_ / "locked");
  WriteFile("locked/a.sit", "");
  // Mode 333: the unprivileged user may enter it and make files, but not read its names.
  std::filesystem::permissions(dir_ / "locked", static_cast<std::filesystem::perms>(0333));
  // The folder above has to be open too, or the child could fail on its way in instead of at the
  // listing.
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);

  const std::optional<int> status = testing::RunAsUnprivilegedUser([] {
    // Entering needs only the search bit, which 0333 grants. Reading the names needs the read bit,
    // which it lacks.
    if (chdir("locked") != 0) return 3;
    PosixFileSystem file_system;
    DosDrive drive(file_system);
    Console console(ConsoleStart{});
    ConsoleOutput output(console, false);
    try {
      ListFiles("*.sit", drive, output);
    } catch (const Failure& failure) {
      // An access failure is required. File not found would mean that the unreadable directory was
      // taken for one without matches.
      return failure.number() == kPathFileAccessError ? 0 : 1;
    }
    return 2;
  });
  if (!status) GTEST_SKIP() << "needs root to run a child as an unprivileged user";
  EXPECT_EQ(*status, 0) << "1: another failure, 2: none, 3: no way in";
}

}  // namespace
}  // namespace kelmar
