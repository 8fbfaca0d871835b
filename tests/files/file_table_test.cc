/*
 * Checks FileTable, which keeps open files under numbers and reports trouble by throwing a Failure
 * that carries a number. A name is resolved through DosDrive, first by DOS rules and then by its
 * Linux spelling, and the file found is entered under a number that later reads, writes, length
 * questions and closes refer to. Each number has its own position and end-of-file indicator, and a
 * file opened for output is emptied only when it is closed. Most tests use real files in a
 * temporary directory that relative names resolve to; a fake file system stands in where a fault
 * or a huge file is wanted.
 */
#include "files/file_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "failures/failure.h"
#include "support/expect_failure.h"
#include "support/fake_file_system.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/unprivileged_user.h"

namespace kelmar {
namespace {

using testing::PatternBytes;

// The number of the failure `step` raises; 0 when it raises none.
int FailureOf(const std::function<void()>& step) {
  // Only Failure is caught. Any other exception passes through and fails the test, so 0 really
  // means that the step ran to its end.
  try {
    step();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return 0;
}

class FileTableTest : public testing::TempDirTest {
 protected:
  // target.size() bytes read from `number`, the target first filled with a byte no read gives.
  std::string Read(int number, std::size_t size) {
    std::string target(size, '?');
    table_.ReadInto(number, target);
    return target;
  }

  // Counts the entries directly inside the test directory, hidden ones included, without
  // descending into subdirectories. Tests use it to prove that a refused open left no new file
  // behind.
  std::size_t EntryCount() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_.path()),
                                                  std::filesystem::directory_iterator()));
  }

  // The order of these members matters: they are initialized as declared, the drive refers to the
  // file system, and the table refers to the drive.
  PosixFileSystem file_system_;
  DosDrive drive_{file_system_};
  std::optional<bool> standard_input_at_end_;
  // The callback reads the member each time it is asked, so a test can change the state of
  // standard input after the table has been built.
  FileTable table_{drive_, [this] { return standard_input_at_end_; }};
};

TEST_F(FileTableTest, OpensFilesByTheirDosNames) {
  WriteFile("fonts.SIT", "fonts");
  WriteFile("TimesNewRomanBold.sit", "times");
  // "A.SIT" is written before "a.sit" to make it the older one. Both would be "A.SIT" to DOS, so
  // the later file is reachable only through the alias "A~1.SIT".
  WriteFile("A.SIT", "upper");
  WriteFile("a.sit", "lower");
  struct Case {
    std::string name;
    std::string contents;
    std::string real_name;
  };
  // A long name gets an alias from its first six letters, a tilde and a number:
  // "TimesNewRomanBold.sit" answers to "TIMESN~1.SIT", in any case.
  const Case kCases[] = {
      {"FONTS.sit", "fonts", "fonts.SIT"},
      {"Fonts.Sit", "fonts", "fonts.SIT"},
      {"timesn~1.sit", "times", "TimesNewRomanBold.sit"},
      // Two names that differ in case: the older (here, or else the first in byte order) keeps
      // the 8.3 name.
      {"a.sit", "upper", "A.SIT"},
      {"A~1.SIT", "lower", "a.sit"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    table_.OpenFile(c.name, 1, OpenMode::kBinaryRead);
    EXPECT_EQ(Read(1, 5), c.contents);
    // The path carries the spelling on disk and not the one asked for: "FONTS.sit" leads to
    // "fonts.SIT".
    EXPECT_EQ(table_.LinuxPathOf(1), dir_ / c.real_name);
    // The next case uses number 1 again, and opening a number still in use raises
    // kFileAlreadyOpen.
    table_.CloseFile({1});
  }
  EXPECT_EQ(EntryCount(), 4u) << "nothing created";
}

TEST_F(FileTableTest, NeverOpensDirectoriesHiddenOrSystemEntries) {
  WriteFile(".hid.sit", "secret");
  std::filesystem::create_directory(dir_ / "Sub.sit");
  // The link itself exists although its target doesn't. Binary mode must refuse it, because
  // creating through the link would bring "nowhere" into being.
  std::filesystem::create_symlink("nowhere", dir_ / "gone.sit");
  ASSERT_EQ(mkfifo((dir_ / "pipe.sit").c_str(), 0600), 0);

  struct Case {
    std::string name;
    OpenMode mode;
    int failure;
  };
  const Case kCases[] = {
      // The hidden file answers only to its alias, and is refused under it.
      {"hid.sit", OpenMode::kBinaryRead, kFileNotFound},
      {"HID~1.SIT", OpenMode::kBinaryRead, kPathFileAccessError},
      {"HID~1.SIT", OpenMode::kOutput, kPathFileAccessError},
      {"sub.sit", OpenMode::kBinary, kPathFileAccessError},
      {"sub.sit", OpenMode::kBinaryRead, kPathFileAccessError},
      {"sub.sit", OpenMode::kOutput, kPathFileAccessError},
      {"gone.sit", OpenMode::kBinary, kPathFileAccessError},
      {"pipe.sit", OpenMode::kBinary, kPathFileAccessError},
      {"pipe.sit", OpenMode::kOutput, kPathFileAccessError},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_FAILURE(table_.OpenFile(c.name, 1, c.mode), c.failure);
    // A refused open leaves the number unused, which is also what lets each row try number 1
    // again.
    EXPECT_EQ(table_.LinuxPathOf(1), std::nullopt);
  }
  // The four are the hidden file, the directory, the dangling link and the FIFO.
  EXPECT_EQ(EntryCount(), 4u) << "nothing created";
  EXPECT_EQ(ReadFile(".hid.sit"), "secret");
}

TEST_F(FileTableTest, OpensByTheLinuxNameWhatTheDosNamesDoNotFind) {
  WriteFile("Times New Roman.sit", "times");
  WriteFile("helvetica.sit", "helv");
  WriteFile("Fonts 2.sit", "fonts");
  std::filesystem::create_directory(dir_ / "My Fonts");
  WriteFile("My Fonts/Garamond.sit", "gara");
  WriteFile("My Fonts/Garamond Bold.sit", "bold");
  // Takes the last component of the test directory's path, so that one case can go up with ".."
  // and come back down by name. For a directory "/tmp/abc" this would be "abc".
  const std::string here = dir_.path().substr(dir_.path().rfind('/') + 1);

  struct Case {
    std::string name;
    std::string real_name;
  };
  const Case kCases[] = {
      // Refused by the DOS rules (64).
      {"Times New Roman.sit", "Times New Roman.sit"},
      {"TIMES NEW ROMAN.sit", "Times New Roman.sit"},
      {"HELVETICA.sit", "helvetica.sit"},
      {"MY FONTS/GARAMOND BOLD.sit", "My Fonts/Garamond Bold.sit"},
      {dir_.path() + "/My Fonts/Garamond Bold.sit", "My Fonts/Garamond Bold.sit"},
      {"..\\" + here + "\\my fonts\\garamond bold.sit", "My Fonts/Garamond Bold.sit"},
      // No such file among the DOS names (53, or a file binary mode would create), no such
      // directory (76).
      {"fonts 2.sit", "Fonts 2.sit"},
      {"my fonts\\garamond.sit", "My Fonts/Garamond.sit"},
  };
  // Binary mode creates files that are missing, so it could hide a failed lookup behind a new
  // empty file. The path, the contents and the final entry count together show that the existing
  // file was found.
  for (const OpenMode mode : {OpenMode::kBinaryRead, OpenMode::kBinary}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      table_.OpenFile(c.name, 1, mode);
      EXPECT_EQ(table_.LinuxPathOf(1), dir_ / c.real_name);
      // Four bytes are enough to tell the files apart, because each begins differently.
      EXPECT_EQ(Read(1, 4), ReadFile(c.real_name).substr(0, 4));
      table_.CloseFile({1});
    }
  }
  // Three files and the folder "My Fonts"; the files inside the folder are not counted.
  EXPECT_EQ(EntryCount(), 4u) << "nothing created";
}

TEST_F(FileTableTest, LinuxNamesThatNameNothingLeaveTheDosFailure) {
  WriteFile("Times New Roman.sit", "times");
  WriteFile(".Hidden Font.sit", "hidden");
  WriteFile("Wild*Card.sit", "wild");
  WriteFile("Control\x01Name.sit", "control");
  ASSERT_EQ(mkfifo((dir_ / "Named Pipe.sit").c_str(), 0600), 0);
  std::filesystem::create_directory(dir_ / "Some Folder.sit");
  // Binding a Unix socket leaves an entry in the directory that is neither a regular file nor a
  // directory. The descriptor is kept until the cases are done.
  const int unix_socket = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_NE(unix_socket, -1);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = dir_ / "Unix Socket.sit";
  // The address starts out zeroed and the copy stops one byte short of the array, so the path in
  // it stays terminated.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(bind(unix_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

  struct Case {
    std::string name;
    int failure;
  };
  const Case kCases[] = {
      {"Times New Romans.sit", kBadFileName},  // no such file
      {".Hidden Font.sit", kBadFileName},
      {"Named Pipe.sit", kBadFileName},  // a FIFO: never opened, so nothing hangs
      {"Unix Socket.sit", kBadFileName},
      {"Some Folder.sit", kBadFileName},
      {"No Such Folder/Times New Roman.sit", kBadFileName},
      {"no such\\Times.sit", kPathNotFound},
      {"Times.sit", kFileNotFound},
      {"Wild*Card.sit", kBadFileName},  // a pattern is never a Linux name
      {"Control\x01Name.sit", kBadFileName},
      {std::string(5000, 'x') + ".sit", kBadFileName},  // longer than a Linux path may be
  };
  for (const OpenMode mode : {OpenMode::kBinaryRead, OpenMode::kBinary, OpenMode::kOutput}) {
    for (const Case& c : kCases) {
      // The label is cut to 40 characters because one of the names is more than 5000 long.
      SCOPED_TRACE(c.name.substr(0, 40));
      // Binary and output mode create a missing file that the DOS names would find.
      const int failure =
          mode != OpenMode::kBinaryRead && c.failure == kFileNotFound ? 0 : c.failure;
      // The number is compared directly because some rows expect success, which FailureOf reports
      // as 0.
      EXPECT_EQ(FailureOf([&] { table_.OpenFile(c.name, 1, mode); }), failure);
      // Closing a number that isn't open does nothing, so the same call serves rows that opened a
      // file and rows that were refused.
      table_.CloseFile({1});
      // Removes the file just created, so that the next mode finds "Times.sit" missing again and
      // the final count stays at seven.
      if (failure == 0) std::filesystem::remove(dir_ / "Times.sit");
    }
  }
  close(unix_socket);
  // Four files, the FIFO, the folder and the socket.
  EXPECT_EQ(EntryCount(), 7u) << "nothing created";
  EXPECT_EQ(ReadFile(".Hidden Font.sit"), "hidden");
}

// Output mode empties its file at the close, so accepting the input under another of its names
// would destroy it. The test for an open file must therefore compare the files themselves, not
// their spellings.
TEST_F(FileTableTest, OutputModeRefusesTheInputUnderItsLinuxNames) {
  const std::string contents = "the input must survive";
  WriteFile("Times New Roman.sit", contents);
  std::filesystem::create_hard_link(dir_ / "Times New Roman.sit", dir_ / "Hard Link Name.sit");
  std::filesystem::create_symlink("Times New Roman.sit", dir_ / "Soft Link Name.sit");
  // "SHORT.SIT" is a valid DOS name while the link to it is not. The last two cases thus open one
  // side by its DOS name and the other by its Linux name, in both orders.
  WriteFile("SHORT.SIT", contents);
  std::filesystem::create_symlink("SHORT.SIT", dir_ / "Long Link To Short.sit");

  struct Case {
    std::string input;
    std::string output;
  };
  const Case kCases[] = {
      {"Times New Roman.sit", "Times New Roman.sit"}, {"Times New Roman.sit", "Hard Link Name.sit"},
      {"Times New Roman.sit", "soft link name.sit"},  {"Hard Link Name.sit", "TIMESN~1.SIT"},
      {"short.sit", "Long Link To Short.sit"},        {"Long Link To Short.sit", "short.sit"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input + " then " + c.output);
    table_.OpenFile(c.input, 1, OpenMode::kBinaryRead);
    EXPECT_FAILURE(table_.OpenFile(c.output, 2, OpenMode::kOutput), kFileAlreadyOpen);
    // An empty list closes every open number. The contents are read after this, since the close is
    // the moment when an accepted output file would lose them.
    table_.CloseFile({});
    EXPECT_EQ(ReadFile("Times New Roman.sit"), contents);
    EXPECT_EQ(ReadFile("SHORT.SIT"), contents);
  }
}

TEST_F(FileTableTest, CreatesMissingFilesUnderTheNameAsSpelled) {
  struct Case {
    std::string name;
    OpenMode mode;
    std::string real_name;
  };
  // Names are cut to 8.3 but keep their letter case. "abcdefghij" has no dot, so the letters after
  // the eighth become the extension, giving "abcdefgh.ij"; "x.sitx" loses the fourth letter of its
  // extension.
  const Case kCases[] = {
      {"New.Dat", OpenMode::kBinary, "New.Dat"},
      {"fixed.sit", OpenMode::kOutput, "fixed.sit"},
      {"abcdefghij", OpenMode::kBinary, "abcdefgh.ij"},
      {"x.sitx", OpenMode::kOutput, "x.sit"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    table_.OpenFile(c.name, 2, c.mode);
    EXPECT_TRUE(Exists(c.real_name));
    EXPECT_EQ(table_.LinuxPathOf(2), dir_ / c.real_name);
    EXPECT_EQ(table_.FileLength(2), 0);
    // The question about the end is refused in output mode. In binary mode even an empty file
    // answers 0 here, because the indicator is set by a read that falls short and not by the
    // position.
    if (c.mode == OpenMode::kBinary) {
      EXPECT_EQ(table_.AtEndOfFile(2), 0);
    }
    table_.CloseFile({2});
    EXPECT_EQ(ReadFile(c.real_name), "");
  }
  EXPECT_EQ(EntryCount(), std::size(kCases)) << "no upper-case twin";
}

TEST_F(FileTableTest, AnExistingFileKeepsItsOwnName) {
  WriteFile("FIXED.SIT", "old contents");
  table_.OpenFile("fixed.sit", 2, OpenMode::kOutput);
  // Output mode keeps the contents until the close.
  EXPECT_EQ(table_.FileLength(2), 12);
  EXPECT_EQ(ReadFile("FIXED.SIT"), "old contents");
  table_.CloseFile({2});
  EXPECT_EQ(ReadFile("FIXED.SIT"), "");
  // The existing upper-case file was used, so no second file appeared under the spelling given to
  // OpenFile.
  EXPECT_FALSE(Exists("fixed.sit"));

  // The repair's sequence: emptied, then written from its first byte.
  WriteFile("FIXED.SIT", "a longer leftover from an earlier run");
  // Binary mode doesn't cut a file when it opens it. Writing "new" straight away would replace
  // three of the 37 leftover bytes and keep the other 34, hence the open for output and the close
  // beforehand.
  table_.OpenFile("fixed.sit", 2, OpenMode::kOutput);
  table_.CloseFile({2});
  table_.OpenFile("fixed.sit", 2, OpenMode::kBinary);
  table_.WriteFrom(2, "new");
  table_.CloseFile({});
  EXPECT_EQ(ReadFile("FIXED.SIT"), "new");
}

TEST_F(FileTableTest, ShortReadsZeroFillAndSetTheEndOfFileIndicator) {
  const std::string contents = PatternBytes(100);
  WriteFile("input.sit", contents);
  table_.OpenFile("input.sit", 1, OpenMode::kBinaryRead);
  EXPECT_EQ(table_.AtEndOfFile(1), 0);

  // 143 bytes are asked for and 100 exist, so the last 43 are filled with zeros. -1 means that the
  // indicator is set and 0 that it is clear.
  EXPECT_EQ(Read(1, 143), contents + std::string(43, '\0'));
  EXPECT_EQ(table_.AtEndOfFile(1), -1);
  // At the end: every byte becomes 0 and the position stays.
  EXPECT_EQ(Read(1, 7), std::string(7, '\0'));
  EXPECT_EQ(table_.AtEndOfFile(1), -1);
  // An empty target moves nothing and keeps the indicator.
  std::string empty;
  table_.ReadInto(1, empty);
  EXPECT_EQ(empty, "");
  EXPECT_EQ(table_.AtEndOfFile(1), -1);
  EXPECT_EQ(table_.FileLength(1), 100);
}

TEST_F(FileTableTest, AReadUpToTheEndLeavesTheIndicatorClear) {
  const std::string contents = PatternBytes(10);
  WriteFile("input.sit", contents);
  table_.OpenFile("input.sit", 1, OpenMode::kBinaryRead);
  EXPECT_EQ(Read(1, 4), contents.substr(0, 4));
  // The length is asked for without moving the position.
  EXPECT_EQ(table_.FileLength(1), 10);
  // Reading 4 and then 6 bytes ends exactly at the length of 10. Both reads were filled
  // completely, so the indicator stays clear until something past the end is asked for.
  EXPECT_EQ(Read(1, 6), contents.substr(4));
  EXPECT_EQ(table_.AtEndOfFile(1), 0);
  std::string empty;
  // An empty read at the end doesn't count as falling short; the one-byte read after it does.
  table_.ReadInto(1, empty);
  EXPECT_EQ(table_.AtEndOfFile(1), 0);
  EXPECT_EQ(Read(1, 1), std::string(1, '\0'));
  EXPECT_EQ(table_.AtEndOfFile(1), -1);
}

TEST_F(FileTableTest, WritesAndFullReadsClearTheIndicator) {
  WriteFile("data.bin", "0123456789");
  // Binary mode may open one file under several numbers.
  table_.OpenFile("data.bin", 1, OpenMode::kBinary);
  // The two numbers share the file but not the position, which the last part of this test relies
  // on.
  table_.OpenFile("DATA.BIN", 2, OpenMode::kBinary);

  // Twelve bytes are asked for and ten exist. The position stops at 10, not at 12, so the next
  // write appends without leaving a gap.
  EXPECT_EQ(Read(1, 12), std::string("0123456789") + std::string(2, '\0'));
  EXPECT_EQ(table_.AtEndOfFile(1), -1);
  table_.WriteFrom(1, "");
  EXPECT_EQ(table_.AtEndOfFile(1), -1) << "an empty write changes nothing";
  table_.WriteFrom(1, "AB");
  EXPECT_EQ(table_.AtEndOfFile(1), 0);
  EXPECT_EQ(ReadFile("data.bin"), "0123456789AB") << "written at the position the read left";

  // File 1 stands at 12 after its write, which is now the end, so the read gets nothing and sets
  // the indicator again.
  EXPECT_EQ(Read(1, 3), std::string(3, '\0'));
  EXPECT_EQ(table_.AtEndOfFile(1), -1);
  // File 2 makes the file longer; file 1 then reads a full string.
  EXPECT_EQ(Read(2, 12), "0123456789AB");
  // File 2 has read up to 12 and writes bytes 12 to 14. File 1 still stands at 12, so its next
  // read returns just these three and clears its indicator.
  table_.WriteFrom(2, "CDE");
  EXPECT_EQ(Read(1, 3), "CDE");
  EXPECT_EQ(table_.AtEndOfFile(1), 0);
  EXPECT_EQ(table_.FileLength(1), 15);
}

TEST_F(FileTableTest, OutputModeRefusesAFileThatIsOpenUnderAnyName) {
  const std::string contents = "the input must survive";
  WriteFile("fonts.sit", contents);
  std::filesystem::create_hard_link(dir_ / "fonts.sit", dir_ / "hard.sit");
  std::filesystem::create_symlink("fonts.sit", dir_ / "soft.sit");
  std::filesystem::create_directory(dir_ / "Sub");
  std::filesystem::create_directory_symlink(dir_.path(), dir_ / "Sub/up");

  struct Case {
    std::string open_as;
    OpenMode open_mode;
    std::string output_name;
  };
  const Case kCases[] = {
      {"fonts.sit", OpenMode::kBinaryRead, "fonts.sit"},
      {"fonts.sit", OpenMode::kBinary, "FONTS.SIT"},
      {"fonts.sit", OpenMode::kOutput, "Fonts.Sit"},
      {"fonts.sit", OpenMode::kBinaryRead, "hard.sit"},
      {"hard.sit", OpenMode::kBinary, "soft.sit"},
      {"fonts.sit", OpenMode::kBinaryRead, "sub\\up\\fonts.sit"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.open_as + " then " + c.output_name);
    table_.OpenFile(c.open_as, 1, c.open_mode);
    // The file itself is what counts: number 2 is free, yet the open fails because number 1 holds
    // the same file.
    EXPECT_FAILURE(table_.OpenFile(c.output_name, 2, OpenMode::kOutput), kFileAlreadyOpen);
    EXPECT_EQ(table_.LinuxPathOf(2), std::nullopt);
    // Binary mode makes no such test.
    table_.OpenFile(c.output_name, 3, OpenMode::kBinary);
    EXPECT_EQ(ReadFile("fonts.sit"), contents);
    table_.CloseFile({3, 1});
    // In the case where number 1 was opened for output, the close has just emptied the file, so
    // the contents are restored for the next case.
    WriteFile("fonts.sit", contents);
  }
}

// Several rows are wrong in two ways at once, and the failure they expect shows which check runs
// first. "a?.sit" under number 0 reports the name, while "LPT1:" under number 0 reports the number
// and not the device.
TEST_F(FileTableTest, OpenFailsInTheOrderOfItsSteps) {
  WriteFile("taken.sit", "x");
  std::filesystem::create_directory(dir_ / "Sub");
  // Number 1 stays occupied for the whole table, as the rows that expect kFileAlreadyOpen need.
  table_.OpenFile("taken.sit", 1, OpenMode::kBinary);

  struct Case {
    std::string name;
    int number;
    OpenMode mode;
    int failure;
  };
  const Case kCases[] = {
      // The name comes first.
      {"a?.sit", 2, OpenMode::kBinary, kBadFileName},
      {"*.sit", 2, OpenMode::kBinaryRead, kBadFileName},
      {"foo.sit.sit", 2, OpenMode::kBinary, kBadFileName},
      {"", 2, OpenMode::kBinary, kBadFileName},
      {"sub\\", 2, OpenMode::kOutput, kBadFileName},
      {"LPT4:", 2, OpenMode::kBinary, kBadFileName},
      {"a?.sit", 0, OpenMode::kBinary, kBadFileName},
      {"D:x.sit", 0, OpenMode::kBinary, kDeviceUnavailable},
      {"D:\\x.sit", 0, OpenMode::kBinary, kDeviceUnavailable},
      // Then the number.
      {"x.sit", 0, OpenMode::kBinary, kBadFileNameOrNumber},
      {"x.sit", 256, OpenMode::kBinary, kBadFileNameOrNumber},
      {"x.sit", -1, OpenMode::kBinaryRead, kBadFileNameOrNumber},
      {"LPT1:", 0, OpenMode::kBinary, kBadFileNameOrNumber},
      {"x.sit", 1, OpenMode::kBinary, kFileAlreadyOpen},
      {"LPT1:", 1, OpenMode::kBinary, kFileAlreadyOpen},
      // Then the devices, in any case.
      {"LPT1:", 2, OpenMode::kBinary, kBadFileMode},
      {"lpt2:", 2, OpenMode::kBinaryRead, kBadFileMode},
      {"Lpt3:x", 2, OpenMode::kBinary, kBadFileMode},
      {"kybd:", 2, OpenMode::kBinary, kBadFileMode},
      {"SCRN:", 2, OpenMode::kBinaryRead, kBadFileMode},
      {"cons:", 2, OpenMode::kBinary, kBadFileMode},
      {"COM1:", 2, OpenMode::kBinary, kDeviceUnavailable},
      {"com2:", 2, OpenMode::kBinaryRead, kDeviceUnavailable},
      {"Pipe:", 2, OpenMode::kBinary, kDeviceUnavailable},
      // Then the file system.
      {"nodir\\x.sit", 2, OpenMode::kBinary, kPathNotFound},
      {"nodir\\x.sit", 2, OpenMode::kOutput, kPathNotFound},
      {"taken.sit\\x.sit", 2, OpenMode::kBinary, kPathNotFound},
      {"missing.sit", 2, OpenMode::kBinaryRead, kFileNotFound},
      {"sub", 2, OpenMode::kBinary, kPathFileAccessError},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name + " as " + std::to_string(c.number));
    EXPECT_FAILURE(table_.OpenFile(c.name, c.number, c.mode), c.failure);
    EXPECT_EQ(table_.LinuxPathOf(2), std::nullopt);
  }
  EXPECT_EQ(EntryCount(), 2u) << "nothing created";
  // The refused attempts to use number 1 again have left its first file in place.
  EXPECT_EQ(table_.LinuxPathOf(1), dir_ / "taken.sit");
}

TEST_F(FileTableTest, TheLastFileNumberIs255) {
  WriteFile("edge.sit", "abc");
  table_.OpenFile("edge.sit", 255, OpenMode::kBinaryRead);
  EXPECT_EQ(table_.FileLength(255), 3);
  table_.CloseFile({255});
  // After the close the number is in range but empty, and it fails in the same way as a number
  // outside the range.
  EXPECT_FAILURE(table_.FileLength(255), kBadFileNameOrNumber);
}

TEST_F(FileTableTest, TransfersNeedAnOpenFileInABinaryMode) {
  WriteFile("out.sit", "contents");
  table_.OpenFile("out.sit", 2, OpenMode::kOutput);
  std::string target(4, ' ');
  // 1 and 3 are valid but not open; 0, 256 and -5 can't hold a file at all. Both kinds raise the
  // same failure.
  for (int number : {0, 1, 3, 256, -5}) {
    SCOPED_TRACE(number);
    EXPECT_FAILURE(table_.ReadInto(number, target), kBadFileNameOrNumber);
    EXPECT_FAILURE(table_.WriteFrom(number, "x"), kBadFileNameOrNumber);
    EXPECT_FAILURE(table_.FileLength(number), kBadFileNameOrNumber);
    // Number 0 has a meaning of its own here: it asks about standard input, which
    // NumberZeroAsksAboutStandardInput covers.
    if (number != 0) {
      EXPECT_FAILURE(table_.AtEndOfFile(number), kBadFileNameOrNumber);
    }
  }
  // Number 2 is open, so the check of the number passes and the mode is what refuses these calls.
  // FileLength, below, is allowed in output mode too.
  EXPECT_FAILURE(table_.ReadInto(2, target), kBadFileMode);
  EXPECT_FAILURE(table_.WriteFrom(2, "x"), kBadFileMode);
  EXPECT_FAILURE(table_.AtEndOfFile(2), kBadFileMode);
  EXPECT_EQ(table_.FileLength(2), 8);
  EXPECT_EQ(ReadFile("out.sit"), "contents");
}

TEST_F(FileTableTest, AWriteToAFileOpenForReadingIsRefused) {
  WriteFile("input.sit", "abc");
  table_.OpenFile("input.sit", 1, OpenMode::kBinaryRead);
  // This failure leaves the file open and its position unchanged, unlike a full disk, which closes
  // the file.
  EXPECT_FAILURE(table_.WriteFrom(1, "x"), kPathFileAccessError);
  EXPECT_EQ(Read(1, 3), "abc") << "the file stays open at its position";
  EXPECT_EQ(ReadFile("input.sit"), "abc");
}

TEST_F(FileTableTest, ClosingPassesOverNumbersThatAreNotOpen) {
  for (const char* name : {"a.sit", "b.sit", "c.sit"}) WriteFile(name, "x");
  table_.OpenFile("a.sit", 1, OpenMode::kBinary);
  table_.OpenFile("b.sit", 2, OpenMode::kBinaryRead);
  table_.OpenFile("c.sit", 3, OpenMode::kOutput);
  // The list holds a repeated number, one that was never opened, 0 and one above the range. None
  // of them raises a failure, and only number 2 is closed.
  table_.CloseFile({2, 7, 2, 0, 300});
  EXPECT_EQ(table_.LinuxPathOf(2), std::nullopt);
  EXPECT_TRUE(table_.LinuxPathOf(1).has_value());
  table_.CloseFile({});
  EXPECT_EQ(table_.LinuxPathOf(1), std::nullopt);
  EXPECT_EQ(table_.LinuxPathOf(3), std::nullopt);
  EXPECT_EQ(ReadFile("c.sit"), "") << "closing all empties output files too";
  table_.CloseFile({});
  // Every number is free again.
  table_.OpenFile("a.sit", 3, OpenMode::kBinary);
}

// Closing works through the list in order and stops at the first failure. The number that failed
// is freed all the same, so that it can be used again, while the later ones are left alone.
TEST(FileTableFaults, AFailedEmptyingStillFreesTheNumber) {
  struct Case {
    int error;
    int failure;
  };
  const Case kCases[] = {{ETXTBSY, kPermissionDenied}, {EACCES, kPathFileAccessError}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.error);
    testing::FakeFileSystem file_system;
    file_system.AddFile("out.sit", "kept");
    file_system.AddFile("other.sit", "x");
    // Makes the first truncation fail, which is the one that the close of "out.sit" asks for.
    file_system.FailCall(testing::Call::kTruncate, 1, c.error);
    DosDrive drive(file_system);
    FileTable table(drive, [] { return std::nullopt; });
    table.OpenFile("out.sit", 1, OpenMode::kOutput);
    table.OpenFile("other.sit", 2, OpenMode::kOutput);
    EXPECT_FAILURE(table.CloseFile({1, 2}), c.failure);
    EXPECT_EQ(table.LinuxPathOf(1), std::nullopt);
    EXPECT_TRUE(table.LinuxPathOf(2).has_value()) << "the numbers after it stay open";
    // Opening number 1 again proves that it is free. The contents are still there because the cut
    // never took place.
    table.OpenFile("out.sit", 1, OpenMode::kBinary);
    EXPECT_EQ(file_system.Contents("out.sit"), "kept");
  }
}

TEST_F(FileTableTest, NumberZeroAsksAboutStandardInput) {
  // Standard input is the console.
  standard_input_at_end_ = std::nullopt;
  EXPECT_FAILURE(table_.AtEndOfFile(0), kBadFileNameOrNumber);
  standard_input_at_end_ = true;
  EXPECT_EQ(table_.AtEndOfFile(0), -1);
  standard_input_at_end_ = false;
  EXPECT_EQ(table_.AtEndOfFile(0), 0);
}

// 2,147,483,648. The highest position allowed is one less, which is also the largest signed 32-bit
// number.
constexpr std::int64_t kPositionLimit = std::int64_t{1} << 31;

TEST_F(FileTableTest, LengthsReachUpTo2To31Bytes) {
  struct Case {
    std::int64_t size;
    int failure;
  };
  const Case kCases[] = {{kPositionLimit - 1, 0}, {kPositionLimit, kBadRecordNumber}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.size);
    WriteFile("big.sit", "");
    // Growing the file this way sets its length without writing any data, so on a file system with
    // sparse files it takes hardly any room.
    std::filesystem::resize_file(dir_ / "big.sit", static_cast<std::uintmax_t>(c.size));
    table_.OpenFile("big.sit", 1, OpenMode::kBinaryRead);
    if (c.failure == 0) {
      EXPECT_EQ(table_.FileLength(1), c.size);
    } else {
      EXPECT_FAILURE(table_.FileLength(1), c.failure);
    }
    table_.CloseFile({1});
  }
}

// On the fake, whose zeros take no room: a real disk takes seconds to read 2 GiB.
TEST(FileTableLimits, PositionsStayBelow2To31) {
  testing::FakeFileSystem file_system;
  file_system.AddFile("big.sit");
  // The file goes 16 bytes past the limit, so the failures below come from the limit and not from
  // the end of the file.
  file_system.SetSize("big.sit", kPositionLimit + 16);
  DosDrive drive(file_system);
  FileTable table(drive, [] { return std::nullopt; });
  table.OpenFile("big.sit", 1, OpenMode::kBinary);
  EXPECT_FAILURE(table.FileLength(1), kBadRecordNumber);

  // Reads carry the position to the byte before the limit.
  constexpr std::size_t kChunk = std::size_t{1} << 24;
  std::string chunk(kChunk, '?');
  // A chunk is 2^24 bytes and 128 of them would reach the limit exactly. The condition is strict,
  // so the loop reads 127, and the shorter read after it covers all but the last byte.
  for (std::int64_t read = 0; read + static_cast<std::int64_t>(kChunk) < kPositionLimit;
       read += static_cast<std::int64_t>(kChunk)) {
    table.ReadInto(1, chunk);
  }
  // 127 full chunks and one that is a byte short bring the position to 2^31 - 1.
  chunk.resize(kChunk - 1);
  table.ReadInto(1, chunk);
  EXPECT_EQ(table.AtEndOfFile(1), 0);

  // One more byte would reach 2^31: the bytes move, the position stays, the file stays open.
  std::string one(1, '?');
  EXPECT_FAILURE(table.ReadInto(1, one), kBadRecordNumber);
  // The '?' has become a zero, so the byte was delivered even though the call raised a failure.
  EXPECT_EQ(one, std::string(1, '\0'));
  EXPECT_FAILURE(table.WriteFrom(1, "x"), kBadRecordNumber);
  EXPECT_FAILURE(table.WriteFrom(1, "y"), kBadRecordNumber);
  EXPECT_TRUE(table.LinuxPathOf(1).has_value());
  // The check goes through the file system directly, because the table's own position can't move
  // past the limit.
  const SystemResult<int> reader = file_system.Open("big.sit", Access::kReadOnly);
  ASSERT_TRUE(reader.ok());
  std::string last(2, '?');
  // Two bytes are read: the last one below the limit, which holds the second write, and the one at
  // 2^31, which must still be zero.
  EXPECT_EQ(file_system.ReadAt(reader.value, last, kPositionLimit - 1).value, 2u);
  EXPECT_EQ(last, std::string("y\0", 2)) << "both writes went to the last byte below the limit";
  file_system.Close(reader.value);
}

TEST_F(FileTableTest, AReadOnlyFileOpensForReadingOnly) {
  WriteFile("ro.sit", "hello");
  std::filesystem::permissions(dir_ / "ro.sit", std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::group_read |
                                                    std::filesystem::perms::others_read);
  std::filesystem::create_directory(dir_ / "locked");
  // This leaves read and search permission, so the child can look names up in the directory but
  // can't create any there.
  std::filesystem::permissions(dir_ / "locked", std::filesystem::perms::all &
                                                    ~std::filesystem::perms::owner_write &
                                                    ~std::filesystem::perms::group_write &
                                                    ~std::filesystem::perms::others_write);
  // The child must reach the directory: mkdtemp made it for root alone.
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);

  // The child builds its own table and gives a different number for each step that goes wrong. The
  // parent sees only that number and the files left on disk.
  const std::optional<int> status = testing::RunAsUnprivilegedUser([] {
    PosixFileSystem file_system;
    DosDrive drive(file_system);
    FileTable table(drive, [] { return std::nullopt; });
    // Binary mode settles for read access when writing is refused, so the open succeeds and only
    // the later write fails.
    if (FailureOf([&] { table.OpenFile("ro.sit", 1, OpenMode::kBinary); }) != 0) return 1;
    std::string target(5, ' ');
    table.ReadInto(1, target);
    if (target != "hello") return 2;
    if (FailureOf([&] { table.WriteFrom(1, "x"); }) != kPathFileAccessError) return 3;
    if (!table.LinuxPathOf(1)) return 4;
    table.CloseFile({1});
    if (FailureOf([&] { table.OpenFile("ro.sit", 1, OpenMode::kBinaryRead); }) != 0) return 5;
    if (FailureOf([&] { table.WriteFrom(1, "x"); }) != kPathFileAccessError) return 6;
    table.CloseFile({1});
    // Output mode has no use for a file that it can only read, so here the refusal surfaces at the
    // open.
    if (FailureOf([&] { table.OpenFile("ro.sit", 2, OpenMode::kOutput); }) !=
        kPathFileAccessError) {
      return 7;
    }
    // A creation refused by the directory.
    for (OpenMode mode : {OpenMode::kBinary, OpenMode::kOutput}) {
      if (FailureOf([&] { table.OpenFile("locked\\new.sit", 3, mode); }) != kPathFileAccessError) {
        return 8;
      }
    }
    // 9 means that a refused open still left a file under its number.
    return table.LinuxPathOf(2) || table.LinuxPathOf(3) ? 9 : 0;
  });
  if (!status) GTEST_SKIP() << "needs root to run a child as an unprivileged user";
  EXPECT_EQ(*status, 0) << "the number of the step that went wrong";
  EXPECT_EQ(ReadFile("ro.sit"), "hello");
  EXPECT_FALSE(Exists("locked/new.sit"));
}

TEST_F(FileTableTest, AFullDiskClosesTheFileThenFails) {
  const std::string mount_point = dir_ / "Full";
  std::filesystem::create_directory(mount_point);
  // The disk holds 64 KiB and the pattern below is 256 KiB, so the second write is sure to run out
  // of room after the first has fitted.
  testing::SmallDisk disk(mount_point, "64k");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();

  const std::string bytes = PatternBytes(256 * 1024);
  table_.OpenFile("full\\out.sit", 2, OpenMode::kBinary);
  table_.WriteFrom(2, bytes.substr(0, 1000));
  EXPECT_FAILURE(table_.WriteFrom(2, bytes.substr(1000)), kDiskFull);
  // A full disk closes the file as part of the failure. The later CloseFile for the same number
  // finds nothing open and passes over it.
  EXPECT_EQ(table_.LinuxPathOf(2), std::nullopt);
  EXPECT_FAILURE(table_.FileLength(2), kBadFileNameOrNumber);
  table_.CloseFile({2});

  // The bytes written stay.
  const std::string written = ReadFile("Full/out.sit");
  EXPECT_GT(written.size(), 1000u);
  EXPECT_LT(written.size(), bytes.size());
  EXPECT_EQ(written, bytes.substr(0, written.size()));

  // On the full disk a write past the end takes nothing at all.
  table_.OpenFile("full\\out.sit", 2, OpenMode::kBinary);
  // Asking for one byte more than the file holds brings the position to its end, so the next write
  // would have to make the file longer.
  std::string target(written.size() + 1, ' ');
  table_.ReadInto(2, target);
  EXPECT_FAILURE(table_.WriteFrom(2, "more"), kDiskFull);
  EXPECT_EQ(table_.LinuxPathOf(2), std::nullopt);
  EXPECT_TRUE(std::filesystem::remove(mount_point + "/out.sit"));
}

TEST_F(FileTableTest, AnEnteredOutputFileIsOpenUnderItsName) {
  // Finding the place neither creates the file nor takes the number. Both are left to the caller,
  // who creates the file and then enters it.
  const FileTable::OutputPlace place = table_.LocateOutput("fixed.sit", 2);
  EXPECT_FALSE(place.exists);
  // O_EXCL makes this open fail if the file is already there, so it also proves that LocateOutput
  // didn't create it.
  const int fd = open(place.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  table_.EnterOutput(2, fd, place);
  EXPECT_EQ(table_.LinuxPathOf(2), place.path);
  // Output mode would empty it at its close.
  EXPECT_FAILURE(table_.OpenFile("FIXED.SIT", 3, OpenMode::kOutput), kFileAlreadyOpen);
  table_.CloseFile({2});
  close(fd);
}

}  // namespace
}  // namespace kelmar
