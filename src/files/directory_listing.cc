#include "files/directory_listing.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "failures/failure.h"
#include "files/file_system.h"

namespace kelmar {
namespace {

constexpr std::size_t kNameField = 8;
constexpr std::size_t kExtensionField = 4;
constexpr std::string_view kDirectoryMark = "<DIR> ";
constexpr std::string_view kNoMark = "      ";
constexpr int kEntryWidth = static_cast<int>(kNameField + kExtensionField + kDirectoryMark.size());
constexpr std::string_view kEveryName = "*.*";

// The name field, the extension field with its dot, and the mark field.
std::string EntryText(const SearchMatch& match) {
  const std::string_view name = match.dos_name;
  const std::size_t name_end = std::min(name.find('.'), kNameField);
  std::string text(name.substr(0, name_end));
  text.resize(kNameField, ' ');
  // "<=" would do as well: at the end, the extension is empty either way.
  if (name_end < name.size()) text += name.substr(name_end, kExtensionField);
  text.resize(kNameField + kExtensionField, ' ');
  text += match.plain_directory ? kDirectoryMark : kNoMark;
  return text;
}

}  // namespace

namespace {

// The search of SearchDirectory, each match handed to `each` as it is found; gives the
// directory searched. Raises nothing when nothing matches.
DosDirectory* ForEachMatch(const FullName& full, std::string_view pattern,
                           SearchAttributes attributes, const DosDrive& drive,
                           const std::function<void(const SearchMatch&)>& each) {
  Listings listings;
  const SystemResult<DosDirectory*> directory = drive.FindDirectory(full, listings);
  if (!directory.ok()) RaiseSystemFailure(directory.error, ErrorSite::kSearch);
  const bool with_directories = attributes == SearchAttributes::kFilesAndDirectories;

  // A subdirectory holds "." and ".." ahead of its other entries.
  if (with_directories && !directory.value->is_root()) {
    for (const std::string_view name : {".", ".."}) {
      if (!MatchesPattern(pattern, name)) continue;
      SearchMatch match;
      match.dos_name = name;
      match.plain_directory = true;
      each(match);
    }
  }
  directory.value->ForEachMatching(pattern, [&](const DosEntry& entry) {
    if (entry.is_system()) return;
    if (entry.is_directory() && !with_directories) return;
    SearchMatch match;
    match.dos_name = entry.dos_name;
    match.linux_path = directory.value->PathOf(entry.real_name);
    match.real_name = entry.real_name;
    // The listing shows the mark of directories only; a deletion needs it of files.
    match.read_only =
        (entry.is_directory() || !with_directories) && directory.value->ReadOnly(entry);
    match.plain_directory = entry.is_directory() && !match.read_only;
    each(match);
  });
  return directory.value;
}

}  // namespace

SearchResult SearchDirectory(const FullName& full, std::string_view pattern,
                             SearchAttributes attributes, const DosDrive& drive) {
  SearchResult result;
  result.listing = ForEachMatch(full, pattern, attributes, drive,
                                [&](const SearchMatch& match) { result.matches.push_back(match); });
  result.directory = result.listing->path();
  if (result.matches.empty()) RaiseFailure(kFileNotFound);
  return result;
}

void ListFiles(std::string_view pattern, DosDrive& drive, ConsoleOutput& output) {
  const FullName full = drive.Resolve(pattern);
  const char drive_letter = full.text.front();
  // The line shows the drive's current directory, whatever directory the pattern names.
  const std::optional<std::string> current = drive.CurrentDirectory(drive_letter);
  if (!current) RaiseFailure(kDeviceUnavailable);

  // Byte by byte: unlike PrintText, no line end is put before a long line.
  output.WriteChars(std::string(1, drive_letter) + ":\\" + *current);
  output.EndLine();

  // Each entry is written as it is found, so a folder of many thousands is never held whole.
  const std::string_view last_part = full.last_part();
  bool any = false;
  const DosDirectory* directory =
      ForEachMatch(full, last_part.empty() ? kEveryName : last_part,
                   SearchAttributes::kFilesAndDirectories, drive, [&](const SearchMatch& match) {
                     any = true;
                     output.WriteChars(EntryText(match));
                     // Room for one more entry, counting columns from 0: four to an 80-column line.
                     if (output.CursorColumn() - 1 + kEntryWidth >= output.ScreenWidth())
                       output.EndLine();
                   });
  if (!any) RaiseFailure(kFileNotFound);
  output.EndLine();

  const SystemResult<std::uint64_t> free_space = drive.file_system().FreeSpace(directory->path());
  if (!free_space.ok()) RaiseSystemFailure(free_space.error, ErrorSite::kTransfer);
  // The table's text ends in the carriage return that ends the line.
  output.WriteChars(" " + std::to_string(free_space.value) + " " + FailureText(kBytesFreeText));
}

void DeleteFiles(std::string_view pattern, DosDrive& drive) {
  const FullName full = drive.Resolve(pattern);
  const SearchResult found =
      SearchDirectory(full, full.last_part(), SearchAttributes::kFilesOnly, drive);
  for (const SearchMatch& match : found.matches) {
    // Linux would delete a read-only file from a writable directory; the rule is that it stays.
    if (match.read_only) RaiseFailure(kPathFileAccessError);
    const SystemStatus deleted = drive.file_system().Unlink(match.linux_path);
    if (!deleted.ok()) RaiseSystemFailure(deleted.error, ErrorSite::kDelete);
    found.listing->Removed(match.real_name);
  }
}

}  // namespace kelmar
