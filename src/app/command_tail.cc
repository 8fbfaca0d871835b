/*
 * Turns argv into the one string the program works on and reads it for options, help requests and
 * the base name. Tail builds both the upper-cased and the as-typed form, so the two match position
 * by position. The help and extension tests compare with capitals and need the upper-cased form;
 * the option test needs the typed one.
 */
#include "app/command_tail.h"

#include "console/cp437.h"

namespace kelmar {

namespace {

// The tail rules, with or without the upper-casing.
std::string Tail(int argc, const char* const* argv, bool upper_case) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  // The arguments are UTF-8; the program's text is code page 437 as far as it goes.
  joined = Utf8ToCp437(joined, Cp437Fallback::kKeep, Cp437Controls::kAscii);
  std::size_t begin = joined.find_first_not_of(' ');
  // No arguments, or nothing but blanks, give an empty tail, which RunFrom answers with the
  // listing and the prompt.
  if (begin == std::string::npos) return "";
  std::string tail;
  // The limit counts bytes after the conversion, without the skipped blanks; what follows byte 126
  // is dropped without an error.
  for (std::size_t i = begin; i < joined.size() && tail.size() < kMaxCommandTail; ++i) {
    char c = joined[i];
    if (c == '\r' || c == '\0') break;
    if (upper_case && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    tail += c;
  }
  return tail;
}

}  // namespace

std::string CommandTail(int argc, const char* const* argv) { return Tail(argc, argv, true); }

LinuxOption ReadLinuxOption(int argc, const char* const* argv) {
  const std::string tail = Tail(argc, argv, false);
  if (tail == "--version") return LinuxOption::kVersion;
  if (tail == "--help") return LinuxOption::kHelp;
  return LinuxOption::kNone;
}

std::string GivenCommandTail(int argc, const char* const* argv) { return Tail(argc, argv, false); }

bool WantsHelp(std::string_view tail) {
  if (tail == "?" || tail == "/?") return true;
  std::size_t start = 0;
  while (start < tail.size()) {
    std::size_t end = tail.find(' ', start);
    if (end == std::string_view::npos) end = tail.size();
    const std::string_view word = tail.substr(start, end - start);
    // "/" separates the parts of a Linux path, so "/HOME/..." holds no switch.
    const bool is_path = word.find('/', 1) != std::string_view::npos;
    // The search for a slash starts at index 1, so the one in "/H" does not count, while "A/H" is
    // taken for a path and asks for no help.
    if (!is_path &&
        (word.find("/H") != std::string_view::npos || word.find("-H") != std::string_view::npos)) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

std::string VersionLine() { return std::string("kelmar ") + KELMAR_VERSION + "\n"; }

std::string UsageText() {
  return "Usage: kelmar [NAME[.sit] | /H | --version]\n"
         "Repairs the header of the archive NAME.sit into fixed.sit in this directory;\n"
         "without NAME, lists the archives here and asks for one.\n"
         "\n"
         "  /H, -h, '?'  show the title screen, the program's own help\n"
         "  --version    print the version\n"
         "  --help       print this text\n"
         "\n"
         "Keys, name rules and exit codes: man kelmar\n";
}

std::string DeriveBaseName(std::string_view tail) {
  constexpr std::string_view kExtension = ".SIT";
  // The length test comes first: for "AB", 2 - 4 would wrap round and substr would throw. At most
  // one extension goes, so "A.SIT.SIT" gives "A.SIT".
  if (tail.size() >= kExtension.size() &&
      tail.substr(tail.size() - kExtension.size()) == kExtension) {
    tail.remove_suffix(kExtension.size());
  }
  return std::string(tail);
}

std::string GivenBaseName(std::string_view tail, std::string_view given) {
  // Upper-casing keeps every character where it was, so the base name is as long in both.
  return std::string(given.substr(0, DeriveBaseName(tail).size()));
}

}  // namespace kelmar
