#include "files/file_names.h"

#include <algorithm>
#include <utility>

#include "console/cp437.h"
#include "failures/failure.h"
#include "files/name_characters.h"
#include "files/paths.h"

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

// Walks the parts of `rest` below `directories`: "." and ".." move within them, every other
// part but the last is fitted and added, and the last is fitted into `last`. `kept` is lowered
// to how many of the first directories the walk never leaves. False for a name the rules refuse.
bool FitParts(std::string_view rest, std::vector<std::string>& directories, std::size_t& kept,
              PartFitter& last) {
  while (true) {
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view part = rest.substr(0, end);
    const bool is_last = end == rest.size();

    if (!part.empty() && part.front() == '.') {
      // "." and ".." stand for directories, also at the end of a name; any other part that
      // begins with a dot is refused.
      if (part == "..") {
        if (directories.empty()) return false;
        directories.pop_back();
        kept = std::min(kept, directories.size());
      } else if (part != ".") {
        return false;
      }
      if (is_last) return true;
    } else {
      PartFitter fitter;
      for (char c : part) {
        if (!fitter.Add(c)) return false;
      }
      fitter.Finish();
      if (is_last) {
        last = std::move(fitter);
        return true;
      }
      // "A\\B" has a part without a name.
      if (part.empty()) return false;
      directories.push_back(fitter.upper());
    }
    rest.remove_prefix(end + 1);
  }
}

}  // namespace

std::string_view FullName::last_part() const {
  return std::string_view(text).substr(std::min(last_part_start, text.size()));
}

std::vector<std::string> FullName::directory_parts() const {
  // The text begins with the drive, ":" and "\".
  constexpr std::size_t kRootLength = 3;
  // "<" would do as well: the root alone splits into no parts.
  if (last_part_start <= kRootLength) return {};
  return SplitPath(std::string_view(text).substr(kRootLength, last_part_start - kRootLength), "\\");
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
    directories = SplitPath(*path, "\\");
    from_current = true;
  }
  // How many directories of the current one the name never leaves.
  std::size_t kept = directories.size();

  PartFitter last;
  if (!FitParts(rest, directories, kept, last)) return refused;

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
  // The limit holds for what the name adds to the current directory it keeps: DOS kept its
  // current directory short enough for any name, Linux need not.
  std::size_t kept_length = 0;
  for (std::size_t i = 0; i < full.current_parts_kept; ++i)
    kept_length += directories[i].size() + 1;
  if (full.text.size() - kept_length > kMaxFullNameLength) return refused;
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

AliasStem AliasStemOf(std::string_view real_name) {
  const std::string cp437 = Cp437ForAlias(real_name);
  // Hidden names lose their leading dots, so ".cache" stands for "cache".
  const std::size_t first = cp437.find_first_not_of('.');
  const std::string_view name =
      first == std::string::npos ? std::string_view() : std::string_view(cp437).substr(first);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {AliasCharacters(name).substr(0, kAliasBaseLength), ""};
  return {AliasCharacters(name.substr(0, dot)).substr(0, kAliasBaseLength),
          AliasCharacters(name.substr(dot + 1)).substr(0, kExtensionLength)};
}

std::string DosExtensionOf(std::string_view real_name) {
  // Leading dots are no dots of the name; a dot is never part of a longer UTF-8 character.
  const std::size_t first = real_name.find_first_not_of('.');
  if (first == std::string_view::npos) return {};
  const std::size_t dot = real_name.rfind('.');
  if (dot == std::string_view::npos || dot < first) return {};
  const std::string_view tail = real_name.substr(dot + 1);
  std::string extension;
  for (const char c : tail) {
    // Characters above ASCII go the long way, as the whole name would.
    if (static_cast<unsigned char>(c) >= 128) {
      return AliasCharacters(Cp437ForAlias(tail)).substr(0, kExtensionLength);
    }
    if (c == ' ') continue;
    extension += FitsShortName(c) ? DosUpper(c) : '_';
    if (extension.size() == kExtensionLength) break;
  }
  return extension;
}

std::string MakeAlias(std::string_view base, std::string_view extension, int number) {
  const std::string tail = "~" + std::to_string(number);
  // Longer numbers shorten the base so that the name stays within 8 characters.
  const std::size_t room = tail.size() < kNameLength ? kNameLength - tail.size() : 0;
  std::string alias(base.substr(0, std::min(kAliasBaseLength, room)));
  alias += tail;
  if (!extension.empty()) {
    alias += '.';
    alias += extension;
  }
  return alias;
}

SearchPattern::SearchPattern(std::string name, std::string extension)
    : name_(std::move(name)), extension_(std::move(extension)) {}

std::optional<SearchPattern> SearchPattern::Of(std::string_view pattern) {
  std::optional<SearchFields> fields = SplitForSearch(pattern);
  if (!fields) return std::nullopt;
  return SearchPattern(std::move(fields->name), std::move(fields->extension));
}

bool SearchPattern::Matches(std::string_view dos_name) const {
  const std::optional<SearchFields> candidate = SplitForSearch(dos_name);
  return candidate && FieldMatches(name_, candidate->name) &&
         FieldMatches(extension_, candidate->extension);
}

bool SearchPattern::MayMatch(char first, std::string_view extension) const {
  if (name_[0] != '?' && name_[0] != FoldCase(first)) return false;
  return ExtensionMayMatch(extension);
}

bool SearchPattern::ExtensionMayMatch(std::string_view extension) const {
  std::string field(kExtensionLength, ' ');
  return FillField(extension, field) && FieldMatches(extension_, field);
}

bool MatchesPattern(std::string_view pattern, std::string_view dos_name) {
  const std::optional<SearchPattern> wanted = SearchPattern::Of(pattern);
  return wanted && wanted->Matches(dos_name);
}

bool SameDosName(std::string_view a, std::string_view b) { return SameFolded(a, b); }

}  // namespace kelmar
