#include "app/command_tail.h"

#include "console/cp437.h"

namespace kelmar {

namespace {

// The tail as the program sees it, with a-z upper-cased when `upper`.
std::string TailOf(int argc, const char* const* argv, bool upper) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  // The arguments are UTF-8; the program's text is code page 437 as far as it goes.
  joined = Utf8ToCp437(joined, Cp437Fallback::kKeep, Cp437Controls::kAscii);
  std::size_t begin = joined.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  std::string tail;
  for (std::size_t i = begin; i < joined.size() && tail.size() < kMaxCommandTail; ++i) {
    char c = joined[i];
    if (c == '\r' || c == '\0') break;
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    tail += c;
  }
  return tail;
}

}  // namespace

std::string CommandTail(int argc, const char* const* argv) { return TailOf(argc, argv, true); }

std::string GivenCommandTail(int argc, const char* const* argv) {
  return TailOf(argc, argv, false);
}

bool WantsHelp(std::string_view tail) {
  if (tail == "?" || tail == "/?") return true;
  std::size_t start = 0;
  while (start < tail.size()) {
    std::size_t end = tail.find(' ', start);
    if (end == std::string_view::npos) end = tail.size();
    const std::string_view word = tail.substr(start, end - start);
    // "/" separates the parts of a Linux path, so "/HOME/..." holds no switch.
    const bool is_path = word.find('/', 1) != std::string_view::npos;
    if (!is_path &&
        (word.find("/H") != std::string_view::npos || word.find("-H") != std::string_view::npos)) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

bool WantsVersion(std::string_view tail) { return tail == "--VERSION"; }

std::string VersionLine() { return std::string("kelmar ") + KELMAR_VERSION + "\n"; }

std::string DeriveBaseName(std::string_view tail) {
  constexpr std::string_view kExtension = ".SIT";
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
