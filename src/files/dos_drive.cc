#include "files/dos_drive.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace kelmar {
namespace {

constexpr std::string_view kRoot = "/";

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// The components of an absolute Linux path: "/tmp/kacc" gives {"tmp", "kacc"}.
std::vector<std::string> SplitLinuxPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

const DosEntry* DosDirectory::Find(std::string_view dos_name) const {
  for (const DosEntry& entry : entries) {
    if (SameDosName(entry.dos_name, dos_name)) return &entry;
  }
  return nullptr;
}

std::string DosDirectory::PathOf(std::string_view real_name) const {
  return JoinPath(path, real_name);
}

SystemResult<std::vector<DosEntry>> DosDrive::EntriesOf(const std::string& path) const {
  SystemResult<std::vector<DirectoryEntry>> listed = file_system_.ListDirectory(path);
  SystemResult<std::vector<DosEntry>> result;
  if (!listed.ok()) {
    result.error = listed.error;
    return result;
  }
  std::vector<DirectoryEntry>& found = listed.value;
  // NameEntries gives the names in the byte order of the real names; sorting the entries the
  // same way pairs them up.
  std::sort(found.begin(), found.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  std::vector<std::string> real_names;
  real_names.reserve(found.size());
  for (const DirectoryEntry& entry : found) real_names.push_back(entry.name);
  std::vector<NamedEntry> named = NameEntries(std::move(real_names));

  result.value.reserve(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    DosEntry entry;
    entry.real_name = std::move(named[i].real_name);
    entry.dos_name = std::move(named[i].dos_name);
    entry.kind = found[i].kind;
    entry.hidden = entry.real_name.front() == '.';
    entry.read_only = !found[i].writable;
    entry.identity = found[i].identity;
    result.value.push_back(std::move(entry));
  }
  return result;
}

std::optional<std::string> DosDrive::CurrentDirectory(char drive) const {
  if (drive != kDriveLetter) return std::nullopt;
  const SystemResult<std::string> working = file_system_.WorkingDirectory();
  if (!working.ok()) return std::nullopt;

  std::string linux_path(kRoot);
  std::string dos_path;
  for (const std::string& component : SplitLinuxPath(working.value)) {
    const SystemResult<std::vector<DosEntry>> entries = EntriesOf(linux_path);
    if (!entries.ok()) return std::nullopt;
    const auto entry =
        std::find_if(entries.value.begin(), entries.value.end(),
                     [&](const DosEntry& candidate) { return candidate.real_name == component; });
    if (entry == entries.value.end()) return std::nullopt;
    if (!dos_path.empty()) dos_path += '\\';
    dos_path += entry->dos_name;
    linux_path = JoinPath(linux_path, component);
  }
  return dos_path;
}

FullName DosDrive::Resolve(std::string_view name) const {
  return ResolveFullName(name, kDriveLetter,
                         [this](char drive) { return CurrentDirectory(drive); });
}

SystemResult<DosDirectory> DosDrive::FindDirectory(const FullName& full) const {
  SystemResult<DosDirectory> result;
  if (full.text.empty() || full.text.front() != kDriveLetter) {
    result.error = ENOENT;
    return result;
  }
  DosDirectory& directory = result.value;
  directory.path = kRoot;
  for (const std::string& part : full.directory_parts()) {
    SystemResult<std::vector<DosEntry>> entries = EntriesOf(directory.path);
    if (!entries.ok()) {
      result.error = entries.error;
      return result;
    }
    directory.entries = std::move(entries.value);
    const DosEntry* entry = directory.Find(part);
    if (entry == nullptr) {
      result.error = ENOENT;
      return result;
    }
    if (!entry->is_directory()) {
      result.error = ENOTDIR;
      return result;
    }
    directory.path = directory.PathOf(entry->real_name);
  }
  SystemResult<std::vector<DosEntry>> entries = EntriesOf(directory.path);
  if (!entries.ok()) {
    result.error = entries.error;
    return result;
  }
  directory.entries = std::move(entries.value);
  directory.is_root = directory.path == kRoot;
  return result;
}

}  // namespace kelmar
