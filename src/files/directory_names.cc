#include "files/directory_names.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "files/file_names.h"
#include "files/name_characters.h"

namespace kelmar {
namespace {

// What births_ holds for an entry not asked yet, and for one without a birth time.
constexpr std::int64_t kNotAsked = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kNoBirth = kNotAsked + 1;

constexpr std::uint32_t kEmptySlot = 0;  // slots hold an entry's index plus one

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 128; });
}

// Of the folded text: names that differ only in case hash alike.
std::size_t FoldedHash(std::string_view text) {
  std::uint64_t hash = 14695981039346656037u;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(FoldCase(c));
    hash *= 1099511628211u;
  }
  return static_cast<std::size_t>(hash);
}

// Copies `text`, as far as it fits, into a fixed field; gives the length kept.
template <std::size_t N>
std::uint8_t Store(std::string_view text, char (&field)[N]) {
  const std::size_t length = std::min(text.size(), N);
  std::memcpy(field, text.data(), length);
  return static_cast<std::uint8_t>(length);
}

// The folded extension of a DOS name ("SIT" of "TIMESN~1.sit").
std::string ExtensionOfDosName(std::string_view folded) {
  const std::size_t dot = folded.find('.');
  return dot == std::string_view::npos ? std::string() : std::string(folded.substr(dot + 1));
}

}  // namespace

DirectoryNames::DirectoryNames(NameList real_names, BirthTimeAt birth_time)
    : names_(std::move(real_names)), birth_time_(std::move(birth_time)) {}

DirectoryNames::DirectoryNames(NameList real_names, BirthTimeOf birth_time)
    : DirectoryNames(
          std::move(real_names),
          birth_time ? BirthTimeAt([of = std::move(birth_time)](
                                       std::size_t, const std::string& real) { return of(real); })
                     : BirthTimeAt()) {}

void DirectoryNames::Classify(const std::function<bool(std::string_view)>& wanted) {
  if (entries_.empty()) entries_.resize(names_.size());
  // 8.3 names without "~": only an entry of the same name but for case can hold one, never an
  // alias. They are sorted by their folded names so that twins stand together.
  std::vector<std::uint32_t> short_names;
  for (std::uint32_t i = 0; i < names_.size(); ++i) {
    Entry& entry = entries_[i];
    if (entry.classified) continue;
    const std::string_view real = names_[i];
    const std::string extension = DosExtensionOf(real);
    if (!wanted(FoldCase(extension))) continue;
    entry.classified = true;
    entry.extension_length = Store(extension, entry.extension);
    const std::string short_name = ShortNameOf(real);
    if (!short_name.empty()) {
      entry.first = short_name.front();
      if (short_name.find('~') == std::string::npos) {
        entry.dos_length = Store(short_name, entry.dos);
        short_names.push_back(i);
      } else {
        JoinGroup(i, short_name);
      }
    } else {
      const AliasStem stem = AliasStemOf(real);
      entry.base_length = Store(stem.base, entry.base);
      NeedsAlias(i);
    }
  }
  const auto folded_less = [this](std::uint32_t a, std::uint32_t b) {
    const std::string_view x = entries_[a].dos_name();
    const std::string_view y = entries_[b].dos_name();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
      return static_cast<unsigned char>(FoldCase(p)) < static_cast<unsigned char>(FoldCase(q));
    });
  };
  std::sort(short_names.begin(), short_names.end(), folded_less);
  for (std::size_t start = 0; start < short_names.size();) {
    std::size_t end = start + 1;
    while (end < short_names.size() && !folded_less(short_names[start], short_names[end])) ++end;
    if (end - start > 1) {
      std::vector<std::uint32_t> twins(short_names.begin() + static_cast<std::ptrdiff_t>(start),
                                       short_names.begin() + static_cast<std::ptrdiff_t>(end));
      SortByAge(twins);
      for (std::size_t k = 1; k < twins.size(); ++k) {
        Entry& loser = entries_[twins[k]];
        loser.dos_length = 0;
        loser.base_length = Store(AliasStemOf(names_[twins[k]]).base, loser.base);
        NeedsAlias(twins[k]);
      }
    }
    start = end;
  }
}

std::vector<std::size_t> DirectoryNames::ShortNameHolders(std::string_view folded) const {
  std::vector<std::size_t> holders;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const std::string_view real = names_[i];
    // Equal but for case, so valid as well; only names above ASCII need translating.
    if (IsAscii(real)) {
      if (real.size() == folded.size() && SameFolded(real, folded)) holders.push_back(i);
      continue;
    }
    if (SameFolded(ShortNameOf(real), folded)) holders.push_back(i);
  }
  return holders;
}

void DirectoryNames::NeedsAlias(std::uint32_t index) {
  Entry& entry = entries_[index];
  entry.wants_alias = true;
  // The alias begins with its base, or with "~" when it has none.
  const std::string_view base = entry.alias_base();
  std::string like = base.empty() ? std::string("~") : std::string(base.substr(0, 1));
  if (entry.extension_length > 0) {
    like += '.';
    like += entry.dos_extension();
  }
  JoinGroup(index, like);
}

void DirectoryNames::JoinGroup(std::uint32_t index, std::string_view dos_like_name) {
  entries_[index].first = dos_like_name.front();
  const std::size_t dot = dos_like_name.find('.');
  std::string key = FoldCase(dos_like_name.substr(0, 1));
  if (dot != std::string_view::npos) key += FoldCase(dos_like_name.substr(dot));
  const auto [found, added] =
      group_of_key_.try_emplace(std::move(key), static_cast<std::uint32_t>(groups_.size()));
  if (added) groups_.emplace_back();
  entries_[index].group = found->second;
  groups_[found->second].members.push_back(index);
}

template <typename Index>
void DirectoryNames::SortByAge(std::vector<Index>& indices) {
  if (births_.empty()) births_.assign(names_.size(), kNotAsked);
  for (const Index index : indices) {
    std::int64_t& birth = births_[index];
    if (birth != kNotAsked) continue;
    const EntryBirthTime asked =
        birth_time_ ? birth_time_(index, std::string(names_[index])) : std::nullopt;
    birth = asked ? *asked : kNoBirth;
  }
  // Without a birth time an entry counts as born at 0, as before any other.
  const auto age = [this](Index index) {
    const std::int64_t birth = births_[index];
    return birth == kNoBirth ? 0 : birth;
  };
  std::sort(indices.begin(), indices.end(), [&](Index a, Index b) {
    const std::int64_t age_a = age(a);
    const std::int64_t age_b = age(b);
    return age_a != age_b ? age_a < age_b : names_[a] < names_[b];
  });
}

std::optional<std::uint32_t> DirectoryNames::Holder(const Group& group,
                                                    std::string_view dos_name) const {
  if (group.taken.empty()) return std::nullopt;
  const std::size_t mask = group.taken.size() - 1;
  for (std::size_t slot = FoldedHash(dos_name) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t held = group.taken[slot];
    if (held == kEmptySlot) return std::nullopt;
    if (SameFolded(entries_[held - 1].dos_name(), dos_name)) return held - 1;
  }
}

void DirectoryNames::Take(Group& group, std::uint32_t index) {
  const std::size_t mask = group.taken.size() - 1;
  std::size_t slot = FoldedHash(entries_[index].dos_name()) & mask;
  while (group.taken[slot] != kEmptySlot) slot = (slot + 1) & mask;
  group.taken[slot] = index + 1;
  ++group.taken_count;
}

void DirectoryNames::NameGroup(Group& group) {
  group.named = true;
  std::vector<std::uint32_t> order = std::move(group.members);
  group.members = {};
  if (order.size() > 1) SortByAge(order);
  // At most half full, so that a probe ends soon.
  std::size_t slots = 2;
  while (slots < 2 * order.size()) slots *= 2;
  group.taken.assign(slots, kEmptySlot);
  // The smallest number not yet tried for each alias base; names are only ever taken, so the
  // search for the next one resumes where the last stopped.
  std::unordered_map<std::string, int> next_number;
  for (const std::uint32_t index : order) {
    Entry& entry = entries_[index];
    const std::string_view real = names_[index];
    if (!entry.wants_alias) {
      // An 8.3 name with "~", unless an older alias holds it already.
      const std::string short_name = ShortNameOf(real);
      if (!Holder(group, short_name)) {
        entry.dos_length = Store(short_name, entry.dos);
        Take(group, index);
        continue;
      }
      entry.base_length = Store(AliasStemOf(real).base, entry.base);
    }
    int& number = next_number.try_emplace(FoldCase(entry.alias_base()), 1).first->second;
    while (true) {
      const std::string alias = MakeAlias(entry.alias_base(), entry.dos_extension(), number++);
      if (!Holder(group, alias)) {
        entry.dos_length = Store(alias, entry.dos);
        break;
      }
    }
    Take(group, index);
  }
}

std::string DirectoryNames::DosName(std::size_t index) {
  if (entries_.empty() || !entries_[index].classified) {
    // An 8.3 name without "~" is its own unless an older entry spells it in another case.
    const std::string short_name = ShortNameOf(names_[index]);
    if (!short_name.empty() && short_name.find('~') == std::string::npos) {
      std::vector<std::size_t> holders = ShortNameHolders(FoldCase(short_name));
      if (holders.size() > 1) SortByAge(holders);
      if (holders.front() == index) return short_name;
    }
    const std::string extension = FoldCase(DosExtensionOf(names_[index]));
    Classify([&](std::string_view folded) { return folded == extension; });
  }
  Entry& entry = entries_[index];
  if (entry.dos_length == 0) NameGroup(groups_[entry.group]);
  return std::string(entry.dos_name());
}

std::optional<std::size_t> DirectoryNames::Find(std::string_view dos_name) {
  const std::string folded = FoldCase(dos_name);
  if (folded.find('~') == std::string::npos) {
    // No alias holds it: only entries of that 8.3 name compete, and nothing needs naming.
    if (!IsShortName(folded)) return std::nullopt;
    std::vector<std::size_t> holders = ShortNameHolders(folded);
    if (holders.empty()) return std::nullopt;
    if (holders.size() > 1) SortByAge(holders);
    return holders.front();
  }
  const std::string extension = ExtensionOfDosName(folded);
  Classify([&](std::string_view candidate) { return candidate == extension; });
  const std::size_t dot = folded.find('.');
  std::string key = folded.substr(0, 1);
  if (dot != std::string::npos) key += folded.substr(dot);
  const auto group = group_of_key_.find(key);
  if (group == group_of_key_.end()) return std::nullopt;
  Group& members = groups_[group->second];
  if (!members.named) NameGroup(members);
  return Holder(members, folded);
}

std::optional<std::size_t> DirectoryNames::IndexOf(std::string_view real_name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == real_name) return i;
  }
  return std::nullopt;
}

std::vector<std::size_t> DirectoryNames::Matching(std::string_view pattern) {
  std::vector<std::size_t> matches;
  const std::optional<SearchPattern> wanted = SearchPattern::Of(pattern);
  if (!wanted) return matches;
  Classify([&](std::string_view extension) { return wanted->ExtensionMayMatch(extension); });
  // The first character and the extension are known before the name is: entries that
  // cannot match need no alias.
  std::vector<std::uint32_t> candidates;
  for (std::uint32_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    if (entry.classified && wanted->MayMatch(entry.first, entry.dos_extension())) {
      candidates.push_back(i);
    }
  }
  std::sort(candidates.begin(), candidates.end(),
            [this](std::uint32_t a, std::uint32_t b) { return names_[a] < names_[b]; });
  for (const std::uint32_t i : candidates) {
    if (wanted->Matches(DosName(i))) matches.push_back(i);
  }
  return matches;
}

void DirectoryNames::Forget() {
  entries_.clear();
  group_of_key_.clear();
  groups_.clear();
}

void DirectoryNames::Add(std::string real_name) {
  Forget();
  names_.push_back(real_name);
  if (!births_.empty()) births_.push_back(kNotAsked);
}

void DirectoryNames::Remove(std::string_view real_name) {
  const std::optional<std::size_t> index = IndexOf(real_name);
  if (!index) return;
  Forget();
  names_.erase(*index);
  if (!births_.empty()) births_.erase(births_.begin() + static_cast<std::ptrdiff_t>(*index));
}

}  // namespace kelmar
