#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_names.h"
#include "files/file_system.h"

namespace kelmar {

/// The one drive there is; its root is the Linux root.
constexpr char kDriveLetter = 'C';

/// An entry of a Linux directory as the DOS services see it.
struct DosEntry {
  std::string real_name;
  std::string dos_name;  // its 8.3 name or alias, upper case
  EntryKind kind = EntryKind::kOther;
  bool hidden = false;     // the real name begins with a dot
  bool read_only = false;  // the user may not write it
  FileIdentity identity;

  bool is_directory() const { return kind == EntryKind::kDirectory; }
  bool is_file() const { return kind == EntryKind::kRegularFile; }
  /// Neither a file nor a directory: sockets, FIFOs, devices, dangling links.
  bool is_system() const { return kind == EntryKind::kOther; }
};

/// A Linux directory reached through a full name, with the DOS names of its entries.
struct DosDirectory {
  std::string path;  // absolute, "/" for the root
  bool is_root = false;
  /// In the byte order of the real names, "." and ".." left out.
  std::vector<DosEntry> entries;

  /// The entry that answers to `dos_name` (without regard to case), or null.
  const DosEntry* Find(std::string_view dos_name) const;
  /// The Linux path of `real_name` inside this directory.
  std::string PathOf(std::string_view real_name) const;
};

/// DOS names mapped onto the Linux tree: drive C is the root, its current directory the
/// working directory, and every component is found by the DOS name of its entry.
class DosDrive {
 public:
  explicit DosDrive(FileSystem& file_system) : file_system_(file_system) {}

  FileSystem& file_system() const { return file_system_; }

  /// The current directory of `drive` in the form ResolveFullName takes ("TMP\KACC", "" for
  /// the root); nullopt for any drive but C, and when the working directory cannot be had.
  std::optional<std::string> CurrentDirectory(char drive) const;

  /// ResolveFullName against drive C and its current directory. Failures 64 and 68.
  FullName Resolve(std::string_view name) const;

  /// The directory that holds the last part of `full`. A directory on the way that is missing
  /// (also on a drive that does not exist) gives ENOENT, one that is no directory ENOTDIR;
  /// others the errno of reading it. Hidden directories may stand on the way.
  SystemResult<DosDirectory> FindDirectory(const FullName& full) const;

  /// The entries of the Linux directory `path`, named.
  SystemResult<std::vector<DosEntry>> EntriesOf(const std::string& path) const;

 private:
  FileSystem& file_system_;
};

}  // namespace kelmar
