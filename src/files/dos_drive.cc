#include "files/dos_drive.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "console/cp437.h"
#include "failures/failure.h"
#include "files/name_characters.h"
#include "files/paths.h"

namespace kelmar {
namespace {

constexpr std::string_view kRoot = "/";
// The longest path the Linux calls take, its terminating zero included.
constexpr std::size_t kMaxLinuxPath = 4096;
// Beyond this many spellings of a directory's name, its parent is listed instead.
constexpr std::size_t kMostSpellingsToTry = 256;

bool HoldsControlByte(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32) return true;
  }
  return false;
}

}  // namespace

DosDirectory::DosDirectory(FileSystem& file_system, std::string path,
                           std::vector<std::string> real_names)
    : file_system_(&file_system),
      path_(std::move(path)),
      names_(std::move(real_names),
             [fs = &file_system, directory = path_](const std::string& real) {
               return fs->BirthTime(JoinPath(directory, real)).value;
             }) {}

DosEntry DosDirectory::EntryAt(std::size_t index, bool named) {
  DosEntry entry;
  entry.real_name = names_.real_name(index);
  if (named) entry.dos_name = names_.DosName(index);
  entry.hidden = entry.real_name.front() == '.';
  const EntryAttributes attributes = file_system_->Describe(PathOf(entry.real_name));
  entry.kind = attributes.kind;
  entry.identity = attributes.identity;
  return entry;
}

std::optional<DosEntry> DosDirectory::Find(std::string_view dos_name) {
  const std::optional<std::size_t> index = names_.Find(dos_name);
  if (!index) return std::nullopt;
  return EntryAt(*index);
}

std::optional<DosEntry> DosDirectory::FindLinuxName(std::string_view part) {
  if (const std::optional<std::size_t> exact = names_.IndexOf(part)) return EntryAt(*exact, false);
  // The part may come from the keyboard in code page 437; the real names are UTF-8. Of several
  // that match without regard to case, the first in byte order.
  std::optional<std::size_t> exact;
  std::optional<std::size_t> same_but_case;
  const auto earlier = [&](const std::optional<std::size_t>& held, std::size_t i) {
    return !held || names_.real_name(i) < names_.real_name(*held);
  };
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const std::string& name = names_.real_name(i);
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 128; });
    if (ascii && name.size() != part.size()) continue;
    const std::string real =
        ascii ? name : Utf8ToCp437(name, Cp437Fallback::kKeep, Cp437Controls::kAscii);
    if (real == part && earlier(exact, i)) exact = i;
    if (SameFolded(real, part) && earlier(same_but_case, i)) same_but_case = i;
  }
  if (exact) return EntryAt(*exact, false);
  if (same_but_case) return EntryAt(*same_but_case, false);
  return std::nullopt;
}

std::vector<DosEntry> DosDirectory::Matching(std::string_view pattern) {
  std::vector<DosEntry> matches;
  for (std::size_t index : names_.Matching(pattern)) {
    if (names_.real_name(index).front() == '.') continue;
    matches.push_back(EntryAt(index));
  }
  return matches;
}

std::string DosDirectory::PathOf(std::string_view real_name) const {
  return JoinPath(path_, real_name);
}

bool DosDirectory::ReadOnly(const DosEntry& entry) const {
  return !file_system_->Writable(PathOf(entry.real_name));
}

const DosDrive::WorkingDirectory& DosDrive::Working() const {
  if (working_) return *working_;
  working_.emplace();
  const SystemResult<std::string> working = file_system_.WorkingDirectory();
  if (!working.ok()) return *working_;
  working_->linux_path = working.value;

  // Each component by its DOS name among the entries of its parent.
  std::string linux_path(kRoot);
  std::string dos_path;
  for (const std::string& component : SplitPath(working.value, "/")) {
    if (const std::optional<std::string> own = OwnShortName(linux_path, component)) {
      if (!dos_path.empty()) dos_path += '\\';
      dos_path += *own;
      linux_path = JoinPath(linux_path, component);
      continue;
    }
    SystemResult<std::vector<std::string>> listed = file_system_.ListDirectory(linux_path);
    if (!listed.ok()) return *working_;
    DirectoryNames names(std::move(listed.value), [&](const std::string& real) {
      return file_system_.BirthTime(JoinPath(linux_path, real)).value;
    });
    const std::optional<std::size_t> index = names.IndexOf(component);
    if (!index) return *working_;
    if (!dos_path.empty()) dos_path += '\\';
    dos_path += names.DosName(*index);
    linux_path = JoinPath(linux_path, component);
  }
  working_->dos_path = std::move(dos_path);
  return *working_;
}

std::optional<std::string> DosDrive::OwnShortName(const std::string& directory,
                                                  const std::string& name) const {
  const std::string short_name = ShortNameOf(name);
  if (short_name.empty() || short_name.find('~') != std::string::npos) return std::nullopt;
  // Without another spelling of it beside it, nothing can hold the name first; a look for
  // each spelling is far cheaper than a listing of a large directory.
  const std::vector<std::string> spellings = CaseVariants(name, kMostSpellingsToTry);
  if (spellings.empty()) return std::nullopt;
  for (const std::string& spelling : spellings) {
    if (spelling != name && file_system_.BirthTime(JoinPath(directory, spelling)).ok()) {
      return std::nullopt;
    }
  }
  return short_name;
}

std::optional<std::string> DosDrive::CurrentDirectory(char drive) const {
  if (drive != kDriveLetter) return std::nullopt;
  return Working().dos_path;
}

Resolution DosDrive::TryResolve(std::string_view name) const {
  Resolution resolved = TryResolveFullName(name, kDriveLetter,
                                           [this](char drive) { return CurrentDirectory(drive); });
  if (resolved.failure == 0 && resolved.full.text.front() != kDriveLetter) {
    resolved.failure = kDeviceUnavailable;
  }
  return resolved;
}

FullName DosDrive::Resolve(std::string_view name) const {
  Resolution resolved = TryResolve(name);
  if (resolved.failure != 0) RaiseFailure(resolved.failure);
  return std::move(resolved.full);
}

SystemResult<DosDirectory*> DosDrive::Listed(const std::string& path, Listings& listings) const {
  SystemResult<DosDirectory*> result;
  auto found = listings.find(path);
  if (found == listings.end()) {
    SystemResult<std::vector<std::string>> listed = file_system_.ListDirectory(path);
    if (!listed.ok()) {
      result.error = listed.error;
      return result;
    }
    found = listings.try_emplace(path, file_system_, path, std::move(listed.value)).first;
  }
  result.value = &found->second;
  return result;
}

SystemResult<DosDirectory*> DosDrive::FindDirectory(const FullName& full,
                                                    Listings& listings) const {
  SystemResult<DosDirectory*> result;
  if (full.text.empty() || full.text.front() != kDriveLetter) {
    result.error = ENOENT;
    return result;
  }
  const std::vector<std::string> parts = full.directory_parts();
  std::string path(kRoot);
  std::size_t first_part = 0;
  if (full.from_current_directory) {
    // The directories of the working directory that the name keeps are known by their Linux
    // names already.
    const std::optional<std::string>& working = Working().linux_path;
    if (!working) {
      result.error = ENOENT;
      return result;
    }
    const std::vector<std::string> components = SplitPath(*working, "/");
    first_part = std::min(full.current_parts_kept, components.size());
    for (std::size_t i = 0; i < first_part; ++i) path = JoinPath(path, components[i]);
  }
  for (std::size_t i = first_part; i < parts.size(); ++i) {
    const SystemResult<DosDirectory*> directory = Listed(path, listings);
    if (!directory.ok()) return directory;
    const std::optional<DosEntry> entry = directory.value->Find(parts[i]);
    if (!entry || !entry->is_directory()) {
      result.error = entry ? ENOTDIR : ENOENT;
      return result;
    }
    path = directory.value->PathOf(entry->real_name);
  }
  return Listed(path, listings);
}

std::optional<std::pair<DosDirectory*, DosEntry>> DosDrive::FindLinuxFile(
    std::string_view name, Listings& listings) const {
  if (HoldsControlByte(name)) return std::nullopt;
  std::string path(kRoot);
  if (name.empty() || (name.front() != '/' && name.front() != '\\')) {
    const std::optional<std::string>& working = Working().linux_path;
    if (!working) return std::nullopt;
    path = *working;
  }
  if (path.size() + 1 + name.size() >= kMaxLinuxPath) return std::nullopt;

  std::vector<std::string> parts = SplitPath(name, "/\\");
  if (parts.empty()) return std::nullopt;
  const std::string last = std::move(parts.back());
  parts.pop_back();
  for (const std::string& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      path = ParentPath(path);
      continue;
    }
    const SystemResult<DosDirectory*> directory = Listed(path, listings);
    if (!directory.ok()) return std::nullopt;
    const std::optional<DosEntry> entry = directory.value->FindLinuxName(part);
    if (!entry || !entry->is_directory()) return std::nullopt;
    path = directory.value->PathOf(entry->real_name);
  }
  if (last == "." || last == "..") return std::nullopt;
  const SystemResult<DosDirectory*> directory = Listed(path, listings);
  if (!directory.ok()) return std::nullopt;
  std::optional<DosEntry> entry = directory.value->FindLinuxName(last);
  // What the DOS rules would open: a file, neither hidden nor a system entry.
  if (!entry || entry->hidden || !entry->is_file()) return std::nullopt;
  return std::make_pair(directory.value, std::move(*entry));
}

}  // namespace kelmar
