#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/dos_drive.h"
#include "files/file_system.h"

namespace kelmar {

/// The modes of OpenFile: binary (read and write, created when missing), binary reading
/// (read only, must exist) and output (emptied when closed).
enum class OpenMode { kBinary, kBinaryRead, kOutput };

/// The only file numbers that can be open.
constexpr int kFirstFileNumber = 1;
constexpr int kLastFileNumber = 255;

/// The run's open files by number, 1 to 255. Reads and writes are unbuffered: each is one
/// positioned request straight into or out of the caller's string. Every operation raises its
/// numbered failure instead of returning one.
class FileTable {
 public:
  /// Whether standard input is at its end, for AtEndOfFile(0); nullopt when it is the console.
  using StandardInputAtEnd = std::function<std::optional<bool>()>;

  FileTable(DosDrive& drive, StandardInputAtEnd standard_input_at_end);
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  /// Opens `name` under `number`, creating a missing file except in binary reading mode.
  /// Failures 52-55, 64, 67, 68, 70, 75, 76 and those of a full or failing disk. Output mode
  /// refuses (55) a file that is open already under its full name or as the same Linux file.
  /// A file it creates in output mode is the run's partial output from before the create on.
  void OpenFile(std::string_view name, int number, OpenMode mode);
  /// Closes the numbers in order (all open files when empty), passing over those not open; a
  /// file in output mode is emptied first. Failures 70 or 75, with the number freed all the same.
  void CloseFile(std::vector<int> numbers);
  /// Reads target.size() bytes at the file's position; a short read zero-fills the rest and sets
  /// the end-of-file indicator. Failures 52, 54, 63, 70, 75.
  void ReadInto(int number, std::string& target);
  /// Writes all of `source` at the file's position. Failures 52, 54, 63, 70, 75; 61 when fewer
  /// bytes were written, after the file was closed and its number freed.
  void WriteFrom(int number, std::string_view source);
  /// The file's size in bytes. Failure 52; 63 for 2^31 bytes or more.
  std::int32_t FileLength(int number);
  /// -1 when the end-of-file indicator is set, 0 when clear; number 0 asks about standard input.
  /// Failures 52, and 54 for a file in output mode.
  std::int16_t AtEndOfFile(int number);

  /// The absolute Linux path of an open file.
  std::optional<std::string> LinuxPathOf(int number) const;
  /// How far reads and writes of `number` have come; failure 52 when it is not open.
  std::int64_t Position(int number) const;

  /// Where an output file `name` goes, found with the checks of an output-mode open under
  /// `number` (52, 55, 64, 68, 75, 76); nothing is created or opened.
  struct OutputPlace {
    std::string directory;  // the Linux path of its folder
    std::string path;       // the Linux path it takes: an earlier file's own, else as spelled
    std::string full_name;
    bool exists = false;  // an earlier file is there
    FileIdentity folder_identity;           // of the folder, as it was read
    std::vector<std::string> hidden_names;  // of the folder's entries, as it was read
  };
  OutputPlace LocateOutput(std::string_view name, int number) const;
  /// Enters `fd`, opened for writing by an owner who also closes it, under `number` in binary
  /// mode, positioned at its first byte.
  void EnterOutput(int number, int fd, const OutputPlace& place);

 private:
  struct OpenFileRecord {
    OpenMode mode = OpenMode::kBinary;
    Access access = Access::kReadOnly;
    FileHandle handle;
    std::string full_name;
    std::string linux_path;
    FileIdentity identity;
    std::int64_t position = 0;  // always below 2^31
    bool end_of_file = false;
    bool truncation_pending = false;
  };

  // Where an open finds its file, before anything is created or opened.
  struct Location {
    FullName full;                      // as the DOS rules resolve the name
    DosDirectory* directory = nullptr;  // that holds the file, or is to
    std::optional<DosEntry> entry;      // the file, when it exists
    bool by_linux_name = false;         // found by its Linux name: `full` does not name it
  };

  // The failures of an open before its file is created or opened, in their order, and where
  // the file is.
  Location Locate(std::string_view name, int number, OpenMode mode, Listings& listings) const;
  // Looks for the file of `location.full` in its directory, then by its Linux name.
  void FindInDirectory(std::string_view name, OpenMode mode, Listings& listings,
                       Location& location) const;
  // Finds `name` as a Linux path, into `location`; false when it names no file.
  bool FindByLinuxName(std::string_view name, Listings& listings, Location& location) const;
  // Creates the located file when it is missing, opens it and enters its record.
  void Open(const Location& location, int number, OpenMode mode);
  // The record of an open file in one of the binary modes; 52 or 54 otherwise.
  OpenFileRecord& BinaryRecord(int number);
  // Opens an existing file with the access of `mode`, narrowing in binary mode.
  SystemResult<int> OpenExisting(const std::string& path, OpenMode mode, Access& access);
  // Empties (when pending) and closes a record that has left the table.
  void Finish(OpenFileRecord& record);

  DosDrive& drive_;
  FileSystem& file_system_;
  StandardInputAtEnd standard_input_at_end_;
  std::map<int, OpenFileRecord> files_;
};

}  // namespace kelmar
