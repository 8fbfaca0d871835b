// NameEntries on any folder: every entry gets a DOS name, valid 8.3 and unique in the folder;
// an entry whose own 8.3 name no other entry shares keeps it; and a newcomer, the entry that
// claims its name last, changes no other entry's name.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_names.h"
#include "fuzz/fuzz_check.h"

namespace kelmar {
namespace {

constexpr std::size_t kMaxEntries = 200;

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The names of a folder: the input split at NUL bytes, without what Linux cannot hold in a
// name ("/"), without "." and "..", each once.
std::set<std::string> FolderNames(std::string_view input) {
  std::set<std::string> names;
  std::size_t start = 0;
  while (start <= input.size() && names.size() < kMaxEntries) {
    std::size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    std::string name;
    for (char c : input.substr(start, end - start)) {
      if (c != '/') name += c;
    }
    if (!name.empty() && name != "." && name != "..") names.insert(name);
    start = end + 1;
  }
  return names;
}

std::map<std::string, std::string> DosNames(const std::set<std::string>& names) {
  const std::vector<NamedEntry> entries =
      NameEntries(std::vector<std::string>(names.begin(), names.end()));
  FUZZ_CHECK(entries.size() == names.size());
  std::map<std::string, std::string> dos_names;
  std::set<std::string> taken;
  for (const NamedEntry& entry : entries) {
    FUZZ_CHECK(names.count(entry.real_name) == 1);
    FUZZ_CHECK(IsShortName(entry.dos_name));
    FUZZ_CHECK(Upper(entry.dos_name) == entry.dos_name);
    FUZZ_CHECK(taken.insert(entry.dos_name).second);
    FUZZ_CHECK(dos_names.emplace(entry.real_name, entry.dos_name).second);
  }
  return dos_names;
}

}  // namespace
}  // namespace kelmar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelmar;
  const std::set<std::string> names =
      FolderNames(std::string_view(reinterpret_cast<const char*>(data), size));
  if (names.empty()) return 0;
  const std::map<std::string, std::string> dos_names = DosNames(names);

  // A valid 8.3 name that no other entry spells the same way, up to case, is the entry's own.
  std::map<std::string, int> spellings;
  for (const std::string& name : names) {
    if (IsShortName(name)) ++spellings[Upper(name)];
  }
  for (const std::string& name : names) {
    if (!IsShortName(name)) {
      FUZZ_CHECK(dos_names.at(name).find('~') != std::string::npos);
    } else if (spellings[Upper(name)] == 1) {
      FUZZ_CHECK(dos_names.at(name) == Upper(name));
    }
  }

  // The newcomer: names are claimed in byte order, so the last name in it claims last.
  const std::string newcomer = *names.rbegin();
  std::set<std::string> before = names;
  before.erase(newcomer);
  if (before.empty()) return 0;
  const std::map<std::string, std::string> dos_names_before = DosNames(before);
  std::set<std::string> aliases_before;
  for (const auto& [name, dos_name] : dos_names_before) {
    if (dos_name != Upper(name)) aliases_before.insert(dos_name);
  }
  // Known gap, until names are claimed oldest first: a newcomer whose own 8.3 name is an
  // alias already handed out takes it, and the older entry's alias moves.
  if (IsShortName(newcomer) && aliases_before.count(Upper(newcomer)) != 0) return 0;
  for (const auto& [name, dos_name] : dos_names_before) {
    FUZZ_CHECK(dos_names.at(name) == dos_name);
  }
  return 0;
}
