#include "files/dos_drive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "failures/failure.h"
#include "support/expect_failure.h"
#include "support/fake_file_system.h"
#include "support/temp_dir.h"

namespace kelmar {
namespace {

class DosDriveTest : public testing::TempDirTest {
 protected:
  PosixFileSystem file_system_;
  DosDrive drive_{file_system_};
};

// The real file system, counting what it is asked.
class CountingFileSystem : public PosixFileSystem {
 public:
  std::vector<std::string> listed;
  int described = 0;

  SystemResult<DirectoryListing> ListDirectory(const std::string& path) override {
    listed.push_back(path);
    return PosixFileSystem::ListDirectory(path);
  }
  EntryAttributes Describe(const std::string& path) override {
    ++described;
    return PosixFileSystem::Describe(path);
  }
};

// The paths that the calls of `kind` named, in order.
std::vector<std::string> PathsOf(const testing::FakeFileSystem& file_system, testing::Call kind) {
  std::vector<std::string> paths;
  for (const testing::CallRecord& call : file_system.calls()) {
    if (call.call == kind) paths.push_back(call.path);
  }
  return paths;
}

TEST(DosDrive, NamesEntriesAsDosSeesThem) {
  // Each entry of the fake is born after the one made before it, so the order below is their
  // age: of two names that differ only in case, the older keeps the 8.3 name.
  testing::FakeFileSystem file_system;
  file_system.AddFile("/work/fonts.SIT");
  file_system.AddFile("/work/TimesNewRomanBold.sit");
  file_system.AddFile("/work/a.sit");
  file_system.AddFile("/work/A.SIT");
  file_system.AddFile("/work/.hidden.sit");
  file_system.AddDirectory("/work/Sub");
  file_system.AddSpecial("/work/pipe");
  file_system.SetWorkingDirectory("/work");
  const DosDrive drive(file_system);

  Listings listings;
  const SystemResult<DosDirectory*> directory = drive.FindDirectory(drive.Resolve("x"), listings);
  ASSERT_TRUE(directory.ok());
  struct Expected {
    std::string dos_name;
    std::string real_name;
    EntryKind kind;
    bool hidden;
  };
  const Expected kExpected[] = {
      {"FONTS.SIT", "fonts.SIT", EntryKind::kRegularFile, false},
      {"TIMESN~1.SIT", "TimesNewRomanBold.sit", EntryKind::kRegularFile, false},
      {"A.SIT", "a.sit", EntryKind::kRegularFile, false},
      {"A~1.SIT", "A.SIT", EntryKind::kRegularFile, false},
      {"HIDDEN~1.SIT", ".hidden.sit", EntryKind::kRegularFile, true},
      {"SUB", "Sub", EntryKind::kDirectory, false},
      {"PIPE", "pipe", EntryKind::kOther, false},
  };
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.dos_name);
    const std::optional<DosEntry> entry = directory.value->Find(e.dos_name);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->real_name, e.real_name);
    EXPECT_EQ(entry->dos_name, e.dos_name);
    EXPECT_EQ(entry->kind, e.kind);
    EXPECT_EQ(entry->hidden, e.hidden);
  }
  // The listing order is the byte order of the real names, hidden entries left out.
  std::vector<std::string> matching;
  for (const DosEntry& entry : directory.value->Matching("*.*")) matching.push_back(entry.dos_name);
  EXPECT_EQ(matching, (std::vector<std::string>{"A~1.SIT", "SUB", "TIMESN~1.SIT", "A.SIT",
                                                "FONTS.SIT", "PIPE"}));
}

TEST_F(DosDriveTest, CurrentDirectoryIsTheWorkingDirectoryInDosForm) {
  const std::optional<std::string> base = drive_.CurrentDirectory('C');
  ASSERT_TRUE(base.has_value());
  // The temporary directory lies one level below the temporary root, under its own name.
  const std::string root = testing::TempRoot();
  EXPECT_EQ(std::count(base->begin(), base->end(), '\\'), std::count(root.begin(), root.end(), '/'))
      << *base;
  std::string own_name = std::filesystem::path(dir_.path()).filename().string();
  for (char& c : own_name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(base->ends_with("\\" + own_name)) << *base;

  struct Case {
    std::string linux_path;  // below the temporary directory
    std::string dos_path;    // below its DOS form
  };
  const Case kCases[] = {
      {"Fonts", "\\FONTS"},
      {"Fonts/Long Name", "\\FONTS\\LONGNA~1"},
      // Hidden directories may stand on the way.
      {".cache/sub", "\\CACHE~1\\SUB"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.linux_path);
    std::filesystem::create_directories(dir_ / c.linux_path);
    std::filesystem::current_path(dir_ / c.linux_path);
    // The run's working directory holds still; a drive made after the change sees it.
    const DosDrive drive(file_system_);
    EXPECT_EQ(drive.CurrentDirectory('C'), *base + c.dos_path);
  }
  EXPECT_EQ(drive_.CurrentDirectory('D'), std::nullopt);
  EXPECT_EQ(drive_.CurrentDirectory('A'), std::nullopt);
}

TEST(DosDrive, TheWorkingDirectoryIsWorkedOutOnceListingOnlyWhatItMust) {
  struct Case {
    std::string working_directory;
    std::string dos_path;
    std::vector<std::string> listed;
    std::vector<std::string> described;  // in byte order
  };
  const Case kCases[] = {
      // A name without letters has no twin, and needs no listing.
      {"/work/Fonts/2024", "WORK\\FONTS\\2024", {"/", "/work"}, {}},
      // An 8.3 name with letters may have an older twin, which only its parent shows; no
      // birth time is asked where there is none.
      {"/work/Fonts", "WORK\\FONTS", {"/", "/work"}, {}},
      // An alias needs the names of its parent.
      {"/work/Fonts/Long Name", "WORK\\FONTS\\LONGNA~1", {"/", "/work", "/work/Fonts"}, {}},
      // Of an 8.3 name spelled another way beside it, the older holds it.
      {"/work/Other/sub",
       "WORK\\OTHER\\SUB",
       {"/", "/work", "/work/Other"},
       {"/work/Other/SUB", "/work/Other/sub"}},
      {"/work/Other/SUB",
       "WORK\\OTHER\\SUB~1",
       {"/", "/work", "/work/Other"},
       {"/work/Other/SUB", "/work/Other/sub"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.working_directory);
    testing::FakeFileSystem file_system;
    file_system.AddDirectory("/work/Fonts/Long Name");
    file_system.AddDirectory("/work/Other/sub");
    file_system.AddDirectory("/work/Other/SUB");  // younger than sub
    file_system.AddDirectory("/work/Fonts/2024");
    file_system.SetWorkingDirectory(c.working_directory);
    const DosDrive drive(file_system);
    // Resolving a relative name needs none of it.
    drive.Resolve("x.sit");
    EXPECT_EQ(PathsOf(file_system, testing::Call::kListDirectory), std::vector<std::string>{});
    EXPECT_EQ(drive.CurrentDirectory('C'), c.dos_path);
    EXPECT_EQ(PathsOf(file_system, testing::Call::kListDirectory), c.listed);
    std::vector<std::string> described = PathsOf(file_system, testing::Call::kDescribe);
    std::sort(described.begin(), described.end());
    EXPECT_EQ(described, c.described);
    // Worked out once.
    const std::size_t calls = file_system.calls().size();
    EXPECT_EQ(drive.CurrentDirectory('C'), c.dos_path);
    EXPECT_EQ(file_system.calls().size(), calls);
  }
}

TEST(DosDrive, TheRootIsTheEmptyPath) {
  testing::FakeFileSystem root;  // working in "/"
  DosDrive drive(root);
  EXPECT_EQ(drive.CurrentDirectory('C'), "");
  EXPECT_EQ(drive.Resolve("x.sit").text, "C:\\X.SIT");
}

TEST_F(DosDriveTest, ADeletedWorkingDirectoryCannotBeHad) {
  std::filesystem::create_directory(dir_ / "gone");
  std::filesystem::current_path(dir_ / "gone");
  std::filesystem::remove(dir_ / "gone");
  EXPECT_EQ(drive_.CurrentDirectory('C'), std::nullopt);
  EXPECT_FAILURE(drive_.Resolve("x.sit"), kDeviceUnavailable);
  // A name from the root needs no current directory.
  EXPECT_EQ(drive_.Resolve("\\x.sit").text, "C:\\X.SIT");
}

TEST(DosDrive, NoRelativeLinuxNameIsFoundWithoutAWorkingDirectory) {
  testing::FakeFileSystem file_system;
  file_system.AddFile("/x.sit");
  file_system.AddFile("/work/x.sit");
  file_system.SetWorkingDirectory("/work");
  file_system.FailCall(testing::Call::kWorkingDirectory, 1, ENOENT);
  const DosDrive drive(file_system);
  Listings listings;
  EXPECT_FALSE(drive.FindLinuxFile("x.sit", listings).has_value());
  // A name from the root needs none.
  EXPECT_TRUE(drive.FindLinuxFile("/work/x.sit", listings).has_value());
}

TEST_F(DosDriveTest, ResolvesAgainstDriveC) {
  const std::string base = drive_.CurrentDirectory('C').value();
  EXPECT_EQ(drive_.Resolve("Fixed.Sit").text, "C:\\" + base + "\\FIXED.SIT");
  EXPECT_EQ(drive_.Resolve("c:fixed.sit").text, "C:\\" + base + "\\FIXED.SIT");
  // Any other drive is no drive, whichever way the name is written.
  EXPECT_FAILURE(drive_.Resolve("D:fixed.sit"), kDeviceUnavailable);
  EXPECT_FAILURE(drive_.Resolve("D:\\x"), kDeviceUnavailable);
  EXPECT_FAILURE(drive_.Resolve("a:/x"), kDeviceUnavailable);
  EXPECT_EQ(drive_.TryResolve("D:\\x").failure, kDeviceUnavailable);
  EXPECT_FAILURE(drive_.Resolve("foo.sit.sit"), kBadFileName);
}

TEST_F(DosDriveTest, FindsTheDirectoryOfAFullNameByDosNames) {
  std::filesystem::create_directories(dir_ / "Fonts/Long Name");
  std::filesystem::create_directories(dir_ / ".cache/sub");
  WriteFile("plain.txt", "");
  WriteFile("Fonts/Long Name/Serif.sit", "");

  struct Case {
    std::string name;
    int error;
    std::string linux_path;  // below the temporary directory, when found
  };
  const Case kCases[] = {
      {"x.sit", 0, ""},
      {"fonts\\LongNa~1\\x.sit", 0, "/Fonts/Long Name"},
      {"FONTS/longna~1/", 0, "/Fonts/Long Name"},
      {"cache~1\\SUB\\x", 0, "/.cache/sub"},
      {"nodir\\x.sit", ENOENT, ""},
      {"fonts\\nodir\\x.sit", ENOENT, ""},
      {"plain.txt\\x.sit", ENOTDIR, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Listings listings;
    const SystemResult<DosDirectory*> found =
        drive_.FindDirectory(drive_.Resolve(c.name), listings);
    EXPECT_EQ(found.error, c.error);
    if (c.error != 0) continue;
    EXPECT_EQ(found.value->path(), dir_.path() + c.linux_path);
    EXPECT_FALSE(found.value->is_root());
  }

  Listings listings;
  const SystemResult<DosDirectory*> fonts =
      drive_.FindDirectory(drive_.Resolve("FONTS\\LONGNA~1\\X"), listings);
  ASSERT_TRUE(fonts.ok());
  const std::optional<DosEntry> serif = fonts.value->Find("serif.SIT");
  ASSERT_TRUE(serif.has_value()) << "found without regard to case";
  EXPECT_EQ(serif->real_name, "Serif.sit");
  EXPECT_EQ(fonts.value->PathOf(serif->real_name), dir_ / "Fonts/Long Name/Serif.sit");
  EXPECT_EQ(fonts.value->Find("SANS.SIT"), std::nullopt);

  const SystemResult<DosDirectory*> root = drive_.FindDirectory(drive_.Resolve("\\x"), listings);
  ASSERT_TRUE(root.ok());
  EXPECT_EQ(root.value->path(), "/");
  EXPECT_TRUE(root.value->is_root());
  EXPECT_EQ(root.value->PathOf("tmp"), "/tmp");
}

TEST_F(DosDriveTest, AnOpenListsOnlyTheDirectoriesOnItsPathEachOnceARun) {
  std::filesystem::create_directories(dir_ / "Fonts/Long Name");
  std::filesystem::create_directories(dir_ / "Other");
  std::filesystem::current_path(dir_ / "Fonts");

  struct Case {
    std::string name;
    std::vector<std::string> listed;  // below the temporary directory
  };
  const Case kCases[] = {
      // Relative names start at the working directory: nothing above it is listed.
      {"x.sit", {"/Fonts"}},
      {"longna~1\\x.sit", {"/Fonts", "/Fonts/Long Name"}},
      {"..\\x.sit", {""}},
      {"..\\other\\x.sit", {"", "/Other"}},
      {"..\\fonts\\..\\other\\x.sit", {"", "/Other"}},
  };
  CountingFileSystem whole_run;
  const DosDrive one_drive(whole_run);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CountingFileSystem counting;
    const DosDrive drive(counting);
    Listings listings;
    ASSERT_TRUE(drive.FindDirectory(drive.Resolve(c.name), listings).ok());
    // Looking again, in the same operation or in another, lists nothing more.
    ASSERT_TRUE(drive.FindDirectory(drive.Resolve(c.name), listings).ok());
    Listings next_operation;
    ASSERT_TRUE(drive.FindDirectory(drive.Resolve(c.name), next_operation).ok());
    std::vector<std::string> expected;
    for (const std::string& path : c.listed) expected.push_back(dir_.path() + path);
    EXPECT_EQ(counting.listed, expected);

    Listings of_the_run;
    ASSERT_TRUE(one_drive.FindDirectory(one_drive.Resolve(c.name), of_the_run).ok());
  }
  // One run through all of them lists each folder once.
  std::vector<std::string> listed = whole_run.listed;
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{dir_.path(), dir_ / "Fonts", dir_ / "Fonts/Long Name",
                                              dir_ / "Other"}));
  // A name from the root walks down from the root.
  CountingFileSystem counting;
  const DosDrive drive(counting);
  Listings listings;
  ASSERT_TRUE(drive.FindDirectory(drive.Resolve(dir_.path() + "/Fonts/x"), listings).ok());
  // Every folder from the root down to the temporary one.
  std::vector<std::string> walked = {"/"};
  const std::string root = testing::TempRoot();
  for (std::size_t slash = root.find('/', 1); slash != std::string::npos;
       slash = root.find('/', slash + 1)) {
    walked.push_back(root.substr(0, slash));
  }
  if (root != "/") walked.push_back(root);
  walked.insert(walked.end(), {dir_.path(), dir_ / "Fonts"});
  EXPECT_EQ(counting.listed, walked);
}

TEST_F(DosDriveTest, AnEightDotThreeNameNeedsNoAliasOrAttributeOfOtherEntries) {
  for (int i = 0; i < 50; ++i) WriteFile("Times New Roman " + std::to_string(i) + ".sit", "");
  WriteFile("FONTS.SIT", "");
  CountingFileSystem counting;
  const DosDrive drive(counting);
  drive.CurrentDirectory('C');
  counting.described = 0;
  Listings listings;
  const SystemResult<DosDirectory*> directory =
      drive.FindDirectory(drive.Resolve("fonts.sit"), listings);
  ASSERT_TRUE(directory.ok());
  ASSERT_TRUE(directory.value->Find("FONTS.SIT").has_value());
  EXPECT_EQ(counting.described, 1) << "only the entry that is used";
  // An alias needs the birth times of the entries that compete for it, and no more. The new
  // file changes the folder, which the next operation sees with one look at it.
  WriteFile("Other Long Name.sit", "");
  Listings again;
  ASSERT_TRUE(drive.FindDirectory(drive.Resolve("x"), again).value->Find("OTHERL~1.SIT"));
  EXPECT_EQ(counting.described, 3) << "the folder, and the one entry of its group";
  ASSERT_TRUE(again.begin()->second->Find("TIMESN~7.SIT"));
  EXPECT_EQ(counting.described, 53) << "and the 50 of this group, once each";
}

TEST_F(DosDriveTest, FindsFilesByTheirLinuxNames) {
  std::filesystem::create_directories(dir_ / "My Fonts/Old Ones");
  WriteFile("Times New Roman.sit", "");
  WriteFile("helvetica.sit", "");
  WriteFile("Case Twin.sit", "");
  WriteFile("case twin.sit", "");
  WriteFile(
      "\xC3\x9C"
      "ber twin.sit",
      "");  // \u00DC, before \u00FC in byte order
  WriteFile(
      "\xC3\xBC"
      "ber twin.sit",
      "");
  WriteFile(".Hidden Font.sit", "");
  WriteFile("My Fonts/Old Ones/Garamond Bold.sit", "");
  WriteFile(
      "\xC3\xBC"
      "ber alles.sit",
      "");
  ASSERT_EQ(mkfifo((dir_ / "A Pipe.sit").c_str(), 0600), 0);
  std::filesystem::create_directory(dir_ / "A Folder.sit");
  std::filesystem::create_directories(dir_ / "Work Dir");
  std::filesystem::current_path(dir_ / "Work Dir");
  const DosDrive drive(file_system_);

  struct Case {
    std::string name;
    std::string found;  // below the temporary directory; empty when nothing is found
  };
  const Case kCases[] = {
      {"../Times New Roman.sit", "/Times New Roman.sit"},
      {"..\\TIMES NEW ROMAN.SIT", "/Times New Roman.sit"},  // another case
      {"../HELVETICA.sit", "/helvetica.sit"},
      {"../case twin.sit", "/case twin.sit"},  // its own spelling before an earlier twin's
      {"../CASE TWIN.SIT", "/Case Twin.sit"},
      {"../\x81"
       "ber twin.sit",
       "/\xC3\xBC"
       "ber twin.sit"},  // code page 437 too
      {"../\x9A"
       "ber twin.sit",
       "/\xC3\x9C"
       "ber twin.sit"},
      {"../\x81"
       "BER ALLES.sit",
       "/\xC3\xBC"
       "ber alles.sit"},  // code page 437 from the keyboard
      {"../\x9A"
       "BER ALLES.sit",
       "/\xC3\xBC"
       "ber alles.sit"},
      {"../Times New Romans.sit", ""},  // missing
      {"../.Hidden Font.sit", ""},
      {"../A Pipe.sit", ""},    // a FIFO, never opened
      {"../A Folder.sit", ""},  // a directory
      {"../my fonts/OLD ONES/garamond bold.sit", "/My Fonts/Old Ones/Garamond Bold.sit"},
      {"../No Such Folder/Garamond Bold.sit", ""},
      {dir_.path() + "/My Fonts/Old Ones/Garamond Bold.sit",
       "/My Fonts/Old Ones/Garamond Bold.sit"},
      {"../My Fonts/Old Ones/../../helvetica.sit", "/helvetica.sit"},
      {"./../Times New Roman.sit", "/Times New Roman.sit"},
      {"../Times\x01New Roman.sit", ""},  // a control byte
      {"..", ""},
      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Listings listings;
    const auto found = drive.FindLinuxFile(c.name, listings);
    if (c.found.empty()) {
      EXPECT_FALSE(found.has_value());
      continue;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->first->PathOf(found->second.real_name), dir_.path() + c.found);
    EXPECT_TRUE(found->second.is_file());
  }
  // A path longer than Linux takes names nothing.
  Listings listings;
  EXPECT_FALSE(drive.FindLinuxFile("../" + std::string(4100, 'x'), listings).has_value());
}

TEST(DosDrive, AFolderThatCannotBeListedNamesNothing) {
  // The first listing is the working directory's, the second its subfolder's.
  for (int nth : {1, 2}) {
    SCOPED_TRACE(nth);
    testing::FakeFileSystem file_system;
    file_system.AddFile("/work/Long Name/Sub/Old Font.sit");
    file_system.SetWorkingDirectory("/work/Long Name");
    file_system.FailCall(testing::Call::kListDirectory, nth, EACCES, 10);
    const DosDrive drive(file_system);
    Listings listings;
    EXPECT_FALSE(drive.FindLinuxFile("Sub/Old Font.sit", listings).has_value());
    // The working directory's alias needs its parent's names; a parent that may not be read
    // leaves it the alias of its own name alone.
    EXPECT_EQ(drive.CurrentDirectory('C'), "WORK\\LONGNA~1");
  }
}

// A parent that may be passed through but not listed: each part below it takes the DOS form
// of its own name, upper case when it is an 8.3 name, else its alias numbered ~1.
TEST(DosDrive, APartWhoseParentCannotBeListedTakesTheDosFormOfItsOwnName) {
  struct Case {
    std::string working_directory;
    std::string dos_path;
  };
  const Case kCases[] = {
      {"/home/user/Long Name", "HOME\\USER\\LONGNA~1"},
      {"/home/user/Fonts", "HOME\\USER\\FONTS"},
      {"/home/user/new.fonts.sit", "HOME\\USER\\NEWFON~1.SIT"},
      {"/home/user/.cache", "HOME\\USER\\CACHE~1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.working_directory);
    testing::FakeFileSystem file_system;
    file_system.AddDirectory(c.working_directory);
    file_system.SetWorkingDirectory(c.working_directory);
    // Passed through, not listed.
    file_system.SetMode("/home/user", 0311);
    const DosDrive drive(file_system);
    EXPECT_EQ(drive.CurrentDirectory('C'), c.dos_path);
  }
  // A parent that cannot be reached for another reason still gives no DOS form.
  testing::FakeFileSystem file_system;
  file_system.AddDirectory("/work/Long Name");
  file_system.SetWorkingDirectory("/work/Long Name");
  file_system.FailCall(testing::Call::kListDirectory, 1, EIO);
  EXPECT_EQ(DosDrive(file_system).CurrentDirectory('C'), std::nullopt);
}

// A typed name that passes through a folder that cannot be listed finds the entry named as
// typed, or as typed in lower case; any other spelling is not guessed.
TEST(DosDrive, ATypedNameFindsItsWayThroughAFolderThatCannotBeListed) {
  struct Case {
    const char* typed;
    std::optional<std::string> directory;  // the Linux path reached, or nothing
  };
  const Case kCases[] = {
      {"C:\\HOME\\USER\\FONTS\\OLD.SIT", "/home/user/fonts"},
      {"C:\\HOME\\USER\\WORK\\OLD.SIT", "/home/user/WORK"},
      {"..\\WORK\\NEW\\OLD.SIT", "/home/user/WORK/new"},
      {"C:\\HOME\\USER\\FONTS\\DEEP\\OLD.SIT", "/home/user/fonts/Deep"},
      {"C:\\HOME\\USER\\MIXED\\OLD.SIT", std::nullopt},  // "Mixed" is neither spelling
      {"C:\\HOME\\USER\\NOTES\\OLD.SIT", std::nullopt},  // a file, not a folder
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.typed);
    testing::FakeFileSystem file_system;
    file_system.AddFile("/home/user/fonts/Deep/old.sit");
    file_system.AddFile("/home/user/WORK/new/old.sit");
    file_system.AddFile("/home/user/Mixed/old.sit");
    file_system.AddFile("/home/user/notes");
    file_system.SetWorkingDirectory("/home/user/fonts");
    file_system.SetMode("/home/user", 0311);
    const DosDrive drive(file_system);
    Listings listings;
    const SystemResult<DosDirectory*> found = drive.FindDirectory(drive.Resolve(c.typed), listings);
    if (c.directory) {
      ASSERT_TRUE(found.ok()) << found.error;
      EXPECT_EQ(found.value->PathOf("old.sit"), *c.directory + "/old.sit");
    } else {
      EXPECT_EQ(found.error, EACCES) << "the folder's own refusal";
    }
  }
}

// Another program's change to a listed folder within one tick of a coarse clock leaves its
// time as it was; the folder's size still tells, and the next operation lists it again.
TEST(DosDrive, AChangeWithinOneTickOfTheClockIsStillSeen) {
  testing::FakeFileSystem file_system;
  file_system.set_coarse_clock(true);
  file_system.AddFile("/work/FONTS.SIT", "fonts");
  file_system.AddFile("/work/OTHER.SIT", "other");
  file_system.SetWorkingDirectory("/work");
  const DosDrive drive(file_system);
  Listings first;
  ASSERT_TRUE(drive.FindDirectory(drive.Resolve("x"), first).ok());
  ASSERT_TRUE(first.begin()->second->Find("FONTS.SIT").has_value());
  file_system.MoveEntry("/work/FONTS.SIT", "/elsewhere/FONTS.SIT");
  Listings next;
  const SystemResult<DosDirectory*> again = drive.FindDirectory(drive.Resolve("x"), next);
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(again.value->Find("FONTS.SIT").has_value()) << "a stale listing";
  EXPECT_TRUE(again.value->Find("OTHER.SIT").has_value());
}

TEST(DosDrive, AWorkingDirectoryRenamedAwayHasNoDosForm) {
  testing::FakeFileSystem file_system;
  file_system.AddDirectory("/work/Long Name");
  file_system.SetWorkingDirectory("/work/Long Name");
  // Renamed once its path is known, before its parent is listed.
  file_system.AfterCall(testing::Call::kWorkingDirectory, 1, [&] {
    file_system.MoveEntry("/work/Long Name", "/work/Other Name");
  });
  const DosDrive drive(file_system);
  EXPECT_EQ(drive.CurrentDirectory('C'), std::nullopt);
}

}  // namespace
}  // namespace kelmar

namespace kelmar {
namespace {

// What is known of each entry follows it when the run removes an entry before it, whether few
// entries of the folder were described or all.
TEST(DosDrive, AnEntryKeepsWhatItIsWhenTheRunRemovesAnother) {
  for (const int extra : {0, 200}) {
    SCOPED_TRACE(extra);
    testing::FakeFileSystem file_system;
    file_system.AddDirectory("/w");
    file_system.SetWorkingDirectory("/w");
    file_system.AddFile("/w/a.sit");
    file_system.AddDirectory("/w/b");
    file_system.AddFile("/w/c.sit");
    file_system.AddDirectory("/w/d");
    for (int i = 0; i < extra; ++i) file_system.AddFile("/w/x" + std::to_string(i) + ".txt");
    DosDrive drive(file_system);
    Listings listings;
    DosDirectory* directory = drive.FindDirectory(drive.Resolve("*.*"), listings).value;
    ASSERT_NE(directory, nullptr);
    // Every entry described: one by one, or by a listing of all.
    if (extra == 0) {
      for (const char* name : {"A.SIT", "B", "C.SIT", "D"}) ASSERT_TRUE(directory->Find(name));
    } else {
      ASSERT_EQ(directory->Matching("*.*").size(), static_cast<std::size_t>(4 + extra));
    }
    const int described = file_system.CallCount(testing::Call::kDescribe);
    for (const char* removed : {"a.sit", "c.sit"}) {
      file_system.Unlink(std::string("/w/") + removed);
      directory->Removed(removed);
    }
    for (const char* name : {"B", "D"}) {
      const std::optional<DosEntry> entry = directory->Find(name);
      ASSERT_TRUE(entry) << name;
      EXPECT_TRUE(entry->is_directory()) << name;
    }
    EXPECT_FALSE(directory->Find("A.SIT"));
    EXPECT_FALSE(directory->Find("C.SIT"));
    if (extra > 0) {
      EXPECT_TRUE(directory->Find("X7.TXT")->is_file());
    }
    // The directory's own change time is looked at after each removal; no entry again.
    EXPECT_EQ(file_system.CallCount(testing::Call::kDescribe), described + 2);
  }
}

}  // namespace
}  // namespace kelmar
