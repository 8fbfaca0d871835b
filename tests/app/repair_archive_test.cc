/*
 * Runs RepairArchive on real files in a temporary directory and checks the bytes that end up in
 * fixed.sit or the failure number that is raised. A repair works through a file table and a run
 * output. Wherever an output was started, the tests close the table's files and then finish the
 * output before they look at fixed.sit, because the name is settled only at that last step.
 */
#include "app/repair_archive.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "files/dos_drive.h"
#include "files/file_system.h"
#include "support/expect_failure.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace kelmar {
namespace {

using testing::PatternBytes;
using testing::RepairedBytes;

class RepairArchiveTest : public testing::TempDirTest {
 protected:
  // Repairs `base` and ends as the end step does; gives whether the conversion started.
  bool Repair(const std::string& base) {
    FileTable files(drive_, [] { return std::nullopt; });
    RunOutput output(file_system_);
    try {
      RepairArchive(base, files, output);
    } catch (...) {
      files.CloseFile({});
      output.Finish();
      throw;
    }
    files.CloseFile({});
    output.Finish();
    return output.started();
  }

  // Declared first because the initializer of drive_ uses it, and members are built in the order
  // of their declaration.
  PosixFileSystem file_system_;
  DosDrive drive_{file_system_};
};

TEST_F(RepairArchiveTest, OutputFollowsTheLayoutForEverySizeThatMatters) {
  const std::size_t kSizes[] = {
      255,                   // front only: 143 bytes out
      256,                   // one body byte
      255 + 1999,            // one short chunk
      255 + 2000,            // one full chunk, then a pass that finds 0 left
      255 + 2001,            // a full chunk and one byte
      255 + 2 * 2000 + 1,    // two chunks and one byte
      255 + 2 * 2000,        // an exact multiple
      16'777'216 + 255 + 3,  // beyond what single precision counts exactly
  };
  for (std::size_t size : kSizes) {
    SCOPED_TRACE(size);
    const std::string input = PatternBytes(size);
    WriteFile("FONTS.sit", input);
    EXPECT_TRUE(Repair("FONTS"));
    const std::string output = ReadFile("fixed.sit");
    // The repair drops 112 bytes, so 255 bytes come out as 143. A wrong size stops the test here,
    // before offset 133 is read from an output that might be too short.
    ASSERT_EQ(output.size(), size - 112);
    // Compared inside EXPECT_TRUE so that a mismatch does not print both strings, the largest of
    // which have 16 MB.
    EXPECT_TRUE(output == RepairedBytes(input)) << "the output differs from the layout";
    EXPECT_EQ(static_cast<unsigned char>(output[133]), 255);
    EXPECT_TRUE(ReadFile("FONTS.sit") == input) << "the input changed";
  }
}

TEST_F(RepairArchiveTest, ByteAlready255AndALongerOldOutput) {
  std::string input = PatternBytes(300);
  input[133] = '\xFF';
  WriteFile("fonts.sit", input);
  // The repaired archive has 300 - 112 = 188 bytes, so a tail left over from these 100000 would
  // show in the comparison.
  WriteFile("fixed.sit", std::string(100000, 'o'));  // from an earlier run
  EXPECT_TRUE(Repair("FONTS"));
  EXPECT_EQ(ReadFile("fixed.sit"), RepairedBytes(input));
}

TEST_F(RepairArchiveTest, InputsShorterThan255BytesFailAfterTheOutputWasMade) {
  for (bool earlier : {false, true}) {
    for (std::size_t size : {0u, 1u, 100u, 143u, 254u}) {
      SCOPED_TRACE(::testing::Message() << size << (earlier ? " over an earlier output" : ""));
      const std::string input = PatternBytes(size);
      WriteFile("SHORT.SIT", input);
      // Clears what the previous round left, since the rounds without an earlier output need the
      // name to be free. There may be nothing to remove, so the result is ignored.
      std::remove((dir_ / "fixed.sit").c_str());
      if (earlier) WriteFile("fixed.sit", "earlier");
      FileTable files(drive_, [] { return std::nullopt; });
      RunOutput output(file_system_);
      EXPECT_FAILURE(RepairArchive("short", files, output), kIllegalFunctionCall);
      EXPECT_TRUE(output.started());
      files.CloseFile({});
      output.Finish();
      // The output of a failed run never takes the name.
      EXPECT_EQ(ReadFile("fixed.sit"), earlier ? "earlier" : "<missing>");
      EXPECT_EQ(ReadFile("SHORT.SIT"), input);
    }
  }
}

TEST_F(RepairArchiveTest, BadNamesFailBeforeAnythingIsMade) {
  struct Case {
    const char* base;
    int failure;
  };
  const Case kCases[] = {
      {"MISSING", kFileNotFound},
      {"NINECHARS", kBadFileName},
      {"FONTS.SIT", kBadFileName},  // FONTS.SIT.sit
      {"", kBadFileName},           // .sit
      {"??", kBadFileName},
      {"LPT1:", kBadFileMode},
      {"NODIR\\FONTS", kPathNotFound},
  };
  // A matching archive exists, so the FONTS.SIT case fails for its doubled extension and not for
  // want of a file.
  WriteFile("FONTS.sit", PatternBytes(400));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.base);
    FileTable files(drive_, [] { return std::nullopt; });
    RunOutput output(file_system_);
    EXPECT_FAILURE(RepairArchive(c.base, files, output), c.failure);
    EXPECT_FALSE(output.started());
    EXPECT_FALSE(Exists("fixed.sit"));
  }
}

TEST_F(RepairArchiveTest, TheBaseNameFixedIsTheOutputItselfAndKeepsItsContents) {
  // Names are matched without regard to case, so both spellings reach the file that is also the
  // output.
  for (const char* base : {"fixed", "FIXED"}) {
    SCOPED_TRACE(base);
    WriteFile("fixed.sit", PatternBytes(1000));
    FileTable files(drive_, [] { return std::nullopt; });
    RunOutput output(file_system_);
    EXPECT_FAILURE(RepairArchive(base, files, output), kFileAlreadyOpen);
    EXPECT_FALSE(output.started());
    files.CloseFile({});
    output.Finish();
    EXPECT_EQ(ReadFile("fixed.sit"), PatternBytes(1000));
  }
}

}  // namespace
}  // namespace kelmar
