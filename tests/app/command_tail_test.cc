#include "app/command_tail.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelmar {
namespace {

std::string TailOf(std::vector<const char*> args) {
  args.insert(args.begin(), "kelmar");
  return CommandTail(static_cast<int>(args.size()), args.data());
}

TEST(CommandTail, FromArguments) {
  struct Case {
    std::vector<const char*> args;
    std::string tail;
  };
  const Case kCases[] = {
      {{}, ""},
      {{"fonts"}, "FONTS"},
      {{"fonts.sit"}, "FONTS.SIT"},
      {{"two", "words"}, "TWO WORDS"},
      {{"  ", " "}, ""},         // blanks only: the empty tail
      {{"  lead"}, "LEAD"},      // leading blanks skipped
      {{"trail "}, "TRAIL "},    // trailing blanks stay
      {{"\ttab"}, "\tTAB"},      // a tab is no blank
      {{"cut\rhere"}, "CUT"},    // a carriage return ends the tail
      {{"caf\x82"}, "CAF\x82"},  // bytes above 127 unchanged
      // UTF-8 characters that code page 437 has become its bytes, and keep their case.
      {{"\xC3\xBC"
        "ber"},
       "\x81"
       "BER"},
      {{"\xC3\x9C"
        "ber"},
       "\x9A"
       "BER"},
      {{"\xE6\x97\xA5.sit"}, "\xE6\x97\xA5.SIT"},  // others stay as they were
      {{"x", "", "y"}, "X  Y"},                    // each argument joined by one blank
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(TailOf(c.args), c.tail);
  }
}

TEST(CommandTail, TheGivenTailKeepsTheUsersCase) {
  const std::string long_name(200, 'a');
  struct Case {
    std::vector<const char*> args;
    std::string given;
    std::string base_name;  // in the given spelling
  };
  const Case kCases[] = {
      {{"case", "twin"}, "case twin", "case twin"},
      {{"  Case Twin.sit"}, "Case Twin.sit", "Case Twin"},
      {{"fonts.SiT"}, "fonts.SiT", "fonts"},
      {{"fonts.sitx"}, "fonts.sitx", "fonts.sitx"},
      {{"\xC3\xBC"
        "ber"},
       "\x81"
       "ber",
       "\x81"
       "ber"},
      {{"cut\rHere"}, "cut", "cut"},
      {{long_name.c_str()}, std::string(126, 'a'), std::string(126, 'a')},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.given);
    std::vector<const char*> args = c.args;
    args.insert(args.begin(), "kelmar");
    const std::string given = GivenCommandTail(static_cast<int>(args.size()), args.data());
    EXPECT_EQ(given, c.given);
    EXPECT_EQ(GivenBaseName(TailOf(c.args), given), c.base_name);
  }
}

TEST(CommandTail, HoldsAtMost126Characters) {
  std::string long_name(200, 'a');
  EXPECT_EQ(TailOf({long_name.c_str()}), std::string(126, 'A'));
}

TEST(WantsHelp, Table) {
  struct Case {
    const char* tail;
    bool help;
  };
  // The tail is upper-cased before the test, as CommandTail gives it.
  const Case kCases[] = {
      {"/H", true},
      {"-H", true},
      {"X-HY", true},
      {"TIMES-HELV", true},
      {"FONTS /HELP", true},
      {"?", true},
      {"? ", false},
      {"??", false},
      {"X?", false},
      {"", false},
      {"FONTS", false},
      {"/h", false},  // not upper-cased
      {"H", false},
      {"/ H", false},
      // A word with a "/" after its first character is a Linux path and asks for no help.
      {"/HOME/X/FONTS", false},
      {"/TMP/HX/FONTS", false},
      {"HX/FONTS", false},
      {"A/-H", false},
      {"X/H", false},
      {"/H/", false},
      {"/HELP", true},
      {"X /H", true},
      {"/TMP/HX/FONTS /H", true},
      {"/TMP/HX -H", true},
      {"/?", true},
      {"/? ", false},
      {"//H", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(WantsHelp(c.tail), c.help);
  }
  EXPECT_TRUE(WantsHelp(TailOf({"/h"})));
  EXPECT_TRUE(WantsHelp(TailOf({"--help"})));
  EXPECT_TRUE(WantsHelp(TailOf({"/help"})));
  EXPECT_FALSE(WantsHelp(TailOf({"/home/x/FONTS"})));
  EXPECT_FALSE(WantsHelp(TailOf({"/tmp/hx/FONTS"})));
}

LinuxOption OptionOf(std::vector<const char*> args) {
  args.insert(args.begin(), "kelmar");
  return ReadLinuxOption(static_cast<int>(args.size()), args.data());
}

TEST(ReadLinuxOption, ExactlyTheOneWordAsTyped) {
  struct Case {
    std::vector<const char*> args;
    LinuxOption option;
  };
  const Case kCases[] = {
      {{"--version"}, LinuxOption::kVersion},
      {{"  --version"}, LinuxOption::kVersion},  // leading blanks skipped, as in every tail
      {{"--help"}, LinuxOption::kHelp},
      {{"--VERSION"}, LinuxOption::kNone},  // matched as typed: a name like any other
      {{"--Help"}, LinuxOption::kNone},
      {{"--version", "x"}, LinuxOption::kNone},
      {{"--help", "--version"}, LinuxOption::kNone},
      {{"--version "}, LinuxOption::kNone},
      {{"--help\r"}, LinuxOption::kHelp},  // the tail ends at a carriage return
      {{"-version"}, LinuxOption::kNone},
      {{"-help"}, LinuxOption::kNone},
      {{}, LinuxOption::kNone},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(OptionOf(c.args), c.option) << (c.args.empty() ? "(none)" : c.args[0]);
  }
  EXPECT_FALSE(WantsHelp(TailOf({"--version"})));
  // "--HELP" is no Linux option, but it holds "-H": the title screen, as before.
  EXPECT_TRUE(WantsHelp(TailOf({"--HELP"})));
}

TEST(UsageText, SynopsisFirstThenTheTitleScreenAndTheManualPage) {
  const std::string text = UsageText();
  EXPECT_EQ(text.substr(0, text.find('\n')), "Usage: kelmar [NAME[.sit] | /H | --version]");
  EXPECT_NE(text.find("fixed.sit"), std::string::npos);
  EXPECT_NE(text.find("/H"), std::string::npos);
  EXPECT_NE(text.find("man kelmar"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\r'), std::string::npos) << "Linux line ends, not the screen's CR LF";
  // Each line fits an 80-column terminal without wrapping.
  for (std::size_t begin = 0, end; (end = text.find('\n', begin)) != std::string::npos;
       begin = end + 1) {
    EXPECT_LT(end - begin, 80u) << text.substr(begin, end - begin);
  }
}

TEST(DeriveBaseName, Table) {
  struct Case {
    const char* tail;
    const char* base;
  };
  const Case kCases[] = {
      {"FONTS.SIT", "FONTS"},         {"FONTS", "FONTS"},
      {"FONTS.SIT.SIT", "FONTS.SIT"}, {".SIT", ""},
      {"FONTS.SIT ", "FONTS.SIT "},   {"SIT", "SIT"},
      {"FONTS.sit", "FONTS.sit"},     {"", ""},
      {"A.SITX", "A.SITX"},           {"\tFONTS.SIT", "\tFONTS"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(DeriveBaseName(c.tail), c.base);
  }
}

}  // namespace
}  // namespace kelmar
