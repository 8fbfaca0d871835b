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
/// letters upper case, only "\" between parts. At most kMaxFullNameLength characters, not
/// counting the directories of the current one that a relative name keeps.
struct FullName {
  std::string text;
  /// Where the last part begins in `text` (text.size() when the last part is empty); any start
  /// serves an empty text, which has no parts.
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

/// What an alias is made of, taken from a real (UTF-8) name: the characters before its last
/// dot, upper-cased, blanks and dots dropped and what an 8.3 name cannot hold made "_", the
/// first 6 of them; and the first 3 of its extension, treated the same way.
/// "TIMESN" and "SIT" for "TimesNewRomanBold.sit".
struct AliasStem {
  std::string base;
  std::string extension;
};
AliasStem AliasStemOf(std::string_view real_name);

/// The extension of the DOS name of a real (UTF-8) name, whichever that name turns out to be
/// (its 8.3 name or an alias): AliasStemOf(real_name).extension, worked out from the bytes
/// after the last dot alone.
std::string DosExtensionOf(std::string_view real_name);

/// The alias of `base` and `extension` with `number`: "TIMESN~1.SIT". Longer numbers shorten
/// the base so that the name stays within 8 characters.
std::string MakeAlias(std::string_view base, std::string_view extension, int number);

/// A search pattern, the last part of a full name ("*.SIT", "FIXED.SIT", "A?"), in the 8.3
/// fields that a search matches names by. Case does not matter.
class SearchPattern {
 public:
  /// nullopt for a pattern whose fields overflow, which matches nothing.
  static std::optional<SearchPattern> Of(std::string_view pattern);

  /// Whether the DOS name `dos_name` ("FONTS.SIT", ".", "..") matches.
  bool Matches(std::string_view dos_name) const;
  /// Whether a DOS name that begins with `first` and has `extension` may match: an entry whose
  /// name is not worked out yet can be passed over without it.
  bool MayMatch(char first, std::string_view extension) const;
  /// Whether a DOS name with `extension` may match, whatever its name field.
  bool ExtensionMayMatch(std::string_view extension) const;

 private:
  SearchPattern(std::string name, std::string extension);

  std::string name_;       // the name field, 8 characters, "?" matching any
  std::string extension_;  // the extension field, 3 characters, likewise
};

/// SearchPattern::Of(pattern), matched against `dos_name`.
bool MatchesPattern(std::string_view pattern, std::string_view dos_name);

/// DOS names compare without regard to case: a-z and the case pairs of code page 437.
bool SameDosName(std::string_view a, std::string_view b);

}  // namespace kelmar
