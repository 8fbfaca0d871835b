#include "files/dos_drive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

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

TEST_F(DosDriveTest, NamesEntriesAsDosSeesThem) {
  WriteFile("fonts.SIT", "");
  WriteFile("TimesNewRomanBold.sit", "");
  WriteFile("A.SIT", "");
  WriteFile("a.sit", "");
  WriteFile(".hidden.sit", "");
  std::filesystem::create_directory(dir_ / "Sub");
  ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);

  const SystemResult<std::vector<DosEntry>> entries = drive_.EntriesOf(dir_.path());
  ASSERT_TRUE(entries.ok());
  struct Expected {
    std::string real_name;
    std::string dos_name;
    EntryKind kind;
    bool hidden;
  };
  // In the byte order of the real names; the first of two names that differ in case keeps the
  // 8.3 name, the second gets an alias.
  const Expected kExpected[] = {
      {".hidden.sit", "HIDDEN~1.SIT", EntryKind::kRegularFile, true},
      {"A.SIT", "A.SIT", EntryKind::kRegularFile, false},
      {"Sub", "SUB", EntryKind::kDirectory, false},
      {"TimesNewRomanBold.sit", "TIMESN~1.SIT", EntryKind::kRegularFile, false},
      {"a.sit", "A~1.SIT", EntryKind::kRegularFile, false},
      {"fonts.SIT", "FONTS.SIT", EntryKind::kRegularFile, false},
      {"pipe", "PIPE", EntryKind::kOther, false},
  };
  ASSERT_EQ(entries.value.size(), std::size(kExpected));
  for (std::size_t i = 0; i < std::size(kExpected); ++i) {
    SCOPED_TRACE(kExpected[i].real_name);
    EXPECT_EQ(entries.value[i].real_name, kExpected[i].real_name);
    EXPECT_EQ(entries.value[i].dos_name, kExpected[i].dos_name);
    EXPECT_EQ(entries.value[i].kind, kExpected[i].kind);
    EXPECT_EQ(entries.value[i].hidden, kExpected[i].hidden);
    EXPECT_FALSE(entries.value[i].read_only) << "root may write everything here";
  }
}

TEST_F(DosDriveTest, CurrentDirectoryIsTheWorkingDirectoryInDosForm) {
  const std::optional<std::string> base = drive_.CurrentDirectory('C');
  ASSERT_TRUE(base.has_value());
  // The temporary directory lies in /tmp, one level down.
  EXPECT_EQ(base->rfind("TMP\\", 0), 0u) << *base;
  EXPECT_EQ(base->find('\\', 4), std::string::npos) << *base;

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
    EXPECT_EQ(drive_.CurrentDirectory('C'), *base + c.dos_path);
  }
  EXPECT_EQ(drive_.CurrentDirectory('D'), std::nullopt);
  EXPECT_EQ(drive_.CurrentDirectory('A'), std::nullopt);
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

TEST_F(DosDriveTest, ResolvesAgainstDriveC) {
  const std::string base = drive_.CurrentDirectory('C').value();
  EXPECT_EQ(drive_.Resolve("Fixed.Sit").text, "C:\\" + base + "\\FIXED.SIT");
  EXPECT_EQ(drive_.Resolve("c:fixed.sit").text, "C:\\" + base + "\\FIXED.SIT");
  EXPECT_FAILURE(drive_.Resolve("D:fixed.sit"), kDeviceUnavailable);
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
      {"D:\\x.sit", ENOENT, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const SystemResult<DosDirectory> found = drive_.FindDirectory(drive_.Resolve(c.name));
    EXPECT_EQ(found.error, c.error);
    if (c.error != 0) continue;
    EXPECT_EQ(found.value.path, dir_.path() + c.linux_path);
    EXPECT_FALSE(found.value.is_root);
  }

  const SystemResult<DosDirectory> fonts =
      drive_.FindDirectory(drive_.Resolve("FONTS\\LONGNA~1\\X"));
  ASSERT_TRUE(fonts.ok());
  const DosEntry* serif = fonts.value.Find("serif.SIT");
  ASSERT_NE(serif, nullptr) << "found without regard to case";
  EXPECT_EQ(serif->real_name, "Serif.sit");
  EXPECT_EQ(fonts.value.PathOf(serif->real_name), dir_ / "Fonts/Long Name/Serif.sit");
  EXPECT_EQ(fonts.value.Find("SANS.SIT"), nullptr);

  const SystemResult<DosDirectory> root = drive_.FindDirectory(drive_.Resolve("\\x"));
  ASSERT_TRUE(root.ok());
  EXPECT_EQ(root.value.path, "/");
  EXPECT_TRUE(root.value.is_root);
  EXPECT_EQ(root.value.PathOf("tmp"), "/tmp");
}

}  // namespace
}  // namespace kelmar
