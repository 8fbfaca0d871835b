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
// Entries described one by one before all get a record: a few, and a share of the folder.
constexpr std::size_t kFewDescribed = 64;
constexpr std::size_t kFewDescribedShare = 16;
// A part of a relative name's text that stands for a part of the current directory.
constexpr std::string_view kStandIn = ".";

bool HoldsControlByte(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32) return true;
  }
  return false;
}

}  // namespace

DosDirectory::DosDirectory(FileSystem& file_system, std::string path, DirectoryListing listing)
    : file_system_(&file_system),
      path_(std::move(path)),
      identity_(listing.directory.identity),
      modified_(listing.directory.modified),
      size_(listing.directory.size),
      names_(std::move(listing.names),
             DirectoryNames::BirthTimeAt([this](std::size_t index, const std::string& real) {
               return BirthOf(index, real);
             })) {}

EntryBirthTime DosDirectory::BirthOf(std::size_t index, const std::string& real_name) {
  const Described& described = Describe(index, real_name);
  if (!described.born) return std::nullopt;
  return described.birth;
}

DosDirectory::Described& DosDirectory::Slot(std::size_t index) {
  if (!described_.empty()) return described_[index];
  if (few_described_.size() < kFewDescribed + names_.size() / kFewDescribedShare) {
    return few_described_[index];
  }
  described_.resize(names_.size());
  for (const auto& [at, described] : few_described_) described_[at] = described;
  few_described_.clear();
  return described_[index];
}

const DosDirectory::Described& DosDirectory::Describe(std::size_t index,
                                                      const std::string& real_name) {
  Described& described = Slot(index);
  if (!described.known) {
    const EntryAttributes attributes = file_system_->Describe(PathOf(real_name));
    described.identity = attributes.identity;
    described.birth = attributes.birth.value_or(0);
    described.kind = attributes.kind;
    described.born = attributes.birth.has_value();
    described.known = true;
  }
  return described;
}

DosEntry DosDirectory::EntryAt(std::size_t index, bool named) {
  DosEntry entry;
  entry.real_name = names_.real_name(index);
  if (named) entry.dos_name = names_.DosName(index);
  entry.hidden = entry.real_name.front() == '.';
  const Described& described = Describe(index, entry.real_name);
  entry.kind = described.kind;
  entry.identity = described.identity;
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
    const std::string_view name = names_.real_name(i);
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 128; });
    if (ascii && name.size() != part.size()) continue;
    const std::string real =
        ascii ? std::string(name) : Utf8ToCp437(name, Cp437Fallback::kKeep, Cp437Controls::kAscii);
    if (real == part && earlier(exact, i)) exact = i;
    if (SameFolded(real, part) && earlier(same_but_case, i)) same_but_case = i;
  }
  if (exact) return EntryAt(*exact, false);
  if (same_but_case) return EntryAt(*same_but_case, false);
  return std::nullopt;
}

std::vector<DosEntry> DosDirectory::Matching(std::string_view pattern) {
  std::vector<DosEntry> matches;
  ForEachMatching(pattern, [&](const DosEntry& entry) { matches.push_back(entry); });
  return matches;
}

void DosDirectory::ForEachMatching(std::string_view pattern,
                                   const std::function<void(const DosEntry&)>& each) {
  for (std::size_t index : names_.Matching(pattern)) {
    if (names_.real_name(index).front() == '.') continue;
    each(EntryAt(index));
  }
}

std::string DosDirectory::PathOf(std::string_view real_name) const {
  return JoinPath(path_, real_name);
}

bool DosDirectory::ReadOnly(const DosEntry& entry) const {
  return !file_system_->Writable(PathOf(entry.real_name));
}

std::vector<std::string> DosDirectory::HiddenNames() const {
  std::vector<std::string> hidden;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_.real_name(i).front() == '.') hidden.emplace_back(names_.real_name(i));
  }
  return hidden;
}

std::optional<std::string> DosDirectory::DosNameOf(std::string_view real_name) {
  const std::optional<std::size_t> index = names_.IndexOf(real_name);
  if (!index) return std::nullopt;
  return names_.DosName(*index);
}

void DosDirectory::Added(std::string real_name) {
  names_.Add(std::move(real_name));
  if (!described_.empty()) described_.emplace_back();
  Restamp();
}

void DosDirectory::Removed(std::string_view real_name) {
  if (const std::optional<std::size_t> index = names_.IndexOf(real_name)) {
    if (!described_.empty()) {
      described_.erase(described_.begin() + static_cast<std::ptrdiff_t>(*index));
    } else {
      std::unordered_map<std::size_t, Described> moved;
      for (const auto& [at, described] : few_described_) {
        if (at != *index) moved.emplace(at > *index ? at - 1 : at, described);
      }
      few_described_ = std::move(moved);
    }
    names_.Remove(real_name);
  }
  Restamp();
}

void DosDirectory::Restamp() {
  // The change is in the names already; a later one by another program is then seen. (One in
  // the moment between the change and this look is not, as it would not have been a moment
  // earlier.)
  const EntryAttributes now = file_system_->Describe(path_);
  modified_ = now.modified;
  size_ = now.size;
}

bool DosDirectory::StillHolds(const EntryAttributes& now) const {
  // The change time alone misses a change by another program within the same tick of a
  // coarse clock; where the size measures the entries, it tells.
  return now.kind == EntryKind::kDirectory && now.identity == identity_ &&
         now.modified == modified_ && now.size == size_;
}

DosDrive::WorkingDirectory& DosDrive::Working() const {
  if (working_) return *working_;
  working_.emplace();
  const SystemResult<std::string> working = file_system_.WorkingDirectory();
  if (working.ok()) working_->linux_path = working.value;
  return *working_;
}

std::optional<std::string> DosDrive::WorkOutDosPath(const std::string& linux_path) const {
  std::string parent(kRoot);
  std::string dos_path;
  for (const std::string& component : SplitPath(linux_path, "/")) {
    if (!dos_path.empty()) dos_path += '\\';
    // An 8.3 name is its own DOS name unless an older entry spells it in another case; a name
    // with no letters that have another case has no such twin, so its parent need not be read.
    const std::string short_name = ShortNameOf(component);
    if (!short_name.empty() && short_name.find('~') == std::string::npos &&
        CaseVariants(component, 2).size() == 1) {
      dos_path += short_name;
    } else {
      // A twin can only be seen in the parent, and an alias's number depends on the entries
      // born before it there. That costs a listing of the parent (once in the run: its names,
      // a few calls for a small folder, some 20 ms for one of 20,000 entries) and a
      // statx for each entry that competes for the name (the twins, or the aliases of the same
      // first character and extension). Only the listing's directory line asks for it: a
      // relative name is found from the working directory by its Linux path, so a repair
      // never pays it, however large the parent.
      Listings listings;
      const SystemResult<DosDirectory*> directory = Listed(parent, listings);
      if (!directory.ok() && (directory.error == EACCES || directory.error == EPERM)) {
        // A parent that may be passed through but not read (0711, as homes often are): the
        // part is known from the path, and stands as if alone in its directory.
        const AliasStem stem = AliasStemOf(component);
        dos_path += short_name.empty() ? MakeAlias(stem.base, stem.extension, 1) : short_name;
        parent = JoinPath(parent, component);
        continue;
      }
      if (!directory.ok()) return std::nullopt;
      const std::optional<std::string> name = directory.value->DosNameOf(component);
      if (!name) return std::nullopt;
      dos_path += *name;
    }
    parent = JoinPath(parent, component);
  }
  return dos_path;
}

std::optional<std::string> DosDrive::CurrentDirectory(char drive) const {
  if (drive != kDriveLetter) return std::nullopt;
  WorkingDirectory& working = Working();
  if (!working.dos_path_known && working.linux_path) {
    working.dos_path = WorkOutDosPath(*working.linux_path);
    working.dos_path_known = true;
  }
  return working.dos_path;
}

Resolution DosDrive::TryResolve(std::string_view name) const {
  const auto current = [this](char drive) -> std::optional<std::string> {
    if (drive != kDriveLetter) return std::nullopt;
    const WorkingDirectory& working = Working();
    if (working.dos_path_known) return working.dos_path;
    if (!working.linux_path) return std::nullopt;
    // Its parts stand in until the DOS form is worked out: no name needs them to be found.
    std::string stand_in;
    for (std::size_t i = 0; i < SplitPath(*working.linux_path, "/").size(); ++i) {
      if (i > 0) stand_in += '\\';
      stand_in += kStandIn;
    }
    return stand_in;
  };
  Resolution resolved = TryResolveFullName(name, kDriveLetter, current);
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
  if (const auto reached = listings.find(path); reached != listings.end()) {
    result.value = reached->second;
    return result;
  }
  if (const auto known = identity_of_path_.find(path); known != identity_of_path_.end()) {
    const auto cached = directories_.find({known->second.device, known->second.inode});
    if (cached != directories_.end() && cached->second->StillHolds(file_system_.Describe(path))) {
      result.value = listings[path] = cached->second.get();
      return result;
    }
  }
  SystemResult<DirectoryListing> listed = file_system_.ListDirectory(path);
  if (!listed.ok()) {
    result.error = listed.error;
    return result;
  }
  const FileIdentity identity = listed.value.directory.identity;
  identity_of_path_[path] = identity;
  std::unique_ptr<DosDirectory>& cached = directories_[{identity.device, identity.inode}];
  // The same directory by another path (a link) keeps the names it has.
  if (cached && cached->StillHolds(listed.value.directory)) {
    result.value = listings[path] = cached.get();
    return result;
  }
  // An operation may still hold the one it replaces.
  if (cached) retired_.push_back(std::move(cached));
  cached = std::make_unique<DosDirectory>(file_system_, path, std::move(listed.value));
  result.value = listings[path] = cached.get();
  return result;
}

std::optional<std::string> DosDrive::PassThrough(const std::string& path,
                                                 const std::string& part) const {
  // The Linux name is UTF-8; the part is code page 437.
  std::string typed;
  for (char c : part) AppendCp437AsUtf8(static_cast<std::uint8_t>(c), typed);
  std::string lower = typed;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const std::string& name : {typed, lower}) {
    std::string candidate = JoinPath(path, name);
    if (file_system_.Describe(candidate).kind == EntryKind::kDirectory) return candidate;
  }
  return std::nullopt;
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
    if (!directory.ok()) {
      // A folder that may be passed through but not read (0711, as homes often are): its
      // entry is the one named as typed, or as typed in lower case.
      const std::optional<std::string> through =
          directory.error == EACCES ? PassThrough(path, parts[i]) : std::nullopt;
      if (!through) return directory;
      path = *through;
      continue;
    }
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
