#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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
  /// The name was relative: its first `current_parts_kept` directories are those of the
  /// current directory, so it can be found from there without the directories above.
  bool from_current_directory = false;
  std::size_t current_parts_kept = 0;

  std::string_view last_part() const;
  /// The directories between the root and the last part: {"TMP", "KACC"}.
  std::vector<std::string> directory_parts() const;
};

/// Gives the directory path from the root of `drive` (an upper-case letter), without leading or
/// trailing "\" ("" for the root, "TMP\KACC" for C:\TMP\KACC), or nullopt when there is no such
/// drive.
using CurrentDirectoryOf = std::function<std::optional<std::string>(char drive)>;

/// A full name, or the failure number (64 or 68) of a name the rules refuse.
struct Resolution {
  FullName full;
  int failure = 0;
};

/// Resolves `name` by the DOS name rules against `current_drive` and, unless the name begins at
/// the root, the current directory of its drive. Touches no file and raises nothing.
Resolution TryResolveFullName(std::string_view name, char current_drive,
                              const CurrentDirectoryOf& current_directory);

/// TryResolveFullName, raising its failure: kBadFileName for a name the rules refuse,
/// kDeviceUnavailable when the drive is no letter or has no current directory.
FullName ResolveFullName(std::string_view name, char current_drive,
                         const CurrentDirectoryOf& current_directory);

/// True when `name`, with a-z made upper case, is a valid 8.3 name: 1-8 name characters, then
/// optionally a dot and 1-3 more; no blank, wildcard, control byte or character the rules
/// refuse. Bytes above 127 are code page 437 letters and fit.
bool IsShortName(std::string_view name);

/// The DOS name a real (UTF-8) name is by itself: the upper-cased code page 437 form when it is
/// a valid 8.3 name, else empty.
std::string ShortNameOf(std::string_view real_name);

/// When an entry was made, in nanoseconds since the epoch; nullopt where the file system keeps
/// no birth time.
using BirthTime = std::optional<std::int64_t>;

/// The DOS names of one directory's entries ("." and ".." excluded). Entries claim names oldest
/// first, by birth time and then by the bytes of their real names, so an entry added later never
/// changes the name of one already there: a valid 8.3 name (in code page 437, upper-cased) is
/// its own DOS name unless an older entry holds it without regard to case; every other entry
/// gets an alias XXXXXX~N.EXT with the smallest number free. No two entries share a name.
/// Names are worked out only as far as they are asked for: an 8.3 name needs no alias, and
/// birth times are asked only of entries that may compete for one name.
class DirectoryNames {
 public:
  using BirthTimeOf = std::function<BirthTime(const std::string& real_name)>;

  DirectoryNames(std::vector<std::string> real_names, BirthTimeOf birth_time);

  std::size_t size() const { return entries_.size(); }
  /// The entries are numbered in the order given.
  const std::string& real_name(std::size_t index) const { return entries_[index].real_name; }
  /// The DOS name of an entry, upper case.
  const std::string& DosName(std::size_t index);
  /// The entry whose DOS name is `dos_name`, without regard to case.
  std::optional<std::size_t> Find(std::string_view dos_name);
  /// The entry whose real name is exactly `real_name`.
  std::optional<std::size_t> IndexOf(std::string_view real_name) const;
  /// The entries whose DOS names match the search pattern `pattern`, in byte order.
  std::vector<std::size_t> Matching(std::string_view pattern);

 private:
  struct Entry {
    std::string real_name;
    std::string dos_name;      // empty until worked out
    std::string short_name;    // the upper-cased 8.3 name, when the real name is one
    std::string alias_base;    // the characters an alias begins with, when it needs one
    std::string extension;     // of the DOS name, whichever it turns out to be
    char first = 0;            // the DOS name's first character, likewise
    std::size_t group = 0;     // of the names with "~", when it may get one
    bool wants_alias = false;  // no 8.3 name of its own, or one an older entry holds
    BirthTime birth;           // asked once, when it competes
    bool birth_known = false;
  };
  // Entries whose names hold "~" (aliases, and 8.3 names that look like them) compete only with
  // the others of the same first character and extension.
  struct Group {
    std::vector<std::size_t> members;
    std::unordered_map<std::string, std::size_t> holders;  // folded DOS name -> entry
    bool named = false;
  };

  // Works out, once, what every entry's name can be, and the byte order.
  void Classify();
  // The entries whose real names are valid 8.3 names that fold to `folded`; a scan that needs
  // no classification.
  std::vector<std::size_t> ShortNameHolders(std::string_view folded) const;
  void NeedsAlias(std::size_t index);
  void JoinGroup(std::size_t index, std::string_view dos_like_name);
  void NameGroup(Group& group);
  // Oldest first: birth time, then real name.
  void SortByAge(std::vector<std::size_t>& indices);

  std::vector<Entry> entries_;
  BirthTimeOf birth_time_;
  bool classified_ = false;
  std::vector<std::size_t> order_;  // the entries in the byte order of their real names
  std::unordered_map<std::string, std::size_t> short_holders_;  // folded 8.3 name without "~"
  std::unordered_map<std::string, std::size_t> group_of_key_;
  std::vector<Group> groups_;
};

/// The 8.3 wildcard match of a search: `pattern` is the last part of a full name ("*.SIT",
/// "FIXED.SIT", "A?"), `dos_name` a candidate ("FONTS.SIT", ".", ".."). Case does not matter.
bool MatchesPattern(std::string_view pattern, std::string_view dos_name);

/// DOS names compare without regard to case: a-z and the case pairs of code page 437.
bool SameDosName(std::string_view a, std::string_view b);

}  // namespace kelmar
