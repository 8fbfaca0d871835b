#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/directory_names.h"
#include "files/file_names.h"
#include "files/file_system.h"

namespace kelmar {

/// The one drive there is; its root is the Linux root.
constexpr char kDriveLetter = 'C';

/// An entry of a Linux directory as the DOS services see it.
struct DosEntry {
  std::string real_name;
  std::string dos_name;  // its 8.3 name or alias, upper case; empty when found by its Linux name
  EntryKind kind = EntryKind::kOther;
  bool hidden = false;  // the real name begins with a dot
  FileIdentity identity;

  bool is_directory() const { return kind == EntryKind::kDirectory; }
  bool is_file() const { return kind == EntryKind::kRegularFile; }
  /// Neither a file nor a directory: sockets, FIFOs, devices, dangling links.
  bool is_system() const { return kind == EntryKind::kOther; }
};

/// A listed Linux directory with the DOS names of its entries. Names, birth times and
/// attributes are asked of the file system only for the entries a service uses, each entry
/// once: one Describe serves its kind and its birth. Kept for the whole run, since the names
/// of a directory are the same in every service; the run's own changes are entered as it
/// makes them.
class DosDirectory {
 public:
  DosDirectory(FileSystem& file_system, std::string path, DirectoryListing listing);
  DosDirectory(const DosDirectory&) = delete;
  DosDirectory& operator=(const DosDirectory&) = delete;

  const std::string& path() const { return path_; }  // absolute, "/" for the root
  bool is_root() const { return path_ == "/"; }
  const FileIdentity& identity() const { return identity_; }

  /// The entry that answers to `dos_name` (without regard to case).
  std::optional<DosEntry> Find(std::string_view dos_name);
  /// The entry whose real name is `part`, or else the first in byte order that equals it
  /// without regard to case; its DOS name is not worked out.
  std::optional<DosEntry> FindLinuxName(std::string_view part);
  /// The entries whose DOS names match the search pattern, in the byte order of their real
  /// names; hidden entries left out.
  std::vector<DosEntry> Matching(std::string_view pattern);
  /// The same entries, each handed to `each` in turn and none kept: a folder of many thousands
  /// is listed without holding them all.
  void ForEachMatching(std::string_view pattern, const std::function<void(const DosEntry&)>& each);
  /// The DOS name of the entry whose real name is `real_name`; nullopt when there is none.
  std::optional<std::string> DosNameOf(std::string_view real_name);
  /// The real names of the hidden entries (those starting with a dot).
  std::vector<std::string> HiddenNames() const;
  /// The Linux path of `real_name` inside this directory.
  std::string PathOf(std::string_view real_name) const;
  /// The user may not write the entry: a call of its own, made only where the mark matters.
  bool ReadOnly(const DosEntry& entry) const;

  /// The run made or removed the entry `real_name`: the names take it in, and the directory's
  /// change time is looked at again.
  void Added(std::string real_name);
  void Removed(std::string_view real_name);
  /// Whether the listing still holds for the directory as `now` describes it: the same
  /// directory, unchanged since it was read or since the run's own last change.
  bool StillHolds(const EntryAttributes& now) const;

 private:
  // `named`: with its DOS name, which may need the aliases of the entries it competes with.
  DosEntry EntryAt(std::size_t index, bool named = true);
  // Takes the directory's change time after a change of the run's own.
  void Restamp();
  // What an entry is: its kind and identity, asked of the file system the first time only
  // (with its birth, which the names keep), and kept by index, small.
  struct Described {
    FileIdentity identity;
    std::int64_t birth = 0;
    EntryKind kind = EntryKind::kOther;
    bool born = false;  // the file system gave a birth time
    bool known = false;
  };
  const Described& Describe(std::size_t index, const std::string& real_name);
  // The record of an entry: in a small map while few are described, as a repair needs, and in
  // a vector of all once many are, as a listing needs.
  Described& Slot(std::size_t index);
  EntryBirthTime BirthOf(std::size_t index, const std::string& real_name);

  FileSystem* file_system_;
  std::string path_;
  FileIdentity identity_;
  std::int64_t modified_ = 0;  // the directory's change time its names hold for
  std::uint64_t size_ = 0;     // and its size then
  // By index, as the names number the entries.
  std::unordered_map<std::size_t, Described> few_described_;
  std::vector<Described> described_;
  DirectoryNames names_;
};

/// The directories one operation has reached, by Linux path: each is checked once against
/// the file system in an operation.
using Listings = std::map<std::string, DosDirectory*>;

/// DOS names mapped onto the Linux tree: drive C is the root, its current directory the
/// working directory, and every component is found by the DOS name of its entry.
class DosDrive {
 public:
  explicit DosDrive(FileSystem& file_system) : file_system_(file_system) {}

  FileSystem& file_system() const { return file_system_; }

  /// The current directory of `drive` in the form ResolveFullName takes ("TMP\KACC", "" for
  /// the root); nullopt for any drive but C, and when the working directory cannot be had.
  /// Worked out once, at the first call: the run never changes its working directory. A
  /// component whose DOS name depends on its neighbours (an alias, or an 8.3 name that an older
  /// case twin may hold) costs a listing of its parent; one that is its own name costs nothing.
  std::optional<std::string> CurrentDirectory(char drive) const;

  /// ResolveFullName against drive C and its current directory; any other drive is
  /// kDeviceUnavailable, however the name is written. A relative name is found from the
  /// working directory by its Linux path, so its text shows the current directory only as far
  /// as the run has worked it out (CurrentDirectory): until then each of its parts stands in
  /// as ".", which no DOS part can be. Either way the text is the same in every operation that
  /// follows, and the length limit holds only for what the name adds to the current directory.
  Resolution TryResolve(std::string_view name) const;
  /// TryResolve, raising its failure (64 or 68).
  FullName Resolve(std::string_view name) const;

  /// The directory that holds the last part of `full`, reached into `listings`. A relative name
  /// is followed from the working directory, so the directories above it are not listed. A
  /// directory on the way that is missing gives ENOENT, one that is no directory ENOTDIR;
  /// others the errno of listing it. Hidden directories may stand on the way, and so may one
  /// that cannot be listed, through the entry named as typed or in lower case.
  SystemResult<DosDirectory*> FindDirectory(const FullName& full, Listings& listings) const;

  /// A name as a Linux path: relative to the working directory unless it begins with "/" or
  /// "\", either of which separates parts, each part matched by FindLinuxName. Gives the
  /// directory and the entry when they name a file that is neither hidden nor a system entry,
  /// and nothing otherwise (also for a path longer than the system takes, or a control byte).
  std::optional<std::pair<DosDirectory*, DosEntry>> FindLinuxFile(std::string_view name,
                                                                  Listings& listings) const;

 private:
  // The working directory as a Linux path, and in DOS form once something needs that.
  struct WorkingDirectory {
    std::optional<std::string> linux_path;
    bool dos_path_known;  // false as emplace() value-initializes it
    std::optional<std::string> dos_path;
  };
  WorkingDirectory& Working() const;
  // The DOS form of the working directory: each component by its DOS name in its parent.
  std::optional<std::string> WorkOutDosPath(const std::string& linux_path) const;
  // The directory at `path`, listed once in the run: a later operation checks with one
  // Describe that it is still the same and unchanged, and lists it again only when not.
  SystemResult<DosDirectory*> Listed(const std::string& path, Listings& listings) const;
  // The directory `part` (a DOS name) of a directory at `path` that cannot be listed: the
  // Linux path of the entry named `part`, or `part` in lower case, when it is a directory.
  std::optional<std::string> PassThrough(const std::string& path, const std::string& part) const;

  FileSystem& file_system_;
  mutable std::optional<WorkingDirectory> working_;
  // Every directory the run has listed, by identity, and the identity of each path listed.
  mutable std::map<std::pair<std::uint64_t, std::uint64_t>, std::unique_ptr<DosDirectory>>
      directories_;
  mutable std::map<std::string, FileIdentity> identity_of_path_;
  mutable std::vector<std::unique_ptr<DosDirectory>> retired_;  // listed again since
};

}  // namespace kelmar
