/*
 * Works out 8.3 names for a directory's entries on demand, and finds entries by such a name, by
 * real name or by search pattern. Classify splits the entries in two: contests for a name without
 * "~" are settled there and then, while entries that need an alias, or whose own name holds "~",
 * are collected in groups. NameGroup later names a whole group at once, when DosName or Find first
 * needs it. For a name without "~" both first try a plain scan, which needs no Classify. The
 * tables refer to entries by position in entries_, so Add and Remove drop them through Forget
 * before the vector changes.
 */
#include "files/directory_names.h"

#include <algorithm>
#include <utility>

#include "files/file_names.h"
#include "files/name_characters.h"

namespace kelmar {

// The function is kept and called later, from SortByAge, so whatever it captures must live as long
// as this object.
DirectoryNames::DirectoryNames(std::vector<std::string> real_names, BirthTimeOf birth_time)
    : birth_time_(std::move(birth_time)) {
  entries_.resize(real_names.size());
  for (std::size_t i = 0; i < real_names.size(); ++i) {
    entries_[i].real_name = std::move(real_names[i]);
  }
}

void DirectoryNames::Classify() {
  if (classified_) return;
  classified_ = true;
  // Positions are sorted, not the entries themselves, so the indices callers hold stay good.
  // IndexOf searches this order and Matching reports in it.
  order_.resize(entries_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
  std::sort(order_.begin(), order_.end(), [this](std::size_t a, std::size_t b) {
    return entries_[a].real_name < entries_[b].real_name;
  });

  // Entries with the same 8.3 name, but for case.
  std::unordered_map<std::string, std::vector<std::size_t>> same_short_name;
  for (std::size_t i : order_) {
    Entry& entry = entries_[i];
    entry.short_name = ShortNameOf(entry.real_name);
    if (!entry.short_name.empty()) {
      // First character and extension are set for every entry here or through JoinGroup, because
      // Matching filters on them before a DOS name exists.
      entry.first = entry.short_name.front();
      const std::size_t dot = entry.short_name.find('.');
      if (dot != std::string::npos) entry.extension = entry.short_name.substr(dot + 1);
      if (entry.short_name.find('~') == std::string::npos) {
        same_short_name[FoldCase(entry.short_name)].push_back(i);
      } else {
        JoinGroup(i, entry.short_name);
      }
    } else {
      AliasStem stem = AliasStemOf(entry.real_name);
      entry.alias_base = std::move(stem.base);
      entry.extension = std::move(stem.extension);
      NeedsAlias(i);
    }
  }
  // An 8.3 name without "~" can only be held by an entry of the same name, never by an alias.
  for (auto& [folded, holders] : same_short_name) {
    // For "Readme.txt" and "README.TXT" the older one keeps README.TXT and the other joins the
    // group for "R.TXT" to get an alias. A lone holder is not sorted, which spares asking its
    // birth time.
    if (holders.size() > 1) SortByAge(holders);
    entries_[holders.front()].dos_name = entries_[holders.front()].short_name;
    short_holders_.emplace(folded, holders.front());
    for (std::size_t k = 1; k < holders.size(); ++k) {
      Entry& loser = entries_[holders[k]];
      // Only the base is taken: the extension was already set from the 8.3 name in the first pass,
      // and the group key depends on it.
      loser.alias_base = AliasStemOf(loser.real_name).base;
      NeedsAlias(holders[k]);
    }
  }
}

// Needs `folded` to be a folded, valid 8.3 name. The result is in index order, not by age, so
// callers sort it when it holds more than one.
std::vector<std::size_t> DirectoryNames::ShortNameHolders(std::string_view folded) const {
  std::vector<std::size_t> holders;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::string& real = entries_[i].real_name;
    const bool ascii = std::all_of(real.begin(), real.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 128; });
    // Equal but for case, so valid as well; only names above ASCII need translating.
    if (ascii) {
      if (real.size() == folded.size() && SameFolded(real, folded)) holders.push_back(i);
      continue;
    }
    if (SameFolded(ShortNameOf(real), folded)) holders.push_back(i);
  }
  return holders;
}

void DirectoryNames::NeedsAlias(std::size_t index) {
  Entry& entry = entries_[index];
  entry.wants_alias = true;
  // The alias begins with its base, or with "~" when it has none.
  std::string like = entry.alias_base.empty() ? std::string("~") : entry.alias_base.substr(0, 1);
  if (!entry.extension.empty()) like += "." + entry.extension;
  JoinGroup(index, like);
}

// The group key is the folded first character plus everything from the dot on: "LONGNA~1.TXT" and
// the bare "L.TXT" that NeedsAlias builds both give "L.TXT". Find must build its key the same way
// or it would miss the group. The name must not be empty.
void DirectoryNames::JoinGroup(std::size_t index, std::string_view dos_like_name) {
  entries_[index].first = dos_like_name.front();
  const std::size_t dot = dos_like_name.find('.');
  std::string key = FoldCase(dos_like_name.substr(0, 1));
  if (dot != std::string_view::npos) key += FoldCase(dos_like_name.substr(dot));
  // The next free position is stored only when the key is new, so the group appended below lands
  // exactly there.
  const auto [found, added] = group_of_key_.try_emplace(key, groups_.size());
  if (added) groups_.emplace_back();
  entries_[index].group = found->second;
  groups_[found->second].members.push_back(index);
}

// Birth times are fetched before sorting and kept, so an entry is asked at most once. An unknown
// one counts as 0: births of none, 500 and 300 sort as none, 300, 500. Equal times fall back to
// byte order, which keeps the result repeatable.
void DirectoryNames::SortByAge(std::vector<std::size_t>& indices) {
  for (std::size_t index : indices) {
    Entry& entry = entries_[index];
    if (entry.birth_known) continue;
    entry.birth = birth_time_ ? birth_time_(entry.real_name) : std::nullopt;
    entry.birth_known = true;
  }
  std::sort(indices.begin(), indices.end(), [this](std::size_t a, std::size_t b) {
    const std::int64_t age_a = entries_[a].birth.value_or(0);
    const std::int64_t age_b = entries_[b].birth.value_or(0);
    return age_a != age_b ? age_a < age_b : entries_[a].real_name < entries_[b].real_name;
  });
}

// All members are named together, oldest first, since a name depends on what the older ones took.
void DirectoryNames::NameGroup(Group& group) {
  group.named = true;
  std::vector<std::size_t> order = group.members;
  if (order.size() > 1) SortByAge(order);
  // The smallest number not yet tried for each alias base; names are only ever taken, so the
  // search for the next one resumes where the last stopped.
  std::unordered_map<std::string, int> next_number;
  for (std::size_t index : order) {
    Entry& entry = entries_[index];
    if (!entry.wants_alias && group.holders.count(FoldCase(entry.short_name)) == 0) {
      entry.dos_name = entry.short_name;
    } else {
      if (!entry.wants_alias) {
        // An 8.3 name that an older alias holds already.
        entry.alias_base = AliasStemOf(entry.real_name).base;
      }
      // Counting per base is enough, as members of a group share their extension. If the oldest
      // entry took LONGNA~1.TXT and a real LONGNA~2.TXT came next, a third with the same base
      // starts at 2, finds it held, takes 3 and leaves 4 for the next.
      int& number = next_number.try_emplace(FoldCase(entry.alias_base), 1).first->second;
      while (true) {
        entry.dos_name = MakeAlias(entry.alias_base, entry.extension, number++);
        if (group.holders.count(FoldCase(entry.dos_name)) == 0) break;
      }
    }
    // Recorded before the next entry is looked at, so younger ones see the name as taken; Find
    // reads the same map.
    group.holders.emplace(FoldCase(entry.dos_name), index);
  }
}

// The reference points into the entry, so it must not be used after Add or Remove.
const std::string& DirectoryNames::DosName(std::size_t index) {
  Entry& entry = entries_[index];
  if (!entry.dos_name.empty()) return entry.dos_name;
  if (!classified_) {
    // An 8.3 name without "~" is its own unless an older entry spells it in another case.
    const std::string short_name = ShortNameOf(entry.real_name);
    if (!short_name.empty() && short_name.find('~') == std::string::npos) {
      std::vector<std::size_t> holders = ShortNameHolders(FoldCase(short_name));
      if (holders.size() > 1) SortByAge(holders);
      // The oldest holder wins, just as in Classify, so a name given here stays the same once
      // everything is classified. A loser needs an alias and goes on to the full path.
      if (holders.front() == index) {
        entry.dos_name = short_name;
        return entry.dos_name;
      }
    }
    Classify();
  }
  if (entry.dos_name.empty()) NameGroup(groups_[entry.group]);
  return entry.dos_name;
}

std::optional<std::size_t> DirectoryNames::Find(std::string_view dos_name) {
  const std::string folded = FoldCase(dos_name);
  if (folded.find('~') == std::string::npos) {
    // No alias holds it: only entries of that 8.3 name compete, and nothing needs naming.
    if (!classified_) {
      if (!IsShortName(folded)) return std::nullopt;
      std::vector<std::size_t> holders = ShortNameHolders(folded);
      if (holders.empty()) return std::nullopt;
      if (holders.size() > 1) SortByAge(holders);
      return holders.front();
    }
    const auto holder = short_holders_.find(folded);
    if (holder == short_holders_.end()) return std::nullopt;
    return holder->second;
  }
  Classify();
  const std::size_t dot = folded.find('.');
  std::string key = folded.substr(0, 1);
  if (dot != std::string::npos) key += folded.substr(dot);
  const auto group = group_of_key_.find(key);
  if (group == group_of_key_.end()) return std::nullopt;
  Group& members = groups_[group->second];
  // Find can reach a group before any of its members has been asked for a name, and the holders
  // are empty until then.
  if (!members.named) NameGroup(members);
  const auto holder = members.holders.find(folded);
  if (holder == members.holders.end()) return std::nullopt;
  return holder->second;
}

std::optional<std::size_t> DirectoryNames::IndexOf(std::string_view real_name) const {
  if (!classified_) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].real_name == real_name) return i;
    }
    return std::nullopt;
  }
  // The binary search relies on the byte order Classify made; it yields the first name not less
  // than the one wanted, so equality is checked afterwards.
  const auto found = std::lower_bound(order_.begin(), order_.end(), real_name,
                                      [this](std::size_t index, std::string_view name) {
                                        return entries_[index].real_name < name;
                                      });
  if (found == order_.end() || entries_[*found].real_name != real_name) return std::nullopt;
  return *found;
}

std::vector<std::size_t> DirectoryNames::Matching(std::string_view pattern) {
  std::vector<std::size_t> matches;
  const std::optional<SearchPattern> wanted = SearchPattern::Of(pattern);
  if (!wanted) return matches;
  Classify();
  for (std::size_t i : order_) {
    // The first character and the extension are known before the name is: entries that
    // cannot match need no alias.
    const Entry& entry = entries_[i];
    if (!wanted->MayMatch(entry.first, entry.extension)) continue;
    if (wanted->Matches(DosName(i))) matches.push_back(i);
  }
  return matches;
}

// Real names and birth times stay, so working the names out again does not ask for known births a
// second time.
void DirectoryNames::Forget() {
  classified_ = false;
  order_.clear();
  short_holders_.clear();
  group_of_key_.clear();
  groups_.clear();
  for (Entry& entry : entries_) {
    entry.dos_name.clear();
    entry.short_name.clear();
    entry.alias_base.clear();
    entry.extension.clear();
    entry.first = 0;
    entry.group = 0;
    entry.wants_alias = false;
  }
}

void DirectoryNames::Add(std::string real_name) {
  Forget();
  Entry entry;
  entry.real_name = std::move(real_name);
  entries_.push_back(std::move(entry));
}

void DirectoryNames::Remove(std::string_view real_name) {
  // An unknown name returns before Forget, leaving the names already worked out in place. Forget
  // moves no entry, so the index still fits at the erase.
  const std::optional<std::size_t> index = IndexOf(real_name);
  if (!index) return;
  Forget();
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*index));
}

}  // namespace kelmar
