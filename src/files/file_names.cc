#include "files/file_names.h"

#include <algorithm>
#include <utility>

#include "console/cp437.h"
#include "failures/failure.h"
#include "files/name_characters.h"

namespace kelmar {
namespace {

constexpr std::size_t kNameLength = 8;
constexpr std::size_t kExtensionLength = 3;
constexpr std::size_t kAliasBaseLength = 6;
constexpr std::string_view kRefusedCharacters = "\"+,:;<=>[]|";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsWildcard(char c) { return c == '*' || c == '?'; }

// Refused by the name rules wherever it stands in a name.
bool IsRefused(char c) {
  return static_cast<unsigned char>(c) < 32 || kRefusedCharacters.find(c) != std::string_view::npos;
}

char DosUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string DosUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = DosUpper(c);
  return upper;
}

// A character that may stand in the name or extension of a valid 8.3 name; bytes above 127
// are code page 437 letters.
bool FitsShortName(char c) {
  return static_cast<unsigned char>(c) != 127 && !IsRefused(c) && !IsSeparator(c) &&
         !IsWildcard(c) && c != ' ' && c != '.';
}

// One part of a name, fitted to 8.3 as its characters come in, in upper case and as spelled.
class PartFitter {
 public:
  // False for a refused character or a second dot.
  bool Add(char c) {
    if (IsRefused(c)) return false;
    if (c == '.') {
      if (in_extension_) return false;
      StartExtension();
      return true;
    }
    // A 9th name character begins the extension.
    if (!in_extension_ && name_length_ == kNameLength) StartExtension();
    if (in_extension_) {
      if (extension_length_ == kExtensionLength) return true;
      ++extension_length_;
    } else {
      ++name_length_;
    }
    upper_ += DosUpper(c);
    spelled_ += c;
    if (IsWildcard(c)) has_wildcard_ = true;
    return true;
  }

  // Ends the part: a dot with nothing after it names the same file as no dot, so it goes.
  void Finish() {
    if (in_extension_ && extension_length_ == 0) {
      upper_.pop_back();
      spelled_.pop_back();
    }
  }

  const std::string& upper() const { return upper_; }
  const std::string& spelled() const { return spelled_; }
  bool has_wildcard() const { return has_wildcard_; }

 private:
  void StartExtension() {
    in_extension_ = true;
    upper_ += '.';
    spelled_ += '.';
  }

  std::string upper_;    // as it goes into the full name
  std::string spelled_;  // in the caller's letter case
  bool in_extension_ = false;
  std::size_t name_length_ = 0;
  std::size_t extension_length_ = 0;
  bool has_wildcard_ = false;
};

// The directories of a path given by the file system, "TMP\KACC".
std::vector<std::string> SplitDirectories(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The name field (8) and extension field (3) of a search, blank-padded.
struct SearchFields {
  std::string name = std::string(kNameLength, ' ');
  std::string extension = std::string(kExtensionLength, ' ');
};

// Fills `field` from `text`; a "*" turns the rest of the field into "?" and ends it. False when
// `text` does not fit.
bool FillField(std::string_view text, std::string& field) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '*') {
      std::fill(field.begin() + static_cast<std::ptrdiff_t>(i), field.end(), '?');
      return true;
    }
    if (i == field.size()) return false;
    field[i] = FoldCase(text[i]);
  }
  return true;
}

std::optional<SearchFields> SplitForSearch(std::string_view name) {
  SearchFields fields;
  // "." and ".." stand in the name field with a blank extension.
  if (name == "." || name == "..") {
    FillField(name, fields.name);
    return fields;
  }
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (!FillField(base, fields.name) || !FillField(extension, fields.extension)) return std::nullopt;
  return fields;
}

bool FieldMatches(const std::string& pattern, const std::string& candidate) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != candidate[i]) return false;
  }
  return true;
}

// The characters of an alias taken from `text`: blanks and dots dropped, upper case, what an
// 8.3 name cannot hold made "_".
std::string AliasCharacters(std::string_view text) {
  std::string result;
  for (char c : text) {
    if (c == ' ' || c == '.') continue;
    result += FitsShortName(c) ? DosUpper(c) : '_';
  }
  return result;
}

// The base and extension an alias is made of: "TIMESN" and "SIT" for "TimesNewRomanBold.sit".
std::pair<std::string, std::string> AliasStem(std::string_view real_name) {
  // Hidden names lose their leading dots, so ".cache" stands for "cache".
  const std::size_t first = real_name.find_first_not_of('.');
  const std::string_view name =
      first == std::string_view::npos ? std::string_view() : real_name.substr(first);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {AliasCharacters(name), ""};
  return {AliasCharacters(name.substr(0, dot)),
          AliasCharacters(name.substr(dot + 1)).substr(0, kExtensionLength)};
}

// A real name in code page 437 for the test whether it is an 8.3 name: a character that code
// page 437 lacks becomes "?", a wildcard, so that a name holding one is none.
std::string Cp437ForShortName(std::string_view real_name) {
  return Utf8ToCp437(real_name, Cp437Fallback::kQuestionMark, Cp437Controls::kAscii);
}

// A real name in code page 437 for its alias, in which a character that code page 437 lacks
// is "_".
std::string Cp437ForAlias(std::string_view real_name) {
  return Utf8ToCp437(real_name, Cp437Fallback::kUnderscore, Cp437Controls::kAscii);
}

std::string MakeAlias(const std::string& base, const std::string& extension, int number) {
  const std::string tail = "~" + std::to_string(number);
  // Longer numbers shorten the base so that the name stays within 8 characters.
  const std::size_t room = tail.size() < kNameLength ? kNameLength - tail.size() : 0;
  std::string alias = base.substr(0, std::min(kAliasBaseLength, room)) + tail;
  if (!extension.empty()) alias += "." + extension;
  return alias;
}

}  // namespace

std::string_view FullName::last_part() const {
  return std::string_view(text).substr(std::min(last_part_start, text.size()));
}

std::vector<std::string> FullName::directory_parts() const {
  // The text begins with the drive, ":" and "\".
  constexpr std::size_t kRootLength = 3;
  if (last_part_start <= kRootLength) return {};
  return SplitDirectories(
      std::string_view(text).substr(kRootLength, last_part_start - kRootLength));
}

Resolution TryResolveFullName(std::string_view name, char current_drive,
                              const CurrentDirectoryOf& current_directory) {
  Resolution refused;
  refused.failure = kBadFileName;

  char drive = current_drive;
  std::string_view rest = name;
  if (name.size() >= 2 && name[1] == ':') {
    drive = DosUpper(name[0]);
    rest = name.substr(2);
    if (drive < 'A' || drive > 'Z') return Resolution{{}, kDeviceUnavailable};
  }

  std::vector<std::string> directories;
  bool from_current = false;
  if (!rest.empty() && IsSeparator(rest.front())) {
    rest.remove_prefix(1);
  } else {
    const std::optional<std::string> path = current_directory(drive);
    if (!path) return Resolution{{}, kDeviceUnavailable};
    directories = SplitDirectories(*path);
    from_current = true;
  }
  // How many directories of the current one the name never leaves.
  std::size_t kept = directories.size();

  PartFitter last;
  while (true) {
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view part = rest.substr(0, end);
    const bool is_last = end == rest.size();

    if (!part.empty() && part.front() == '.') {
      // "." and ".." stand for directories, also at the end of a name; any other part that
      // begins with a dot is refused.
      if (part == "..") {
        if (directories.empty()) return refused;
        directories.pop_back();
        kept = std::min(kept, directories.size());
      } else if (part != ".") {
        return refused;
      }
      if (is_last) break;
    } else {
      PartFitter fitter;
      for (char c : part) {
        if (!fitter.Add(c)) return refused;
      }
      fitter.Finish();
      if (is_last) {
        last = std::move(fitter);
        break;
      }
      // "A\\B" has a part without a name.
      if (part.empty()) return refused;
      directories.push_back(fitter.upper());
    }
    rest.remove_prefix(end + 1);
  }

  Resolution resolved;
  FullName& full = resolved.full;
  full.text = std::string(1, drive) + ":\\";
  for (const std::string& directory : directories) full.text += directory + "\\";
  full.last_part_start = full.text.size();
  full.text += last.upper();
  full.has_wildcard = last.has_wildcard();
  full.spelled_last_part = last.spelled();
  full.from_current_directory = from_current;
  full.current_parts_kept = from_current ? kept : 0;
  if (full.text.size() > kMaxFullNameLength) return refused;
  return resolved;
}

FullName ResolveFullName(std::string_view name, char current_drive,
                         const CurrentDirectoryOf& current_directory) {
  Resolution resolved = TryResolveFullName(name, current_drive, current_directory);
  if (resolved.failure != 0) RaiseFailure(resolved.failure);
  return std::move(resolved.full);
}

bool IsShortName(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > kNameLength) return false;
  if (!std::all_of(base.begin(), base.end(), FitsShortName)) return false;
  if (dot == std::string_view::npos) return true;
  const std::string_view extension = name.substr(dot + 1);
  return !extension.empty() && extension.size() <= kExtensionLength &&
         std::all_of(extension.begin(), extension.end(), FitsShortName);
}

std::string ShortNameOf(std::string_view real_name) {
  const std::string cp437 = Cp437ForShortName(real_name);
  return IsShortName(cp437) ? DosUpper(cp437) : std::string();
}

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
  order_.resize(entries_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
  std::sort(order_.begin(), order_.end(), [this](std::size_t a, std::size_t b) {
    return entries_[a].real_name < entries_[b].real_name;
  });

  // Entries with the same 8.3 name, but for case.
  std::unordered_map<std::string, std::vector<std::size_t>> same_short_name;
  for (std::size_t i : order_) {
    Entry& entry = entries_[i];
    const std::string cp437 = Cp437ForShortName(entry.real_name);
    if (IsShortName(cp437)) {
      entry.short_name = DosUpper(cp437);
      entry.first = entry.short_name.front();
      const std::size_t dot = entry.short_name.find('.');
      if (dot != std::string::npos) entry.extension = entry.short_name.substr(dot + 1);
      if (entry.short_name.find('~') == std::string::npos) {
        same_short_name[FoldCase(entry.short_name)].push_back(i);
      } else {
        JoinGroup(i, entry.short_name);
      }
    } else {
      auto [base, extension] = AliasStem(Cp437ForAlias(entry.real_name));
      entry.alias_base = std::move(base);
      entry.extension = std::move(extension);
      NeedsAlias(i);
    }
  }
  // An 8.3 name without "~" can only be held by an entry of the same name, never by an alias.
  for (auto& [folded, holders] : same_short_name) {
    if (holders.size() > 1) SortByAge(holders);
    entries_[holders.front()].dos_name = entries_[holders.front()].short_name;
    short_holders_.emplace(folded, holders.front());
    for (std::size_t k = 1; k < holders.size(); ++k) {
      Entry& loser = entries_[holders[k]];
      loser.alias_base = AliasStem(Cp437ForAlias(loser.real_name)).first;
      NeedsAlias(holders[k]);
    }
  }
}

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
    if (SameFolded(Cp437ForShortName(real), folded)) holders.push_back(i);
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

void DirectoryNames::JoinGroup(std::size_t index, std::string_view dos_like_name) {
  entries_[index].first = dos_like_name.front();
  const std::size_t dot = dos_like_name.find('.');
  std::string key = FoldCase(dos_like_name.substr(0, 1));
  if (dot != std::string_view::npos) key += FoldCase(dos_like_name.substr(dot));
  const auto [found, added] = group_of_key_.try_emplace(key, groups_.size());
  if (added) groups_.emplace_back();
  entries_[index].group = found->second;
  groups_[found->second].members.push_back(index);
}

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
        entry.alias_base = AliasStem(Cp437ForAlias(entry.real_name)).first;
      }
      const std::string base = entry.alias_base.substr(0, kAliasBaseLength);
      int& number = next_number.try_emplace(FoldCase(base), 1).first->second;
      while (true) {
        entry.dos_name = MakeAlias(base, entry.extension, number++);
        if (group.holders.count(FoldCase(entry.dos_name)) == 0) break;
      }
    }
    group.holders.emplace(FoldCase(entry.dos_name), index);
  }
}

const std::string& DirectoryNames::DosName(std::size_t index) {
  Entry& entry = entries_[index];
  if (!entry.dos_name.empty()) return entry.dos_name;
  if (!classified_) {
    // An 8.3 name without "~" is its own unless an older entry spells it in another case.
    const std::string cp437 = Cp437ForShortName(entry.real_name);
    if (IsShortName(cp437) && cp437.find('~') == std::string::npos) {
      std::vector<std::size_t> holders = ShortNameHolders(FoldCase(cp437));
      if (holders.size() > 1) SortByAge(holders);
      if (holders.front() == index) {
        entry.dos_name = DosUpper(cp437);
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
  const auto found = std::lower_bound(order_.begin(), order_.end(), real_name,
                                      [this](std::size_t index, std::string_view name) {
                                        return entries_[index].real_name < name;
                                      });
  if (found == order_.end() || entries_[*found].real_name != real_name) return std::nullopt;
  return *found;
}

std::vector<std::size_t> DirectoryNames::Matching(std::string_view pattern) {
  std::vector<std::size_t> matches;
  const std::optional<SearchFields> wanted = SplitForSearch(pattern);
  if (!wanted) return matches;
  Classify();
  for (std::size_t i : order_) {
    // The first character and the extension are known before the name is: entries that
    // cannot match need no alias.
    const Entry& entry = entries_[i];
    if (wanted->name[0] != '?' && wanted->name[0] != FoldCase(entry.first)) continue;
    std::string extension(kExtensionLength, ' ');
    if (!FillField(entry.extension, extension) || !FieldMatches(wanted->extension, extension)) {
      continue;
    }
    if (MatchesPattern(pattern, DosName(i))) matches.push_back(i);
  }
  return matches;
}

bool MatchesPattern(std::string_view pattern, std::string_view dos_name) {
  const std::optional<SearchFields> wanted = SplitForSearch(pattern);
  const std::optional<SearchFields> candidate = SplitForSearch(dos_name);
  if (!wanted || !candidate) return false;
  return FieldMatches(wanted->name, candidate->name) &&
         FieldMatches(wanted->extension, candidate->extension);
}

bool SameDosName(std::string_view a, std::string_view b) { return SameFolded(a, b); }

}  // namespace kelmar
