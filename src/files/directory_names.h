#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/file_system.h"

namespace kelmar {

/// The DOS names of one directory's entries ("." and ".." excluded). Entries claim names oldest
/// first, by birth time and then by the bytes of their real names, so an entry added later never
/// changes the name of one already there: a valid 8.3 name (in code page 437, upper-cased) is
/// its own DOS name unless an older entry holds it without regard to case; every other entry
/// gets an alias XXXXXX~N.EXT with the smallest number free. No two entries share a name.
/// Names are worked out only as far as they are asked for: an 8.3 name needs no alias, and
/// birth times are asked only of entries that may compete for one name.
class DirectoryNames {
 public:
  using BirthTimeOf = std::function<EntryBirthTime(const std::string& real_name)>;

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

  /// An entry the run made. Names are worked out again as they are asked for: with birth
  /// times the new entry is the youngest and takes no name already given; without them byte
  /// order decides and may move names. Birth times already asked are kept, and the indices of
  /// the other entries stay as they were.
  void Add(std::string real_name);
  /// An entry the run removed; the indices after it move down by one.
  void Remove(std::string_view real_name);

 private:
  struct Entry {
    std::string real_name;
    std::string dos_name;      // empty until worked out
    std::string short_name;    // the upper-cased 8.3 name, when the real name is one
    std::string alias_base;    // the characters an alias begins with, when it needs one
    std::string extension;     // of the DOS name, whichever it turns out to be
    char first = 0;            // the DOS name's first character, likewise
    std::size_t group = 0;     // of the names with "~", when it may get one; set before read
    bool wants_alias = false;  // no 8.3 name of its own, or one an older entry holds
    EntryBirthTime birth;      // asked once, when it competes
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
  // Forgets every name worked out, keeping the entries and their birth times.
  void Forget();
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

}  // namespace kelmar
