#include "input/line_input.h"

#include <gtest/gtest.h>

#include "console/console_output.h"
#include "support/expect_failure.h"
#include "support/fake_terminal.h"
#include "support/test_data.h"

namespace kelmar {
namespace {

using testing::DumpScreen;
using testing::FakeTerminal;
using testing::Padded;

constexpr char kPrompt[] = ".SIT to Convert: ";

// Line input over a fake terminal, the prompt starting at `row`, column 1.
struct Prompt {
  explicit Prompt(int row = 1, bool input_redirected = false, bool output_redirected = false,
                  bool answer_echoed = false)
      : terminal(ConsoleStart{.rows = 25,
                              .cursor_row = row,
                              .cursor_column = 1,
                              .output_redirected = output_redirected,
                              .input_redirected = input_redirected}),
        console(ConsoleStart{.rows = 25,
                             .cursor_row = row,
                             .cursor_column = 1,
                             .output_redirected = output_redirected,
                             .input_redirected = input_redirected}),
        output(console, output_redirected),
        display(output, terminal),
        keys(terminal, display),
        input(output, keys, answer_echoed) {}

  FakeTerminal terminal;
  Console console;
  ConsoleOutput output;
  Display display;
  KeyReader keys;
  LineInput input;
};

TEST(InputLine, TypedAnswersAndTheirEcho) {
  struct Case {
    const char* name;
    std::vector<std::string> key_groups;  // each group arrives when the program waits
    std::string value;
    std::string row1;  // the prompt's row after Enter
  };
  const Case kCases[] = {
      {"plain", {"FONTS\r"}, "FONTS", ".SIT to Convert: FONTS"},
      {"letter case kept, blanks trimmed", {"  fonts  \r"}, "fonts", ".SIT to Convert:   fonts"},
      {"backspace is the erase byte", {"abc", "\x7f", "\r"}, "ab", ".SIT to Convert: ab"},
      {"insert in the middle",
       {"abc", "\x1b[D", "\x1b[D", "\x1b[2~", "X", "\r"},
       "aXbc",
       ".SIT to Convert: aXbc"},
      {"overwrite in the middle",
       {"abc", "\x1b[D", "\x1b[D", "X", "\r"},
       "aXc",
       ".SIT to Convert: aXc"},
      {"home and overwrite", {"abc", "\x1b[H", "Z", "\r"}, "Zbc", ".SIT to Convert: Zbc"},
      {"a lone Esc erases the answer", {"abc", "\x1b", "de\r"}, "de", ".SIT to Convert: de"},
      {"Ctrl-End cuts at the cursor",
       {"abcdef", "\x1b[D", "\x1b[D", "\x05", "\r"},
       "abcd",
       ".SIT to Convert: abcd"},
      {"delete under the cursor", {"abc", "\x1b[H", "\x1b[3~", "\r"}, "bc", ".SIT to Convert: bc"},
      {"a quoted answer keeps its blanks",
       {"\"my file\"\r"},
       "my file",
       ".SIT to Convert: \"my file\""},
      {"Ctrl-J does nothing at the keyboard", {"ab\ncd\r"}, "abcd", ".SIT to Convert: abcd"},
      {"control bytes are characters",
       {"A\x01"
        "B\r"},
       "A\x01"
       "B",
       ".SIT to Convert: A\x01"
       "B"},
      {"lone high bytes are characters",
       {"\x80"
        "x\xFE\xFF"
        "y\r"},
       "\x80"
       "x\xFE\xFF"
       "y",
       ".SIT to Convert: \x80"
       "x\xFE\xFF"
       "y"},
      {"a UTF-8 character becomes its code page 437 byte",
       {"caf\xC3\xA9\r"},
       "caf\x82",
       ".SIT to Convert: caf\x82"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Prompt p;
    for (const std::string& group : c.key_groups) p.terminal.TypeLater(group);
    EXPECT_EQ(p.input.InputLine(kPrompt), c.value);
    EXPECT_EQ(p.console.RowText(1), Padded(c.row1)) << DumpScreen(p.console);
    EXPECT_EQ(p.console.cursor().row, 2);
    EXPECT_EQ(p.console.cursor().column, 1);
    EXPECT_FALSE(p.console.cursor().shown);
  }
}

TEST(InputLine, RefusedAnswerBringsRedoFromStart) {
  Prompt p;
  p.terminal.TypeLater("a,b\r");
  p.terminal.TypeLater("ok\r");
  EXPECT_EQ(p.input.InputLine(kPrompt), "ok");
  EXPECT_EQ(p.console.RowText(1), Padded(".SIT to Convert: a,b"));
  EXPECT_EQ(p.console.RowText(2), Padded(""));
  EXPECT_EQ(p.console.RowText(3), Padded("Redo from start"));
  EXPECT_EQ(p.console.RowText(4), Padded(".SIT to Convert: ok"));
}

TEST(InputLine, TheCursorNeverRestsInTheRowFullState) {
  // 17 columns of prompt and 63 of answer fill the row exactly.
  Prompt p;
  std::string answer(63, 'x');
  p.terminal.TypeLater(answer);
  p.terminal.TypeLater("\r");
  // While the program waits for the Enter key the cursor stands on the next
  // row, which the echo has written.
  p.terminal.set_on_blocking_read([&](int reads) {
    if (reads != 2) return;
    EXPECT_EQ(p.console.cursor().row, 2);
    EXPECT_EQ(p.console.cursor().column, 1);
    EXPECT_TRUE(p.console.known(2, 1));
    EXPECT_TRUE(p.console.cursor().shown);
  });
  p.input.InputLine(kPrompt);
  EXPECT_EQ(p.console.RowText(1), Padded(kPrompt + answer));
  EXPECT_EQ(p.console.RowText(2), Padded(""));
  // Enter came with the cursor on row 2, column 1: the line end leaves it on row 3.
  EXPECT_EQ(p.console.cursor().row, 3);
}

TEST(InputLine, HomeThenEndOnAFullRowKeepsEveryCharacter) {
  // 63 bytes of answer after the 17 of the prompt reach column 80.
  const std::string answer = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_";
  struct Case {
    int start_row;
    int row;        // of the prompt while the answer is edited
    int final_row;  // of the prompt after Enter
  };
  // On the last text row the answer's end scrolls the prompt up a row, and Enter one more.
  for (const Case& c : {Case{1, 1, 1}, Case{24, 23, 22}}) {
    const int row = c.row;
    SCOPED_TRACE(c.start_row);
    Prompt p(c.start_row);
    p.terminal.TypeLater(answer);
    p.terminal.TypeLater("\x1b[H");  // Home
    p.terminal.TypeLater("\x1b[F");  // End
    p.terminal.TypeLater("\r");
    p.terminal.set_on_blocking_read([&](int reads) {
      if (reads == 3) {  // after Home
        EXPECT_EQ(p.console.cursor().row, row);
        EXPECT_EQ(p.console.cursor().column, 18);
      }
      if (reads != 4) return;  // after End
      EXPECT_EQ(p.console.RowText(row), kPrompt + answer) << DumpScreen(p.console);
      EXPECT_EQ(p.console.cursor().row, row + 1);
      EXPECT_EQ(p.console.cursor().column, 1);
    });
    EXPECT_EQ(p.input.InputLine(kPrompt), answer);
    EXPECT_EQ(p.terminal.blocking_reads(), 4);
    EXPECT_EQ(p.console.RowText(c.final_row), kPrompt + answer) << DumpScreen(p.console);
  }
}

TEST(InputLine, LongAnswerOnTheLastTextRowScrolls) {
  Prompt p(24);
  std::string answer(100, 'y');
  p.terminal.TypeLater(answer);
  p.terminal.TypeLater("\x1b[H");  // Home: back to the answer's first byte
  p.terminal.TypeLater("Z\r");
  EXPECT_EQ(p.input.InputLine(kPrompt), "Z" + answer.substr(1));
  // One scroll made room for the second row; the line end from the first
  // row, where Enter came, goes only one row down.
  EXPECT_EQ(p.console.RowText(23), Padded(kPrompt + ("Z" + answer.substr(1, 62))));
  EXPECT_EQ(p.console.RowText(24), Padded(answer.substr(63)));
  EXPECT_EQ(p.console.scroll_count(), 1u);
  EXPECT_EQ(p.console.cursor().row, 24);
  EXPECT_EQ(p.console.cursor().column, 1);
}

TEST(InputLine, ShorterAnswerIsBlankedBehindItsEnd) {
  Prompt p;
  p.terminal.TypeLater("abcdef");
  p.terminal.TypeLater("\x1b[H");
  p.terminal.TypeLater("\x05");  // cut everything
  p.terminal.TypeLater("Q\r");
  EXPECT_EQ(p.input.InputLine(kPrompt), "Q");
  EXPECT_EQ(p.console.RowText(1), Padded(".SIT to Convert: Q"));
}

TEST(InputLine, AnswerHoldsAtMost255Bytes) {
  Prompt p;
  p.terminal.TypeLater(std::string(250, 'a'));
  p.terminal.TypeLater("bcdefg");  // one group that would pass 255: dropped with one beep
  p.terminal.TypeLater("bcdef\r");
  EXPECT_EQ(p.input.InputLine(kPrompt), std::string(250, 'a') + "bcdef");
  EXPECT_EQ(p.terminal.bells(), 1);
}

TEST(InputLine, CtrlTTogglesTheFunctionKeyLineAndOtherKeysBeep) {
  Prompt p;
  p.terminal.TypeLater("\x14");
  p.terminal.TypeLater("\x1b[A");  // Up
  p.terminal.TypeLater("\r");
  p.input.InputLine(kPrompt);
  EXPECT_TRUE(p.console.function_key_line_shown());
  EXPECT_EQ(p.console.RowText(25).substr(0, 10), "1       2 ");
  EXPECT_EQ(p.terminal.bells(), 1);
}

TEST(InputLine, BreakIsReportedWithTheCursorAtTheEndOfTheAnswer) {
  Prompt p;
  p.terminal.TypeLater("abc");
  p.terminal.TypeLater("\x1b[D\x1b[D");
  p.terminal.TypeLater("\x03");
  p.terminal.TypeLater("k");  // left for whoever reads next
  EXPECT_EQ(p.input.InputLine(kPrompt), std::nullopt);
  EXPECT_EQ(p.console.RowText(1), Padded(".SIT to Convert: abc"));
  EXPECT_EQ(p.console.RowText(2), Padded(""));
  EXPECT_EQ(p.console.cursor().row, 1);
  EXPECT_EQ(p.console.cursor().column, 21);
  EXPECT_FALSE(p.console.cursor().shown);
  EXPECT_EQ(p.terminal.unread(), "k");
}

TEST(InputLine, APromptThatEndsInColumn80HasItsAnswerBeginTheNextRow) {
  Prompt p(1);
  p.output.WriteChars(std::string(63, '-'));  // the prompt's blank then lands in column 80
  p.terminal.TypeLater("ab");
  p.terminal.TypeLater("\x1b[D");
  p.terminal.TypeLater("\r");
  EXPECT_EQ(p.input.InputLine(kPrompt), "ab");
  EXPECT_EQ(p.console.RowText(1), std::string(63, '-') + kPrompt);
  EXPECT_EQ(p.console.RowText(2), Padded("ab")) << DumpScreen(p.console);
}

TEST(InputLine, KeysTypedDuringTheStartUpWaitAreEchoedInOneWrite) {
  Prompt p(22);
  // Typed before the terminal's answer came: the reader holds them, and the terminal has none.
  p.terminal.Type("fonts");
  ASSERT_TRUE(p.keys.AskCursorPosition());
  ASSERT_EQ(p.terminal.unread(), "");
  p.terminal.TypeLater("\r");
  EXPECT_EQ(p.input.InputLine(kPrompt), "fonts");
  int echoes = 0;
  for (const std::string& write : p.terminal.screen_writes()) {
    if (write.find("fonts") != std::string::npos) ++echoes;
  }
  EXPECT_EQ(echoes, 1) << "the answer typed ahead came out a piece at a time";
}

// What a slow link carries for one key: what the key redraws, and short moves along the row.
TEST(InputLine, AnEditingKeyAlongTheRowSendsWhatItRedrawsAndShortMoves) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // key groups typed first
    std::string key;
    std::string sent;
  };
  // "abcdef" stands in columns 18 to 23 of row 22; the cursor in column 24.
  const std::vector<std::string> kTyped = {"abcdef"};
  const std::vector<std::string> kOnD = {"abcdef", "\x1b[D", "\x1b[D", "\x1b[D"};
  const Case kCases[] = {
      {"a character", kTyped, "g", "g"},
      {"Backspace at the end", kTyped, "\x7f", "\b \b"},
      {"Left", kTyped, "\x1b[D", "\b"},
      {"Right at the end types a blank", kTyped, "\x1b[C", " "},
      {"Right over a character", {"abcdef", "\x1b[D"}, "\x1b[C", "f"},
      {"Home", kTyped, "\x1b[H", "\x1b[6D"},
      {"End", {"abcdef", "\x1b[H"}, "\x1b[F", "\x1b[6C"},
      {"Ctrl-Left", {"ab cd"}, "\x1b[1;5D", "\b\b"},
      {"Tab", kTyped, "\t", "  "},
      {"overwrite inside", kOnD, "X", "X"},
      {"Backspace inside", kOnD, "\x7f", "\bdef \b\b\b\b"},
      {"Del inside", kOnD, "\x1b[3~", "ef \b\b\b"},
      {"Ctrl-End inside", kOnD, "\x05", "   \b\b\b"},
      {"Backspace at the start", {"abcdef", "\x1b[H"}, "\x7f", "bcdef \x1b[6D"},
      {"Esc", kTyped, "\x1b", "\x1b[6D      \x1b[6D"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Prompt p(22);
    for (const std::string& group : c.before) p.terminal.TypeLater(group);
    p.terminal.TypeLater(c.key);
    p.terminal.TypeLater("\r");
    // The screen as each blocking read begins: the frame before it has been sent.
    std::vector<std::size_t> sent_by;
    p.terminal.set_on_blocking_read([&](int) { sent_by.push_back(p.terminal.screen().size()); });
    p.input.InputLine(kPrompt);
    const std::size_t key_read = c.before.size();  // the blocking read that brought the key
    ASSERT_GT(sent_by.size(), key_read + 1);
    EXPECT_EQ(
        p.terminal.screen().substr(sent_by[key_read], sent_by[key_read + 1] - sent_by[key_read]),
        c.sent);
  }
}

TEST(InputLine, RedirectedInputEndsLinesAtCrLfOrLf) {
  struct Case {
    const char* input;
    std::vector<std::string> values;
  };
  const Case kCases[] = {
      {"FONTS\r", {"FONTS"}},
      {"FONTS\n", {"FONTS"}},
      {"FONTS\r\nNEXT\r\n", {"FONTS", "NEXT"}},
      {"A\n\nB\n", {"A", "", "B"}},
      {"x\x7fy\r", {"x\x7fy"}},  // 127 is a character here
      {"ab\x08"
       "c\r",
       {"ac"}},  // 8 is Backspace
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    Prompt p(1, /*input_redirected=*/true);
    p.terminal.TypeLater(c.input);
    for (const std::string& value : c.values) EXPECT_EQ(p.input.InputLine(kPrompt), value);
  }
}

TEST(InputLine, RedirectedInputThatEndsBeforeALineEndIsFailure62) {
  for (const char* input : {"", "FONTS"}) {
    SCOPED_TRACE(input);
    Prompt p(1, /*input_redirected=*/true);
    p.terminal.TypeLater(input);
    EXPECT_FAILURE(p.input.InputLine(kPrompt), kInputPastEndOfFile);
    EXPECT_EQ(p.console.RowText(1), Padded(std::string(kPrompt) + input));
  }
}

TEST(InputLine, BothStreamsRedirectedWriteTheAnswerToTheOutputOnly) {
  Prompt p(1, /*input_redirected=*/true, /*output_redirected=*/true);
  p.terminal.TypeLater("a,b\rFONTS\r");
  EXPECT_EQ(p.input.InputLine(kPrompt), "FONTS");
  p.display.Flush();
  EXPECT_EQ(p.terminal.output(),
            ".SIT to Convert: a,b\r\n\r\nRedo from start\r\n.SIT to Convert: FONTS\r\n");
  EXPECT_EQ(p.console.RowText(1), Padded(""));
}

// A line device shows the typed line and its Enter itself.
TEST(InputLine, AnAnswerTheTerminalShowsIsNotWrittenAgain) {
  Prompt p(1, /*input_redirected=*/true, /*output_redirected=*/true, /*answer_echoed=*/true);
  p.terminal.TypeLater("a,b\nFONTS\n");
  EXPECT_EQ(p.input.InputLine(kPrompt), "FONTS");
  p.display.Flush();
  EXPECT_EQ(p.terminal.output(), ".SIT to Convert: \r\nRedo from start\r\n.SIT to Convert: ");
  // The terminal's line end counts: the next text starts a line of its own.
  EXPECT_EQ(p.output.CursorColumn(), 1);
}

TEST(InputLine, RedirectedOutputEchoesOnTheScreenAndWritesTheAnswerOnEnter) {
  Prompt p(1, /*input_redirected=*/false, /*output_redirected=*/true);
  p.terminal.TypeLater("FONTS\r");
  EXPECT_EQ(p.input.InputLine(kPrompt), "FONTS");
  p.display.Flush();
  EXPECT_EQ(p.terminal.output(), ".SIT to Convert: FONTS\r\n");
  EXPECT_EQ(p.console.RowText(1), Padded("FONTS"));
  EXPECT_EQ(p.console.cursor().row, 2);
}

}  // namespace
}  // namespace kelmar
