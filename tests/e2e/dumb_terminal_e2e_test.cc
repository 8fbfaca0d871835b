#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "scenario.h"
#include "screens/title_screen.h"

namespace kelmar::testing {
namespace {

// A terminal as an editor's shell buffer runs it: no echo (the buffer shows
// what was typed), no carriage return added to a line feed, and no carriage
// return made a line feed (the buffer sends its lines with line feeds).
void AsAShellBuffer(struct termios& settings) {
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  settings.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
}

// A command-line run in an editor's shell buffer.
PtyOptions InAShellBuffer(const TempDir& dir, std::vector<std::string> args) {
  PtyOptions options = InDirectory(dir.path(), std::move(args));
  options.term = "dumb";
  options.adjust_settings = AsAShellBuffer;
  return options;
}

std::string Utf8(const std::string& cp437) {
  std::string text;
  for (char c : cp437) AppendCp437AsUtf8(static_cast<std::uint8_t>(c), text);
  return text;
}

// The lines of what the terminal received, split at `line_end`; the last
// line is what follows the last line end.
std::vector<std::string> Lines(const std::string& output, const std::string& line_end) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = output.find(line_end, from)) != std::string::npos;
       from = at + line_end.size()) {
    lines.push_back(output.substr(from, at - from));
  }
  lines.push_back(output.substr(from));
  return lines;
}

// No escape sequence and no control byte but line feed, carriage return,
// tab and bell.
void ExpectOnlyLineDeviceBytes(const std::string& output) {
  for (std::size_t i = 0; i < output.size(); ++i) {
    const auto byte = static_cast<unsigned char>(output[i]);
    EXPECT_TRUE(byte >= 32 || byte == '\n' || byte == '\r' || byte == '\t' || byte == '\a')
        << "byte " << static_cast<int>(byte) << " at " << i;
  }
}

void ExpectTitleRows(const std::vector<std::string>& lines, std::size_t first) {
  const std::vector<std::string>& rows = TitleScreenRows();
  ASSERT_GE(lines.size(), first + rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(lines[first + i], Utf8(rows[i])) << "title row " << i + 1;
  }
}

struct AnswerCase {
  const char* name;
  bool shell_buffer;   // else a cooked terminal that echoes
  const char* answer;  // as typed, with its Enter
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class DumbTerminalAnswerE2e : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(DumbTerminalAnswerE2e, TheListingAndARepairReadAsLines) {
  const AnswerCase& c = GetParam();
  TempDir dir;
  FiveArchivesAndADirectory(dir);
  PtyOptions options = InDirectory(dir.path());
  options.start_text.clear();
  options.term = "dumb";
  if (c.shell_buffer) options.adjust_settings = AsAShellBuffer;
  PtySession session(options);
  ASSERT_TRUE(session.WaitUntil([&] {
    return session.output().find(kPrompt) != std::string::npos;
  })) << session.output();
  // The terminal edits the line: its settings stay as they are.
  EXPECT_TRUE(SameSettings(session.Settings(), session.settings_before()));
  session.Send(c.answer);
  ExpectEnded(session, 0);
  EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == RepairedBytes(PatternBytes(2500)));

  ExpectOnlyLineDeviceBytes(session.output());
  // A shell buffer takes a line feed alone as the line end; a cooked
  // terminal adds its carriage return.
  const std::string line_end = c.shell_buffer ? "\n" : "\r\n";
  std::string transcript = session.output();
  if (c.shell_buffer) {
    EXPECT_EQ(transcript.find('\r'), std::string::npos);
    // The buffer holds the typed line itself, after the prompt.
    const std::size_t prompt = transcript.find(kPrompt);
    ASSERT_NE(prompt, std::string::npos);
    transcript.insert(prompt + std::string(kPrompt).size(), "serif\n");
  }
  const std::vector<std::string> lines = Lines(transcript, line_end);
  ASSERT_GE(lines.size(), 8u) << transcript;
  EXPECT_EQ(lines[0].rfind("C:\\", 0), 0u) << lines[0];
  // Four names a line.
  EXPECT_EQ(lines[1].rfind("A       .SIT      ARCHIVE1.SIT      OLD     .SIT<DIR>", 0), 0u)
      << lines[1];
  EXPECT_EQ(lines[2].rfind("SERIF   .SIT      ZAPF    .SIT", 0), 0u) << lines[2];
  EXPECT_NE(lines[3].find(" Bytes free"), std::string::npos) << lines[3];
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "");
  // The answer stands once on its line, the terminal's echo or the buffer's
  // own: the run does not write it again.
  EXPECT_EQ(lines[6], std::string(kPrompt) + "serif");
  ExpectTitleRows(lines, 7);
  EXPECT_EQ(lines.back(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Enter, DumbTerminalAnswerE2e,
    ::testing::Values(AnswerCase{"LineFeed", false, "serif\n"},
                      AnswerCase{"CarriageReturnMadeALineFeed", false, "serif\r"},
                      AnswerCase{"LineFeedInAShellBuffer", true, "serif\n"}),
    [](const ::testing::TestParamInfo<AnswerCase>& param) { return param.param.name; });

TEST(DumbTerminalE2e, HelpIsTheTitleRowsAlone) {
  TempDir dir;
  PtySession session(InAShellBuffer(dir, {"/H"}));
  ExpectEnded(session, 0);
  ExpectOnlyLineDeviceBytes(session.output());
  const std::vector<std::string> lines = Lines(session.output(), "\n");
  ASSERT_EQ(lines.size(), TitleScreenRows().size() + 1) << session.output();
  ExpectTitleRows(lines, 0);
  EXPECT_EQ(lines.back(), "");
}

// The answer typed on a dumb terminal is in the terminal's set: Ü in UTF-8 is
// two bytes, one code page 437 character, which matches the ü of a DOS name
// as its case pair. (Its bytes as they are name no Linux file either.)
TEST(DumbTerminalE2e, ATypedCharacterIsTheTerminalsOwn) {
  TempDir dir;
  FiveArchivesAndADirectory(dir);
  WriteBytes(dir /
                 "\xC3\xBC"
                 "ber.sit",
             PatternBytes(3000));  // über.sit
  PtySession session(InAShellBuffer(dir, {}));
  ASSERT_TRUE(session.WaitUntil([&] {
    return session.output().find(kPrompt) != std::string::npos;
  })) << session.output();
  session.Send(
      "\xC3\x9C"
      "BER\n");  // ÜBER
  ExpectEnded(session, 0);
  EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == RepairedBytes(PatternBytes(3000)))
      << session.output();
}

// Under the C locale the terminal speaks ASCII: not one byte of 128 or more
// reaches it, and each glyph is one byte, its stand-in where ASCII lacks it,
// so every letter of the text stands in its column.
TEST(DumbTerminalE2e, UnderTheCLocaleHelpIsPlainAscii) {
  TempDir dir;
  PtyOptions options = InAShellBuffer(dir, {"/H"});
  options.locale = "C";
  PtySession session(options);
  ExpectEnded(session, 0);
  ExpectOnlyLineDeviceBytes(session.output());
  for (std::size_t i = 0; i < session.output().size(); ++i) {
    ASSERT_LT(static_cast<unsigned char>(session.output()[i]), 128) << "at " << i;
  }
  const std::vector<std::string> lines = Lines(session.output(), "\n");
  const std::vector<std::string>& rows = TitleScreenRows();
  ASSERT_EQ(lines.size(), rows.size() + 1) << session.output();
  for (std::size_t row = 0; row < rows.size(); ++row) {
    SCOPED_TRACE(lines[row]);
    ASSERT_EQ(lines[row].size(), rows[row].size());
    for (std::size_t column = 0; column < rows[row].size(); ++column) {
      const auto byte = static_cast<unsigned char>(rows[row][column]);
      if (byte >= 32 && byte < 127) {
        EXPECT_EQ(lines[row][column], rows[row][column]) << column;
      }
    }
  }
  // Box lines as +, - and |, shades and blocks as #.
  EXPECT_EQ(lines[0], "++" + std::string(15, '-') + "+" + std::string(57, '-') + "+");
  EXPECT_EQ(lines[3],
            "|| #  Revozeza # |#| ########## KELMAR  Header Fixer v1.0  ########### |###|");
  EXPECT_EQ(lines[12],
            "|#| KELMAR.EXE is part of the Fontlark Kit family of font-conversion     |#|");
  EXPECT_EQ(lines.back(), "");
}

TEST(DumbTerminalE2e, AFailureIsItsFourLines) {
  TempDir dir;
  FiveArchivesAndADirectory(dir);
  PtySession session(InAShellBuffer(dir, {"FONTZ"}));
  ExpectEnded(session, 1);
  ExpectOnlyLineDeviceBytes(session.output());
  EXPECT_EQ(session.output(),
            "Something isn't right. \n"
            "\n"
            "Perhaps you misspelled the file name, or there aren't any\n"
            ".SIT files in this directory.  Correct the problem and try again.\n");
}

// Both streams redirected: the program's bytes go to the file as they are,
// and nothing at all reaches the dumb terminal behind /dev/tty.
TEST(DumbTerminalE2e, RedirectedStreamsLeaveTheTerminalAlone) {
  TempDir dir;
  FiveArchivesAndADirectory(dir);
  WriteBytes(dir / "answer.txt", "serif\n");
  PtyOptions options = InAShellBuffer(dir, {});
  options.stdin_path = dir / "answer.txt";
  options.stdout_path = dir / "out.txt";
  PtySession session(options);
  ExpectEnded(session, 0);
  EXPECT_EQ(session.output(), "");
  const std::string out = ReadBytes(dir / "out.txt");
  EXPECT_NE(out.find(std::string(kPrompt) + "serif\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find(TitleScreenRows()[0] + "\r\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace kelmar::testing
