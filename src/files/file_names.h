#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelmar {

/// The longest full name the file services accept.
constexpr std::size_t kMaxFullNameLength = 129;

/// A name resolved against the current drive and directory: "C:\FONTS\FIXED.SIT", ASCII
/// letters upper case, only "\" between parts, at most kMaxFullNameLength characters.
struct FullName {
  std::string text;
  /// Where the last part begins in `text` (text.size() when the last part is empty).
  std::size_t last_part_start = 0;
  /// A "*" or "?" in the last part; wildcards of the directories before it do not count.
  bool has_wildcard = false;
  /// The last part in the caller's letter case, shortened as `text` was: "fixed.sit".
  /// A file that is created gets this name.
  std::string spelled_last_part;

  std::string_view last_part() const;
  /// The directories between the root and the last part: {"TMP", "KACC"}.
  std::vector<std::string> directory_parts() const;
};

/// Gives the directory path from the root of `drive` (an upper-case letter), without leading or
/// trailing "\" ("" for the root, "TMP\KACC" for C:\TMP\KACC), or nullopt when there is no such
/// drive.
using CurrentDirectoryOf = std::function<std::optional<std::string>(char drive)>;

/// Resolves `name` by the DOS name rules against `current_drive` and, unless the name begins at
/// the root, the current directory of its drive. Touches no file. Raises kBadFileName for a
/// name the rules refuse, kDeviceUnavailable when the drive is no letter or has no current
/// directory.
FullName ResolveFullName(std::string_view name, char current_drive,
                         const CurrentDirectoryOf& current_directory);

/// True when `name`, with a-z made upper case, is a valid 8.3 name: 1-8 name characters, then
/// optionally a dot and 1-3 more; ASCII only, no blank, wildcard or character the rules refuse.
bool IsShortName(std::string_view name);

/// One entry of a directory with the DOS name it answers to.
struct NamedEntry {
  std::string real_name;  // the Linux name
  std::string dos_name;   // its 8.3 name or alias, upper case
};

/// DOS names for the entries of one directory ("." and ".." excluded), in the byte order of the
/// real names: a valid 8.3 name upper-cased, unless an earlier entry holds it; an alias
/// XXXXXX~N.EXT otherwise. An alias never takes the 8.3 name of any entry of the directory, so
/// no two entries share a name and each name stays the same however the others are spelled.
std::vector<NamedEntry> NameEntries(std::vector<std::string> real_names);

/// The 8.3 wildcard match of a search: `pattern` is the last part of a full name ("*.SIT",
/// "FIXED.SIT", "A?"), `dos_name` a candidate ("FONTS.SIT", ".", ".."). Case does not matter.
bool MatchesPattern(std::string_view pattern, std::string_view dos_name);

/// DOS names compare without regard to ASCII case; other bytes must be equal.
bool SameDosName(std::string_view a, std::string_view b);

}  // namespace kelmar
