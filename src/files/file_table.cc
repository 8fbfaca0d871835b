#include "files/file_table.h"

#include <algorithm>
#include <array>
#include <utility>

#include "failures/failure.h"

namespace kelmar {
namespace {

// Positions stay below 2^31, the reach of a 32-bit signed offset.
constexpr std::int64_t kPositionLimit = std::int64_t{1} << 31;

// The fifth character of a device name.
constexpr std::size_t kDeviceColon = 4;

enum class Device { kNone, kBadMode, kUnavailable };

struct DeviceName {
  std::string_view name;
  Device device;
};

constexpr std::array<DeviceName, 9> kDeviceNames = {{
    {"KYBD", Device::kBadMode},
    {"SCRN", Device::kBadMode},
    {"CONS", Device::kBadMode},
    {"LPT1", Device::kBadMode},
    {"LPT2", Device::kBadMode},
    {"LPT3", Device::kBadMode},
    {"COM1", Device::kUnavailable},
    {"COM2", Device::kUnavailable},
    {"PIPE", Device::kUnavailable},
}};

// The character device a name stands for: its first four characters, in any case, and ":".
Device DeviceOf(std::string_view name) {
  if (name.size() <= kDeviceColon || name[kDeviceColon] != ':') return Device::kNone;
  for (const DeviceName& device : kDeviceNames) {
    if (SameDosName(name.substr(0, kDeviceColon), device.name)) return device.device;
  }
  return Device::kNone;
}

bool IsValidNumber(int number) { return number >= kFirstFileNumber && number <= kLastFileNumber; }

ErrorSite OpenSite(OpenMode mode) {
  switch (mode) {
    case OpenMode::kBinary:
      return ErrorSite::kBinaryOpen;
    case OpenMode::kBinaryRead:
      return ErrorSite::kReadingOpen;
    case OpenMode::kOutput:
      return ErrorSite::kOutputOpen;
  }
  return ErrorSite::kBinaryOpen;
}

}  // namespace

FileTable::FileTable(DosDrive& drive, StandardInputAtEnd standard_input_at_end)
    : drive_(drive),
      file_system_(drive.file_system()),
      standard_input_at_end_(std::move(standard_input_at_end)) {}

void FileTable::OpenFile(std::string_view name, int number, OpenMode mode) {
  // Every directory this open lists, each once, for the DOS names and the Linux names alike.
  Listings listings;
  const Location location = Locate(name, number, mode, listings);
  Open(location, number, mode);
}

bool FileTable::FindByLinuxName(std::string_view name, Listings& listings,
                                Location& location) const {
  // A name the DOS rules do not find may still be the Linux name of a file; a pattern never is.
  if (name.find_first_of("*?") != std::string_view::npos) return false;
  auto found = drive_.FindLinuxFile(name, listings);
  if (!found) return false;
  location.directory = found->first;
  location.entry = std::move(found->second);
  location.by_linux_name = true;
  return true;
}

FileTable::Location FileTable::Locate(std::string_view name, int number, OpenMode mode,
                                      Listings& listings) const {
  const Device device = DeviceOf(name);
  Location location;
  if (device == Device::kNone) {
    Resolution resolved = drive_.TryResolve(name);
    // A name that ends at a directory names no file.
    if (resolved.failure == 0 &&
        (resolved.full.has_wildcard || resolved.full.last_part().empty())) {
      resolved.failure = kBadFileName;
    }
    if (resolved.failure == kBadFileName && !FindByLinuxName(name, listings, location)) {
      RaiseFailure(kBadFileName);
    }
    if (resolved.failure == kDeviceUnavailable) RaiseFailure(kDeviceUnavailable);
    location.full = std::move(resolved.full);
  }
  if (!IsValidNumber(number)) RaiseFailure(kBadFileNameOrNumber);
  if (files_.count(number) != 0) RaiseFailure(kFileAlreadyOpen);
  // Linux has none of these devices; their names stay refused as they always were.
  if (device == Device::kBadMode) RaiseFailure(kBadFileMode);
  if (device == Device::kUnavailable) RaiseFailure(kDeviceUnavailable);

  if (!location.by_linux_name) {
    // Output mode empties the file at its close, so it must not be one that is open already.
    if (mode == OpenMode::kOutput) {
      for (const auto& [open_number, record] : files_) {
        if (record.full_name == location.full.text) RaiseFailure(kFileAlreadyOpen);
      }
    }
    FindInDirectory(name, mode, listings, location);
  }
  if (location.entry) {
    // Directories, hidden and system entries are never opened as files.
    if (!location.entry->is_file() || location.entry->hidden) RaiseFailure(kPathFileAccessError);
    // A link or another name of an open file is the same file.
    if (mode == OpenMode::kOutput) {
      for (const auto& [open_number, record] : files_) {
        if (record.identity == location.entry->identity) RaiseFailure(kFileAlreadyOpen);
      }
    }
  }
  return location;
}

void FileTable::FindInDirectory(std::string_view name, OpenMode mode, Listings& listings,
                                Location& location) const {
  const SystemResult<DosDirectory*> found = drive_.FindDirectory(location.full, listings);
  if (!found.ok()) {
    // Only a path the DOS names do not find may be a Linux one; a folder that cannot be
    // read is a failure of its own.
    const int failure = FailureForError(found.error, ErrorSite::kDirectoryOnTheWay);
    if (failure != kPathNotFound || !FindByLinuxName(name, listings, location)) {
      RaiseFailure(failure);
    }
    return;
  }
  location.directory = found.value;
  location.entry = location.directory->Find(location.full.last_part());
  // Before a file is created, too: "fonts 2.sit" is "Fonts 2.sit", not a twin of it.
  if (!location.entry && !FindByLinuxName(name, listings, location) &&
      mode == OpenMode::kBinaryRead) {
    RaiseFailure(kFileNotFound);
  }
}

void FileTable::Open(const Location& location, int number, OpenMode mode) {
  std::string path;
  if (location.entry) {
    path = location.directory->PathOf(location.entry->real_name);
  } else {
    // Created under the name as the caller spelled it: "fixed.sit", not "FIXED.SIT".
    path = location.directory->PathOf(location.full.spelled_last_part);
    const SystemStatus created = file_system_.CreateExclusive(path);
    if (!created.ok()) RaiseSystemFailure(created.error, OpenSite(mode));
    // The run's listing of the folder holds it from now on.
    location.directory->Added(location.full.spelled_last_part);
  }

  OpenFileRecord record;
  record.mode = mode;
  const SystemResult<int> opened = OpenExisting(path, mode, record.access);
  if (!opened.ok()) RaiseSystemFailure(opened.error, OpenSite(mode));
  record.handle = FileHandle(file_system_, opened.value);
  const SystemResult<FileIdentity> identity = file_system_.Identity(opened.value);
  if (!identity.ok()) RaiseSystemFailure(identity.error, OpenSite(mode));
  record.identity = identity.value;
  // A file found by its Linux name has no DOS full name; its identity stands for it.
  record.full_name = location.by_linux_name ? path : location.full.text;
  record.linux_path = std::move(path);
  record.truncation_pending = mode == OpenMode::kOutput;
  files_.emplace(number, std::move(record));
}

SystemResult<int> FileTable::OpenExisting(const std::string& path, OpenMode mode, Access& access) {
  switch (mode) {
    case OpenMode::kBinaryRead:
      access = Access::kReadOnly;
      return file_system_.Open(path, access);
    case OpenMode::kOutput:
      access = Access::kWriteOnly;
      return file_system_.Open(path, access);
    case OpenMode::kBinary:
      break;
  }
  SystemResult<int> opened;
  for (Access narrower : {Access::kReadWrite, Access::kWriteOnly, Access::kReadOnly}) {
    access = narrower;
    opened = file_system_.Open(path, access);
    if (opened.ok() || !IsAccessRefusal(opened.error)) break;
  }
  return opened;
}

void FileTable::CloseFile(std::vector<int> numbers) {
  if (numbers.empty()) {
    for (const auto& [number, record] : files_) numbers.push_back(number);
  }
  for (int number : numbers) {
    const auto found = files_.find(number);
    if (found == files_.end()) continue;
    // The number is free before anything can fail.
    OpenFileRecord record = std::move(found->second);
    files_.erase(found);
    Finish(record);
  }
}

void FileTable::Finish(OpenFileRecord& record) {
  SystemStatus emptied;
  if (record.truncation_pending) emptied = file_system_.Truncate(record.handle.fd());
  const SystemStatus closed = record.handle.Close();
  if (!emptied.ok()) RaiseSystemFailure(emptied.error, ErrorSite::kTransfer);
  if (!closed.ok()) RaiseSystemFailure(closed.error, ErrorSite::kTransfer);
}

FileTable::OpenFileRecord& FileTable::BinaryRecord(int number) {
  const auto found = files_.find(number);
  if (found == files_.end()) RaiseFailure(kBadFileNameOrNumber);
  if (found->second.mode == OpenMode::kOutput) RaiseFailure(kBadFileMode);
  return found->second;
}

void FileTable::ReadInto(int number, std::string& target) {
  OpenFileRecord& record = BinaryRecord(number);
  if (target.empty()) return;
  const SystemResult<std::size_t> read = file_system_.ReadAt(
      record.handle.fd(), std::span<char>(target.data(), target.size()), record.position);
  if (!read.ok()) RaiseSystemFailure(read.error, ErrorSite::kTransfer);
  const std::size_t count = std::min(read.value, target.size());
  if (record.position + static_cast<std::int64_t>(count) >= kPositionLimit) {
    RaiseFailure(kBadRecordNumber);
  }
  record.position += static_cast<std::int64_t>(count);
  if (count == target.size()) {
    record.end_of_file = false;
  } else {
    std::fill(target.begin() + static_cast<std::ptrdiff_t>(count), target.end(), '\0');
    record.end_of_file = true;
  }
}

void FileTable::WriteFrom(int number, std::string_view source) {
  OpenFileRecord& record = BinaryRecord(number);
  if (source.empty()) return;
  const SystemResult<std::size_t> written =
      file_system_.WriteAt(record.handle.fd(), source, record.position);
  std::size_t count = 0;
  if (written.ok()) {
    count = std::min(written.value, source.size());
  } else if (FailureForError(written.error, ErrorSite::kTransfer) != kDiskFull) {
    RaiseSystemFailure(written.error, ErrorSite::kTransfer);
  }
  // A full disk that takes nothing is a short write of no bytes.
  record.end_of_file = false;
  if (record.position + static_cast<std::int64_t>(count) >= kPositionLimit) {
    RaiseFailure(kBadRecordNumber);
  }
  record.position += static_cast<std::int64_t>(count);
  if (count < source.size()) {
    // The descriptor is closed quietly: the disk being full is what the caller hears of.
    files_.erase(number);
    RaiseFailure(kDiskFull);
  }
}

std::int32_t FileTable::FileLength(int number) {
  const auto found = files_.find(number);
  if (found == files_.end()) RaiseFailure(kBadFileNameOrNumber);
  const SystemResult<std::int64_t> size = file_system_.Size(found->second.handle.fd());
  if (!size.ok()) RaiseSystemFailure(size.error, ErrorSite::kTransfer);
  if (size.value >= kPositionLimit) RaiseFailure(kBadRecordNumber);
  return static_cast<std::int32_t>(size.value);
}

std::int16_t FileTable::AtEndOfFile(int number) {
  if (number == 0) {
    const std::optional<bool> at_end =
        standard_input_at_end_ ? standard_input_at_end_() : std::nullopt;
    if (!at_end) RaiseFailure(kBadFileNameOrNumber);
    return *at_end ? -1 : 0;
  }
  return BinaryRecord(number).end_of_file ? -1 : 0;
}

std::optional<std::string> FileTable::LinuxPathOf(int number) const {
  const auto found = files_.find(number);
  if (found == files_.end()) return std::nullopt;
  return found->second.linux_path;
}

std::int64_t FileTable::Position(int number) const {
  const auto found = files_.find(number);
  if (found == files_.end()) RaiseFailure(kBadFileNameOrNumber);
  return found->second.position;
}

FileTable::OutputPlace FileTable::LocateOutput(std::string_view name, int number) const {
  Listings listings;
  const Location location = Locate(name, number, OpenMode::kOutput, listings);
  OutputPlace place;
  place.directory = location.directory->path();
  place.exists = location.entry.has_value();
  // An earlier file keeps its own spelling; a new one takes the caller's.
  place.path = location.directory->PathOf(place.exists ? std::string_view(location.entry->real_name)
                                                       : location.full.spelled_last_part);
  place.full_name = location.by_linux_name ? place.path : location.full.text;
  place.folder_identity = location.directory->identity();
  place.hidden_names = location.directory->HiddenNames();
  return place;
}

void FileTable::EnterOutput(int number, int fd, const OutputPlace& place) {
  OpenFileRecord record;
  record.mode = OpenMode::kBinary;
  record.access = Access::kWriteOnly;
  record.handle = FileHandle::Borrowed(fd);
  record.full_name = place.full_name;
  record.linux_path = place.path;
  files_.emplace(number, std::move(record));
}

}  // namespace kelmar
