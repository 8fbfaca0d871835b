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
#include "files/name_list.h"

namespace kelmar {

/// The DOS names of one directory's entries ("." and ".." excluded). Entries claim names oldest
/// first, by birth time and then by the bytes of their real names, so an entry added later never
/// changes the name of one already there: a valid 8.3 name (in code page 437, upper-cased) is
/// its own DOS name unless an older entry holds it without regard to case; every other entry
/// gets an alias XXXXXX~N.EXT with the smallest number free. No two entries share a name.
/// Names are worked out only as far as they are asked for: an 8.3 name needs no alias, and
/// birth times are asked only of entries that may compete for one name. Entries compete only
/// with those of the same DOS extension, which the bytes after a name's last dot tell at once,
/// so only the entries of the extensions asked about are ever worked out.
class DirectoryNames {
 public:
  using BirthTimeOf = std::function<EntryBirthTime(const std::string& real_name)>;
  /// Likewise, told the entry's index as well, for a caller that keeps what it learns by index.
  using BirthTimeAt =
      std::function<EntryBirthTime(std::size_t index, const std::string& real_name)>;

  DirectoryNames(NameList real_names, BirthTimeOf birth_time);
  DirectoryNames(NameList real_names, BirthTimeAt birth_time);

  std::size_t size() const { return names_.size(); }
  /// The entries are numbered in the order given.
  std::string_view real_name(std::size_t index) const { return names_[index]; }
  /// The DOS name of an entry, upper case.
  std::string DosName(std::size_t index);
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
  static constexpr std::size_t kDosNameLength = 12;
  static constexpr std::size_t kBaseLength = 6;
  static constexpr std::size_t kExtensionLength = 3;

  // What is known of an entry of an extension that has been worked out; small, since a folder
  // may hold tens of thousands.
  struct Entry {
    char dos[kDosNameLength];     // its DOS name, or its 8.3 name while its twins are sorted
    std::uint8_t dos_length = 0;  // 0 until worked out
    char base[kBaseLength];       // the characters an alias begins with, when it needs one
    std::uint8_t base_length = 0;
    char extension[kExtensionLength];  // of the DOS name, whichever it turns out to be
    std::uint8_t extension_length = 0;
    char first = 0;            // the DOS name's first character, likewise
    bool classified = false;   // its extension has been worked out
    bool wants_alias = false;  // no 8.3 name of its own, or one an older entry holds
    std::uint32_t group = 0;   // of the names with "~", when it may get one; set before read

    std::string_view dos_name() const { return {dos, dos_length}; }
    std::string_view alias_base() const { return {base, base_length}; }
    std::string_view dos_extension() const { return {extension, extension_length}; }
  };
  // Entries whose names hold "~" (aliases, and 8.3 names that look like them) compete only with
  // the others of the same first character and extension. The names taken are an open hash
  // set of entries, keyed by their folded DOS names.
  struct Group {
    std::vector<std::uint32_t> members;
    std::vector<std::uint32_t> taken;
    std::size_t taken_count = 0;
    bool named = false;
  };

  // Works out, once, what every entry of each extension that `wanted` takes (folded) can be.
  void Classify(const std::function<bool(std::string_view folded_extension)>& wanted);
  // Forgets every name worked out, keeping the entries and their birth times.
  void Forget();
  // The entries whose real names are valid 8.3 names that fold to `folded`; a scan that needs
  // no classification.
  std::vector<std::size_t> ShortNameHolders(std::string_view folded) const;
  void NeedsAlias(std::uint32_t index);
  void JoinGroup(std::uint32_t index, std::string_view dos_like_name);
  void NameGroup(Group& group);
  // The entry of `group` that holds `dos_name` (any case), if any.
  std::optional<std::uint32_t> Holder(const Group& group, std::string_view dos_name) const;
  void Take(Group& group, std::uint32_t index);
  // Oldest first: birth time, then real name.
  template <typename Index>
  void SortByAge(std::vector<Index>& indices);

  NameList names_;
  BirthTimeAt birth_time_;
  std::vector<Entry> entries_;        // one for each name, once any extension is worked out
  std::vector<std::int64_t> births_;  // likewise, once any birth time is asked
  std::unordered_map<std::string, std::uint32_t> group_of_key_;
  std::vector<Group> groups_;
};

}  // namespace kelmar
