// The DOS names of any folder: every entry gets one, valid 8.3 and unique in the folder; an
// ASCII entry whose own 8.3 name no other entry shares keeps it; and a newcomer, the youngest
// entry, changes no other entry's name.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/directory_names.h"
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

// The names of a folder, oldest first: the input split at NUL bytes, without what Linux cannot
// hold in a name ("/"), without "." and "..", each once.
std::vector<std::string> FolderNames(std::string_view input) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  std::size_t start = 0;
  while (start <= input.size() && names.size() < kMaxEntries) {
    std::size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    std::string name;
    for (char c : input.substr(start, end - start)) {
      if (c != '/') name += c;
    }
    if (!name.empty() && name != "." && name != ".." && seen.insert(name).second) {
      names.push_back(name);
    }
    start = end + 1;
  }
  return names;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Births in the order of `names`; the byte order of the names must play no part.
std::map<std::string, std::string> DosNames(const std::vector<std::string>& names) {
  std::map<std::string, std::int64_t> births;
  for (const std::string& name : names)
    births.emplace(name, static_cast<std::int64_t>(births.size()));
  // Given in byte order, whatever the births.
  std::vector<std::string> sorted(names);
  std::sort(sorted.begin(), sorted.end());
  DirectoryNames directory(
      sorted, [&](const std::string& real_name) -> EntryBirthTime { return births.at(real_name); });
  FUZZ_CHECK(directory.size() == names.size());
  std::map<std::string, std::string> dos_names;
  std::set<std::string> taken;
  for (std::size_t i = 0; i < directory.size(); ++i) {
    const std::string& dos_name = directory.DosName(i);
    FUZZ_CHECK(births.count(std::string(directory.real_name(i))) == 1);
    FUZZ_CHECK(IsShortName(dos_name));
    FUZZ_CHECK(Upper(dos_name) == dos_name);
    FUZZ_CHECK(taken.insert(dos_name).second);
    FUZZ_CHECK(dos_names.emplace(directory.real_name(i), dos_name).second);
    // Each DOS name finds its own entry again.
    FUZZ_CHECK(directory.Find(dos_name) == i);
  }
  return dos_names;
}

}  // namespace
}  // namespace kelmar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelmar;
  const std::vector<std::string> names =
      FolderNames(std::string_view(reinterpret_cast<const char*>(data), size));
  if (names.empty()) return 0;
  const std::map<std::string, std::string> dos_names = DosNames(names);

  // A valid ASCII 8.3 name is the entry's own unless an older entry holds it (an older alias,
  // or an older spelling of the same name); an ASCII name that is no 8.3 name gets an alias.
  std::map<std::string, std::size_t> holder_age;  // DOS name -> age of its entry
  for (std::size_t age = 0; age < names.size(); ++age) holder_age[dos_names.at(names[age])] = age;
  for (std::size_t age = 0; age < names.size(); ++age) {
    const std::string& name = names[age];
    if (!IsAscii(name)) continue;
    if (!IsShortName(name)) {
      FUZZ_CHECK(dos_names.at(name).find('~') != std::string::npos);
    } else if (dos_names.at(name) != Upper(name)) {
      const auto holder = holder_age.find(Upper(name));
      FUZZ_CHECK(holder != holder_age.end() && holder->second < age);
    }
  }

  // The newcomer, the youngest entry, changes no older entry's name.
  std::vector<std::string> before(names.begin(), names.end() - 1);
  if (before.empty()) return 0;
  const std::map<std::string, std::string> dos_names_before = DosNames(before);
  for (const auto& [name, dos_name] : dos_names_before) {
    FUZZ_CHECK(dos_names.at(name) == dos_name);
  }
  return 0;
}
