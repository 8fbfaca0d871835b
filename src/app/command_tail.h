#pragma once

#include <string>
#include <string_view>

namespace kelmar {

/// The most a command tail holds.
constexpr std::size_t kMaxCommandTail = 126;

/// The command tail as the program sees it: the arguments joined by one
/// blank, their UTF-8 characters that code page 437 has made its bytes,
/// leading blanks skipped, cut at a carriage return, a-z upper-cased, at
/// most 126 characters; trailing blanks stay.
std::string CommandTail(int argc, const char* const* argv);

/// The same characters as CommandTail, before a-z were upper-cased: the user's own spelling,
/// which a Linux name is looked for in first.
std::string GivenCommandTail(int argc, const char* const* argv);

/// True when a word of the tail holds "/H" or "-H", or the tail is exactly "?" or "/?". A word
/// (a run of non-blank characters) with a "/" after its first character is a Linux path, so
/// "/HOME/ME/FONTS" asks for no help while "/H" and "TIMES-HELV" do.
bool WantsHelp(std::string_view tail);

/// The two Linux options. Each is a tail of exactly "--version" or "--help" as typed, read
/// before the upper-casing, so "--VERSION" is a name to repair and "--HELP" asks for the title
/// screen as any "-H" does.
enum class LinuxOption { kNone, kVersion, kHelp };
LinuxOption ReadLinuxOption(int argc, const char* const* argv);

/// What --version prints: "kelmar " and the version, with a line feed.
std::string VersionLine();

/// What --help prints, in UTF-8: the synopsis, what the program does, where the rest is.
std::string UsageText();

/// The tail without a trailing ".SIT", or the whole tail.
std::string DeriveBaseName(std::string_view tail);

/// DeriveBaseName of `tail` in the spelling of `given`, the tail before it was upper-cased:
/// "case twin" for "case twin.sit".
std::string GivenBaseName(std::string_view tail, std::string_view given);

}  // namespace kelmar
