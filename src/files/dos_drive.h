#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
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
/// attributes are asked of the file system only for the entries a service uses.
class DosDirectory {
 public:
  DosDirectory(FileSystem& file_system, std::string path, std::vector<std::string> real_names);

  const std::string& path() const { return path_; }  // absolute, "/" for the root
  bool is_root() const { return path_ == "/"; }

  /// The entry that answers to `dos_name` (without regard to case).
  std::optional<DosEntry> Find(std::string_view dos_name);
  /// The entry whose real name is `part`, or else the first in byte order that equals it
  /// without regard to case; its DOS name is not worked out.
  std::optional<DosEntry> FindLinuxName(std::string_view part);
  /// The entries whose DOS names match the search pattern, in the byte order of their real
  /// names; hidden entries left out.
  std::vector<DosEntry> Matching(std::string_view pattern);
  /// The Linux path of `real_name` inside this directory.
  std::string PathOf(std::string_view real_name) const;
  /// The user may not write the entry: a call of its own, made only where the mark matters.
  bool ReadOnly(const DosEntry& entry) const;

 private:
  // `named`: with its DOS name, which may need the aliases of the entries it competes with.
  DosEntry EntryAt(std::size_t index, bool named = true);

  FileSystem* file_system_;
  std::string path_;
  DirectoryNames names_;
};

/// The directories one operation has listed, by Linux path, so that none is listed twice.
using Listings = std::map<std::string, DosDirectory>;

/// DOS names mapped onto the Linux tree: drive C is the root, its current directory the
/// working directory, and every component is found by the DOS name of its entry.
class DosDrive {
 public:
  explicit DosDrive(FileSystem& file_system) : file_system_(file_system) {}

  FileSystem& file_system() const { return file_system_; }

  /// The current directory of `drive` in the form ResolveFullName takes ("TMP\KACC", "" for
  /// the root); nullopt for any drive but C, and when the working directory cannot be had.
  /// Worked out once, at the first call: the run never changes its working directory.
  std::optional<std::string> CurrentDirectory(char drive) const;

  /// ResolveFullName against drive C and its current directory; any other drive is
  /// kDeviceUnavailable, however the name is written.
  Resolution TryResolve(std::string_view name) const;
  /// TryResolve, raising its failure (64 or 68).
  FullName Resolve(std::string_view name) const;

  /// The directory that holds the last part of `full`, listed into `listings`. A relative name
  /// is followed from the working directory, so the directories above it are not listed. A
  /// directory on the way that is missing gives ENOENT, one that is no directory ENOTDIR;
  /// others the errno of listing it. Hidden directories may stand on the way.
  SystemResult<DosDirectory*> FindDirectory(const FullName& full, Listings& listings) const;

  /// A name as a Linux path: relative to the working directory unless it begins with "/" or
  /// "\", either of which separates parts, each part matched by FindLinuxName. Gives the
  /// directory and the entry when they name a file that is neither hidden nor a system entry,
  /// and nothing otherwise (also for a path longer than the system takes, or a control byte).
  std::optional<std::pair<DosDirectory*, DosEntry>> FindLinuxFile(std::string_view name,
                                                                  Listings& listings) const;

 private:
  // The working directory, as a Linux path and in DOS form.
  struct WorkingDirectory {
    std::optional<std::string> linux_path;
    std::optional<std::string> dos_path;
  };
  const WorkingDirectory& Working() const;
  // The 8.3 name of `name` in `directory` when no other spelling of it stands there, found
  // without listing `directory`.
  std::optional<std::string> OwnShortName(const std::string& directory,
                                          const std::string& name) const;
  SystemResult<DosDirectory*> Listed(const std::string& path, Listings& listings) const;

  FileSystem& file_system_;
  mutable std::optional<WorkingDirectory> working_;
};

}  // namespace kelmar
