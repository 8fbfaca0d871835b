#include "app/run_output.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include "app/pause_point.h"
#include "failures/failure.h"

namespace kelmar {
namespace {

// A name of the run's own that a signal must not leave behind, in the folder `owned_folder`
// holds. Signal handlers cannot reach the run's objects, so it is held here, in a fixed buffer.
constexpr std::size_t kNameCapacity = 256;
char owned_name[kNameCapacity];
std::atomic<int> owned_folder{-1};
std::atomic<bool> owned_name_set{false};

void RegisterOwnedName(int folder, const std::string& name) {
  owned_name_set.store(false);
  if (name.size() >= kNameCapacity) return;
  std::memcpy(owned_name, name.c_str(), name.size() + 1);
  owned_folder.store(folder);
  owned_name_set.store(true);
}

void ClearOwnedName() { owned_name_set.store(false); }

// Tries of a run's own name before the folder is taken to refuse one.
constexpr int kNameTries = 100;

// A hidden name, never listed nor opened as a file; the process number makes it this run's.
std::string OwnName(int attempt) {
  return ".kelmar-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
}

// The process whose run gave `name`, when it is a hidden name of some run.
std::optional<int> RunOfOwnName(std::string_view name) {
  constexpr std::string_view kPrefix = ".kelmar-";
  if (!name.starts_with(kPrefix)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  int pid = 0;
  const auto [pid_end, pid_error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (pid_error != std::errc() || pid <= 0 || pid_end == name.data() + name.size() ||
      *pid_end != '-') {
    return std::nullopt;
  }
  const char* attempt = pid_end + 1;
  const char* end = name.data() + name.size();
  if (attempt == end || !std::all_of(attempt, end, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return pid;
}

bool IsOneOf(int error, std::initializer_list<int> errors) {
  for (int candidate : errors) {
    if (error == candidate) return true;
  }
  return false;
}

}  // namespace

void RemoveOutputNameNow() {
  if (owned_name_set.load()) unlinkat(owned_folder.load(), owned_name, 0);
}

RunOutput::RunOutput(FileSystem& file_system) : file_system_(file_system) {
  // Held from the start: the output goes to this folder whatever its path comes to name.
  const SystemResult<HeldFolder> held = file_system_.OpenFolder(".");
  folder_error_ = held.error;
  if (held.ok()) {
    folder_ = FileHandle(file_system_, held.value.fd);
    folder_identity_ = held.value.identity;
  }
}

RunOutput::~RunOutput() {
  if (state_ == State::kWriting || state_ == State::kComplete) {
    if (kind_ == Kind::kHidden) Forget(hidden_);
  }
  ClearOwnedName();
}

void RunOutput::Open(FileTable& files, std::string_view name, int number) {
  const FileTable::OutputPlace place = files.LocateOutput(name, number);
  if (folder_error_ != 0) RaiseSystemFailure(folder_error_, ErrorSite::kOutputOpen);
  // The folder found under the run's path is not the one the run started in: it was moved
  // away, and another made in its place, which is not the run's to write.
  if (place.folder_identity != folder_identity_) RaiseFailure(kPathFileAccessError);
  target_ = place.path.substr(place.path.rfind('/') + 1);
  earlier_ = place.exists;
  kind_ = Kind::kUnnamed;
  RemoveNamesOfDeadRuns(place.hidden_names);
  SystemResult<int> created = file_system_.CreateUnnamed(folder_.fd());
  // One that could never be named is no output: the hidden name from the start, rather than
  // a whole repair thrown away at the end.
  if (created.ok() && !file_system_.CanNameUnnamed(created.value)) {
    file_system_.Close(created.value);
    created = Failed<int>(EOPNOTSUPP);
  }
  // A file system that cannot make an unnamed file.
  if (!created.ok() && IsOneOf(created.error, {EOPNOTSUPP, EISDIR, EINVAL})) {
    kind_ = Kind::kHidden;
    created = CreateHidden();
  }
  if (!created.ok() && place.exists && IsOneOf(created.error, {EACCES, EPERM})) {
    // The folder takes no new file, but the earlier one may be written: in place, emptied,
    // as the DOS program did it.
    const SystemResult<int> opened = file_system_.OpenWriteNoFollow(folder_.fd(), target_);
    if (!opened.ok()) RaiseSystemFailure(opened.error, ErrorSite::kOutputOpen);
    FileHandle earlier(file_system_, opened.value);
    // A second name could be a link planted to any file of the user's: refused, untouched.
    const SystemResult<std::uint64_t> names = file_system_.LinkCount(opened.value);
    if (!names.ok()) RaiseSystemFailure(names.error, ErrorSite::kOutputOpen);
    if (names.value > 1) RaiseFailure(kPathFileAccessError);
    kind_ = Kind::kInPlace;
    handle_ = std::move(earlier);
    // Emptied from here on: a failure now deletes it.
    state_ = State::kWriting;
    const SystemStatus emptied = file_system_.Truncate(opened.value);
    if (!emptied.ok()) RaiseSystemFailure(emptied.error, ErrorSite::kTransfer);
  } else {
    if (!created.ok()) RaiseSystemFailure(created.error, ErrorSite::kOutputOpen);
    handle_ = FileHandle(file_system_, created.value);
    state_ = State::kWriting;
  }
  files.EnterOutput(number, handle_.fd(), place);
}

void RunOutput::RemoveNamesOfDeadRuns(const std::vector<std::string>& hidden_names) {
  for (const std::string& name : hidden_names) {
    const std::optional<int> run = RunOfOwnName(name);
    if (!run || *run == getpid() || !file_system_.ProcessGone(*run)) continue;
    if (file_system_.IsOwnRegularFile(folder_.fd(), name)) file_system_.UnlinkIn(folder_.fd(), name);
  }
}

SystemResult<int> RunOutput::CreateHidden() {
  SystemResult<int> created;
  for (int attempt = 1; attempt <= kNameTries; ++attempt) {
    hidden_ = OwnName(attempt);
    // Registered before it exists: a signal right after the create must find it.
    RegisterOwnedName(folder_.fd(), hidden_);
    created = file_system_.CreateOpen(folder_.fd(), hidden_);
    if (created.ok()) return created;
    ClearOwnedName();
    if (created.error != EEXIST) break;
  }
  return created;
}

void RunOutput::Complete() {
  if (state_ == State::kWriting) state_ = State::kComplete;
}

void RunOutput::Discard() {
  if (state_ != State::kWriting && state_ != State::kComplete) return;
  state_ = State::kDone;
  if (kind_ == Kind::kInPlace) {
    DiscardInPlace();
    return;
  }
  // An unnamed output is gone with its descriptor.
  handle_.Close();
  if (kind_ == Kind::kUnnamed) return;
  const SystemStatus removed = file_system_.UnlinkIn(folder_.fd(), hidden_);
  ClearOwnedName();
  // One that is gone already needs no deleting.
  if (!removed.ok() && removed.error != ENOENT) {
    RaiseSystemFailure(removed.error, ErrorSite::kDelete);
  }
}

void RunOutput::DiscardInPlace() {
  const SystemStatus removed = file_system_.UnlinkIn(folder_.fd(), target_);
  if (removed.ok() || removed.error == ENOENT) {
    handle_.Close();
    return;
  }
  // A folder that refuses the delete still lets the file be emptied: no part of a repair
  // stays under the name.
  const bool emptied = file_system_.Truncate(handle_.fd()).ok();
  const SystemStatus closed = handle_.Close();
  if (!emptied || !closed.ok()) RaiseSystemFailure(removed.error, ErrorSite::kDelete);
}

void RunOutput::Finish() {
  if (state_ == State::kWriting) Discard();
  if (state_ == State::kComplete) {
    // Done once: a failure here is reported, and nothing of this output is tried again.
    state_ = State::kDone;
    Name();
  }
  // Nothing is left to name in the folder.
  folder_.Close();
}

void RunOutput::Name() {
  PausePoint("naming");
  switch (kind_) {
    case Kind::kInPlace: {
      const SystemStatus closed = handle_.Close();
      if (!closed.ok()) RaiseSystemFailure(closed.error, ErrorSite::kTransfer);
      return;
    }
    case Kind::kHidden:
      Flush();
      RenameOver(hidden_, handle_.Close());
      return;
    case Kind::kUnnamed: {
      Flush();
      if (!earlier_) {
        // Where no file stands, the link alone names it, and no kill can leave it under
        // another name; one that appeared meanwhile is replaced as an earlier file is.
        const SystemStatus linked = file_system_.LinkOpenFile(handle_.fd(), folder_.fd(), target_);
        if (linked.ok()) {
          const SystemStatus closed = handle_.Close();
          if (!closed.ok()) {
            Forget(target_);
            RaiseSystemFailure(closed.error, ErrorSite::kTransfer);
          }
          return;
        }
        if (linked.error != EEXIST) {
          handle_.Close();
          RaiseSystemFailure(linked.error, ErrorSite::kTransfer);
        }
      }
      // A new name cannot replace an old one, so the file is linked to a name of its own
      // first, and that name then takes the place of the old one.
      std::string private_name;
      const SystemStatus linked = LinkPrivately(private_name);
      const SystemStatus closed = handle_.Close();
      if (!linked.ok()) RaiseSystemFailure(linked.error, ErrorSite::kTransfer);
      PausePoint("link-rename");
      RenameOver(private_name, closed);
      return;
    }
  }
}

void RunOutput::RenameOver(const std::string& own_name, const SystemStatus& closed) {
  if (!closed.ok()) {
    Forget(own_name);
    RaiseSystemFailure(closed.error, ErrorSite::kTransfer);
  }
  const SystemStatus renamed = file_system_.Rename(folder_.fd(), own_name, target_);
  if (!renamed.ok()) {
    Forget(own_name);
    RaiseSystemFailure(renamed.error, ErrorSite::kTransfer);
  }
  ClearOwnedName();
}

void RunOutput::Flush() {
  // Written through before it is named: the name then never stands for data a power loss
  // could take, and the rename has nothing left to flush. EINVAL: a file system that keeps
  // nothing to flush.
  const SystemStatus flushed = file_system_.FlushData(handle_.fd());
  if (!flushed.ok() && flushed.error != EINVAL) {
    handle_.Close();
    if (kind_ == Kind::kHidden) Forget(hidden_);
    RaiseSystemFailure(flushed.error, ErrorSite::kTransfer);
  }
}

SystemStatus RunOutput::LinkPrivately(std::string& private_name) {
  SystemStatus linked;
  for (int attempt = 1; attempt <= kNameTries; ++attempt) {
    private_name = OwnName(attempt);
    RegisterOwnedName(folder_.fd(), private_name);
    linked = file_system_.LinkOpenFile(handle_.fd(), folder_.fd(), private_name);
    if (linked.ok()) return linked;
    ClearOwnedName();
    if (linked.error != EEXIST) break;
  }
  return linked;
}

void RunOutput::Forget(const std::string& name) {
  file_system_.UnlinkIn(folder_.fd(), name);
  ClearOwnedName();
}

}  // namespace kelmar
