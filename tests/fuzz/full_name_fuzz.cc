// ResolveFullName on any name: it resolves to a full name that keeps every name rule, or it
// refuses with "Bad file name" or "Device unavailable" and nothing else.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failures/failure.h"
#include "files/file_names.h"
#include "fuzz/fuzz_check.h"

namespace kelmar {
namespace {

constexpr std::string_view kRefused = "\"+,:;<=>[]|";

bool IsRefused(char c) {
  return static_cast<unsigned char>(c) < 32 || kRefused.find(c) != std::string_view::npos;
}

// Current directories of drive C to resolve against; the last leaves 9 characters of the 129.
constexpr std::string_view kCurrentDirectories[] = {
    "",
    "FONTS",
    "TMP\\KACC",
    "ABCDEFGH.IJK\\ABCDEFGH.IJK\\ABCDEFGH.IJK\\ABCDEFGH.IJK\\ABCDEFGH.IJK\\ABCDEFGH.IJK\\"
    "ABCDEFGH.IJK\\ABCDEFGH.IJK\\ABCDEFGH.IJK",
};

// A part between separators of a full name: 1 to 8 characters, then optionally a dot and 1 to 3.
bool IsEightThree(std::string_view part) {
  const std::size_t dot = part.find('.');
  const std::size_t name = dot == std::string_view::npos ? part.size() : dot;
  if (name < 1 || name > 8) return false;
  if (dot == std::string_view::npos) return true;
  const std::string_view extension = part.substr(dot + 1);
  return !extension.empty() && extension.size() <= 3 &&
         extension.find('.') == std::string_view::npos;
}

void CheckFullName(const FullName& full) {
  const std::string& text = full.text;
  // The limit holds for what the name adds to the current directory it keeps.
  std::size_t kept_length = 0;
  const std::vector<std::string> directories = full.directory_parts();
  FUZZ_CHECK(full.current_parts_kept <= directories.size());
  for (std::size_t i = 0; i < full.current_parts_kept; ++i)
    kept_length += directories[i].size() + 1;
  FUZZ_CHECK(text.size() - kept_length <= kMaxFullNameLength);
  FUZZ_CHECK(text.size() >= 3 && text[0] >= 'A' && text[0] <= 'Z' && text[1] == ':' &&
             text[2] == '\\');
  for (std::size_t i = 0; i < text.size(); ++i) {
    FUZZ_CHECK(!(text[i] >= 'a' && text[i] <= 'z'));
    FUZZ_CHECK(text[i] != '/');
    FUZZ_CHECK(i == 1 || !IsRefused(text[i]));
  }

  // Every directory part is 8.3; the last part is 8.3 or empty.
  std::size_t start = 3;
  while (true) {
    const std::size_t end = text.find('\\', start);
    const std::string_view part =
        std::string_view(text).substr(start, end == std::string::npos ? end : end - start);
    if (end == std::string::npos) {
      FUZZ_CHECK(part.empty() || IsEightThree(part));
      break;
    }
    FUZZ_CHECK(IsEightThree(part));
    start = end + 1;
  }

  FUZZ_CHECK(full.last_part_start == text.rfind('\\') + 1);
  const std::string_view last = full.last_part();
  FUZZ_CHECK(full.has_wildcard == (last.find_first_of("*?") != std::string_view::npos));
  // The spelled last part differs from the last part only in the case of a to z.
  FUZZ_CHECK(full.spelled_last_part.size() == last.size());
  for (std::size_t i = 0; i < last.size(); ++i) {
    const char spelled = full.spelled_last_part[i];
    const char upper = spelled >= 'a' && spelled <= 'z' ? static_cast<char>(spelled - 32) : spelled;
    FUZZ_CHECK(upper == last[i]);
  }
}

}  // namespace
}  // namespace kelmar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelmar;
  if (size == 0) return 0;
  // The first byte picks the current directory; the rest is the name.
  const std::string_view current =
      kCurrentDirectories[data[0] % (sizeof kCurrentDirectories / sizeof kCurrentDirectories[0])];
  const std::string_view name(reinterpret_cast<const char*>(data + 1), size - 1);
  // C is the current drive, D names no drive, every other letter has its root current.
  const CurrentDirectoryOf current_directory = [current](char drive) -> std::optional<std::string> {
    if (drive == 'C') return std::string(current);
    if (drive == 'D') return std::nullopt;
    return std::string();
  };

  const bool has_drive = name.size() >= 2 && name[1] == ':';
  FullName full;
  try {
    full = ResolveFullName(name, 'C', current_directory);
  } catch (const Failure& failure) {
    if (failure.code() == kDeviceUnavailable) {
      // Only a drive that is no letter, or D when its current directory is needed.
      FUZZ_CHECK(has_drive);
      const char drive = name[0];
      const bool letter = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
      const bool from_root = name.size() > 2 && (name[2] == '\\' || name[2] == '/');
      FUZZ_CHECK(!letter || ((drive == 'D' || drive == 'd') && !from_root));
    } else {
      FUZZ_CHECK(failure.code() == kBadFileName);
    }
    return 0;
  }

  // A refused character anywhere but the drive's colon makes the name refused.
  for (std::size_t i = 0; i < name.size(); ++i) {
    FUZZ_CHECK(!IsRefused(name[i]) || (has_drive && i == 1));
  }
  CheckFullName(full);

  // A full name is its own full name, where it is short enough to be typed.
  if (full.text.size() > kMaxFullNameLength) return 0;
  FullName again;
  bool refused = false;
  try {
    again = ResolveFullName(full.text, 'C', current_directory);
  } catch (const Failure&) {
    refused = true;
  }
  FUZZ_CHECK(!refused);
  FUZZ_CHECK(again.text == full.text);
  FUZZ_CHECK(again.last_part_start == full.last_part_start);
  FUZZ_CHECK(again.has_wildcard == full.has_wildcard);
  return 0;
}
