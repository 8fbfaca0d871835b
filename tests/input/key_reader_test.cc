#include "input/key_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "console/console_output.h"
#include "support/fake_terminal.h"

namespace kelmar {
namespace {

using testing::FakeTerminal;

constexpr ConsoleStart kStart{.rows = 25, .cursor_row = 1, .cursor_column = 1};

// Ends the test process when the test has not ended in time, so that a reader that loops for ever
// fails the test instead of hanging the suite. The reader runs on the fake terminal's clock and
// takes microseconds; the limit only stands for "never".
class Watchdog {
 public:
  Watchdog() : thread_([this] { Watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    ended_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  static constexpr std::chrono::seconds kLimit{10};

  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (ended_.wait_for(lock, kLimit, [this] { return done_; })) return;
    std::fprintf(stderr, "watchdog: the key reader never stopped; the test is ended\n");
    std::abort();
  }

  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;  // last: it starts once the rest is there
};

// The keyboard of a fake terminal that answers nothing by itself.
struct Keyboard {
  Keyboard()
      : console(kStart),
        output(console, false),
        display(output, terminal),
        keys(terminal, display) {
    terminal.set_cursor_answer("");
  }
  // Standard input read as redirected input is, typed on the terminal or piped.
  Keyboard(const std::string& codeset, bool typed)
      : terminal([&] {
          FakeTerminal redirected(ConsoleStart{.input_redirected = true});
          redirected.set_codeset(codeset);
          redirected.set_input_typed(typed);
          return redirected;
        }()),
        console(kStart),
        output(console, false),
        display(output, terminal),
        keys(terminal, display) {}
  // The keys up to the end of input, as characters and named keys.
  std::string Keys() {
    std::string out;
    while (std::optional<KeyPress> key = keys.ReadKey()) {
      if (key->key == Key::kCharacter) {
        out += static_cast<char>(key->byte);
      } else if (key->key == Key::kEnter) {
        out += "<Enter>";
      } else if (key->key == Key::kLineFeed) {
        out += "<LF>";
      } else if (key->key == Key::kBeep) {
        out += "<Beep>";
      } else if (key->key == Key::kLeft) {
        out += "<Left>";
      } else if (key->key == Key::kEscape) {
        out += "<Esc>";
      } else if (key->key == Key::kRight) {
        out += "<Right>";
      } else if (key->key == Key::kHome) {
        out += "<Home>";
      } else if (key->key == Key::kDelete) {
        out += "<Del>";
      } else if (key->key == Key::kCtrlLeft) {
        out += "<Ctrl-Left>";
      } else if (key->key == Key::kCtrlRight) {
        out += "<Ctrl-Right>";
      } else if (key->key == Key::kBackspace) {
        out += "<BS>";
      } else {
        out += "<other>";
      }
    }
    return out;
  }

  // The order of these members matters: they are constructed from the top down, and output,
  // display and keys each take members declared above them.
  FakeTerminal terminal;
  Console console;
  ConsoleOutput output;
  Display display;
  KeyReader keys;
};

// Whatever the timing, the bytes of a report must not turn up among the keys, and keys typed
// around it must neither be lost nor change their order.
TEST(KeyReader, CursorReportsAreTakenWholeWheneverTheyCome) {
  struct Arrival {
    long long at_ms;  // -1: when the program blocks for a key
    const char* bytes;
  };
  struct Case {
    const char* name;
    std::vector<Arrival> arrivals;
    std::optional<std::pair<int, int>> position;  // what the start-up wait gets
    std::string keys;
  };
  // In "split, in time" the pieces "ESC [ 1" and "2 ; 3 R" join to row 12, column 3. In "split
  // across the wait" the second piece comes at 1300 ms, after the wait has given up: there is no
  // position, yet "2;3R" must not be read as four typed characters.
  const Case kCases[] = {
      {"whole, in time", {{10, "\x1b[5;7R"}, {-1, "ab\r"}}, {{5, 7}}, "ab<Enter>"},
      {"split, in time", {{10, "\x1b[1"}, {100, "2;3R"}, {-1, "ab\r"}}, {{12, 3}}, "ab<Enter>"},
      {"split across the wait", {{10, "\x1b[1"}, {1300, "2;3R"}, {-1, "ab\r"}}, {}, "ab<Enter>"},
      {"over a slow link", {{600, "\x1b[12;3R"}, {-1, "ab\r"}}, {{12, 3}}, "ab<Enter>"},
      {"split byte by byte",
       {{10, "\x1b"}, {20, "["}, {30, "9"}, {40, ";"}, {50, "4"}, {60, "0"}, {70, "R"}},
       {{9, 40}},
       ""},
      {"late, at the prompt", {{-1, "\x1b[5;1R"}, {-1, "x\r"}}, {}, "x<Enter>"},
      {"late, in the middle of keys",
       {{-1, "ab"}, {-1, "\x1b[5;1R"}, {-1, "c\r"}},
       {},
       "abc<Enter>"},
      {"after keys typed during the wait",
       {{5, "ab"}, {20, "\x1b[3;4R"}, {-1, "\r"}},
       {{3, 4}},
       "ab<Enter>"},
      {"before keys in one read", {{5, "\x1b[3;4Rxy\r"}}, {{3, 4}}, "xy<Enter>"},
      {"keys and the report in one read", {{5, "xy\x1b[3;4R\r"}}, {{3, 4}}, "xy<Enter>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Keyboard k;
    for (const Arrival& a : c.arrivals) {
      if (a.at_ms < 0) {
        k.terminal.TypeLater(a.bytes);
      } else {
        k.terminal.TypeAt(a.at_ms, a.bytes);
      }
    }
    // This call has to come before Keys: having asked is what makes a later "ESC [ row ; column R"
    // a report and not a key.
    std::optional<CursorPosition> at = k.keys.AskCursorPosition();
    EXPECT_NE(k.terminal.screen().find("\x1b[6n"), std::string::npos);
    // An assertion that stops the test, because the position expected is dereferenced below
    // whenever one was found.
    ASSERT_EQ(at.has_value(), c.position.has_value());
    if (at) {
      EXPECT_EQ(std::make_pair(at->row, at->column), *c.position);
    }
    EXPECT_EQ(k.Keys(), c.keys);
  }
}

TEST(KeyReader, EscTypedWhileASilentTerminalIsAskedEndsTheWaitAndReachesThePrompt) {
  struct Case {
    const char* name;
    std::vector<std::pair<long long, const char*>> arrivals;  // -1: when the program blocks
    std::string keys;
  };
  const Case kCases[] = {
      {"Esc alone", {{100, "\x1b"}}, "<Esc>"},
      {"Esc as the wait ends", {{999, "\x1b"}}, "<Esc>"},
      {"Esc, then keys at the prompt", {{100, "\x1b"}, {-1, "ab\r"}}, "<Esc>ab<Enter>"},
      {"Esc, then the report after all",
       {{100, "\x1b"}, {1500, "\x1b[5;1R"}, {-1, "\r"}},
       "<Esc><Enter>"},
      {"Esc twice", {{100, "\x1b"}, {300, "\x1b"}}, "<Esc><Esc>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Watchdog watchdog;
    Keyboard k;
    for (const auto& [at_ms, bytes] : c.arrivals) {
      if (at_ms < 0) {
        k.terminal.TypeLater(bytes);
      } else {
        k.terminal.TypeAt(at_ms, bytes);
      }
    }
    EXPECT_FALSE(k.keys.AskCursorPosition());
    EXPECT_EQ(k.Keys(), c.keys);
  }
}

TEST(KeyReader, AKeyTypedDuringTheStartUpWaitIsAKeyAndNeverAReport) {
  struct Case {
    const char* bytes;
    std::string key;
  };
  const Case kCases[] = {
      {"\x1b[D", "<Left>"},   {"\x1b[C", "<Right>"},        {"\x1b[A", "<Beep>"},
      {"\x1b[H", "<Home>"},   {"\x1b[1;5D", "<Ctrl-Left>"}, {"\x1bOD", "<Left>"},
      {"\x1b[3~", "<Del>"},   {"\x1b[5C", "<Ctrl-Right>"},  {"\x1b", "<Esc>"},
      {"\x1b[;5R", "<Beep>"},  // Ctrl-F3 with its first number left out: no row 0
      {"\03312", "<Beep>2"},   // Alt-1, then 2
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    {
      SCOPED_TRACE("the report comes after the key");
      Keyboard k;
      k.terminal.TypeAt(5, c.bytes);
      k.terminal.TypeAt(20, "\x1b[3;4R");
      k.terminal.TypeLater("\r");
      const std::optional<CursorPosition> at = k.keys.AskCursorPosition();
      ASSERT_TRUE(at);
      EXPECT_EQ(std::make_pair(at->row, at->column), std::make_pair(3, 4));
      EXPECT_EQ(k.Keys(), c.key + "<Enter>");
    }
    {
      SCOPED_TRACE("no report ever comes");
      Watchdog watchdog;
      Keyboard k;
      k.terminal.TypeAt(5, c.bytes);
      k.terminal.TypeLater("\r");
      EXPECT_FALSE(k.keys.AskCursorPosition());
      EXPECT_EQ(k.Keys(), c.key + "<Enter>");
      // Taken for the start of a report, the key would wait another second for its rest.
      EXPECT_LT(k.terminal.NowMs(), 1500) << "the key was held back as a report begun";
    }
    {
      SCOPED_TRACE("typed at the prompt, the report still owed");
      Watchdog watchdog;
      Keyboard k;
      EXPECT_FALSE(k.keys.AskCursorPosition());
      k.terminal.TypeLater(std::string(c.bytes) + "\r");
      EXPECT_EQ(k.Keys(), c.key + "<Enter>");
    }
  }
}

// The position is asked before the other questions and again after them: where a terminal printed
// a question as text, the cursor moved, and that text is erased before anything is drawn.
TEST(KeyReader, AQuestionPrintedAsTextIsErasedAndTheStartIsTheFirstPosition) {
  struct Case {
    const char* name;
    const char* answers;
    std::pair<int, int> start;
    const char* erase;  // what is written after the questions, "" for nothing
  };
  const Case kCases[] = {
      {"nothing printed", "\x1b[3;4R\x1b[3;4R", {3, 4}, ""},
      {"printed on the row", "\x1b[3;1R\x1b[3;6R", {3, 1}, "\x1b[3;1H\x1b[J"},
      {"wrapped to the next row", "\x1b[3;78R\x1b[4;3R", {3, 78}, "\x1b[3;78H\x1b[J"},
      {"wrapped on the last row, scrolling",
       "\x1b[25;78R\x1b[25;3R",
       {24, 78},
       "\x1b[24;78H\x1b[J"},
      {"with the answers between",
       "\x1b[2;1R\x1bP1$r2 q\x1b\\\x1b[2;11R",
       {2, 1},
       "\x1b[2;1H\x1b[J"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Keyboard k;
    k.terminal.TypeAt(5, c.answers);
    k.terminal.TypeLater("x\r");
    std::optional<CursorPosition> at = k.keys.AskCursorPosition();
    ASSERT_TRUE(at);
    EXPECT_EQ(std::make_pair(at->row, at->column), c.start);
    const std::string& screen = k.terminal.screen();
    const std::size_t asked = screen.rfind("\x1b[6n");
    ASSERT_NE(asked, std::string::npos);
    EXPECT_EQ(screen.substr(asked + 4), c.erase);
    EXPECT_EQ(k.Keys(), "x<Enter>");
    EXPECT_LT(k.terminal.NowMs(), 1000) << "the second report ends the wait";
  }
}

TEST(KeyReader, TheCursorStyleAndAutowrapAnswersAreTakenAndNeverKeys) {
  struct Case {
    const char* name;
    long long at_ms;  // when the answers come: -1 at the prompt, after the start-up wait
    const char* answers;
    std::optional<int> style;
    std::optional<bool> autowrap;
  };
  const Case kCases[] = {
      {"in time", 10, "\x1bP1$r2 q\x1b\\\x1b[?7;2$y\x1b[5;7R", 2, false},
      {"at the prompt", -1, "\x1bP1$r4 q\x1b\\\x1b[?7;1$y\x1b[5;7R", 4, true},
      {"not known to the terminal", 10, "\x1bP0$r\x1b\\\x1b[?7;0$y\x1b[5;7R", {}, {}},
      {"autowrap fixed on", 10, "\x1b[?7;3$y\x1b[5;7R", {}, true},
      // Style 0 is the terminal's own default shape, a style like any other to give back.
      {"the default style", 10, "\x1bP1$r0 q\x1b\\\x1b[?7;4$y\x1b[5;7R", 0, false},
      {"a style that is no number", 10, "\x1bP1$r2x q\x1b\\\x1b[5;7R", {}, {}},
      {"a style of three digits", 10, "\x1bP1$r100 q\x1b\\\x1b[5;7R", 100, {}},
      {"a style too long to be one", 10, "\x1bP1$r1000 q\x1b\\\x1b[5;7R", {}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Keyboard k;
    if (c.at_ms < 0) {
      k.terminal.TypeLater(std::string(c.answers) + "x\r");
    } else {
      k.terminal.TypeAt(c.at_ms, c.answers);
      k.terminal.TypeLater("x\r");
    }
    EXPECT_EQ(k.keys.AskCursorPosition().has_value(), c.at_ms >= 0);
    EXPECT_EQ(k.Keys(), "x<Enter>");
    EXPECT_EQ(k.terminal.found().cursor_style, c.style);
    EXPECT_EQ(k.terminal.found().autowrap, c.autowrap);
  }
}

TEST(KeyReader, WithoutAReportTheKeysAreKeys) {
  // Nothing was asked: Shift-F3's "ESC [ 1 ; 2 R" is a key, which beeps.
  Keyboard k;
  // The same form would be a report for row 1, column 2 if AskCursorPosition had been called
  // before.
  k.terminal.TypeLater("\x1b[1;2R");
  k.terminal.TypeLater("\r");
  EXPECT_EQ(k.Keys(), "<Beep><Enter>");
}

// A report whose first bytes came in time proves that the terminal answers, so waiting for its
// rest at the end is worthwhile. Here the rest comes at 1500 ms, after the start-up wait.
TEST(KeyReader, AReportBegunInTheWaitIsCollectedAtTheEnd) {
  Keyboard k;
  k.terminal.TypeAt(900, "\x1b[2");
  EXPECT_FALSE(k.keys.AskCursorPosition());
  k.terminal.TypeAt(1500, ";2R");
  k.keys.CollectOwedReport();
  EXPECT_FALSE(k.keys.KeyWaiting()) << "the report is left for the shell";
}

// The opposite case: not one byte of an answer came during the start-up wait, so the end must not
// wait again, though a report would arrive 100 ms later.
TEST(KeyReader, ATerminalThatNeverAnsweredCostsNoWaitAtTheEnd) {
  Keyboard k;
  EXPECT_FALSE(k.keys.AskCursorPosition());
  const long long after_wait = k.terminal.NowMs();
  EXPECT_GE(after_wait, 1000);
  k.terminal.TypeAt(after_wait + 100, "\x1b[2;2R");
  k.keys.CollectOwedReport();
  // The fake clock standing still shows that no time was spent waiting.
  EXPECT_EQ(k.terminal.NowMs(), after_wait);
}

TEST(KeyReader, ALineFeedTypedAheadUnderCookedModeIsEnter) {
  Keyboard k;
  // Typed before the run took the terminal: cooked mode made Enter a line feed.
  k.terminal.Type("fonts\n");
  // Six bytes are the five letters of "fonts" and its line feed. The next line feed lies beyond
  // that count and so stays a key of its own.
  k.terminal.set_cooked_type_ahead(6);
  // Typed in raw mode: Ctrl-J.
  k.terminal.TypeLater("\n");
  EXPECT_EQ(k.Keys(), "fonts<Enter><LF>");
}

TEST(KeyReader, Utf8IsFoldedToCodePage437) {
  Keyboard k;
  // The literal is split because a hex escape takes every hex digit that follows: "\xBCber" would
  // swallow the b and the e. The bytes C3 BC are ü, 0x81 in code page 437, and E2 96 91 are the
  // light shade, 0xB0.
  k.terminal.TypeLater(
      "\xC3\xBC"
      "ber\xE2\x96\x91\r");
  EXPECT_EQ(k.Keys(),
            "\x81"
            "ber\xB0<Enter>");
}

TEST(KeyReader, UnderLatin1ATypedByteIsItsCharacter) {
  FakeTerminal terminal;
  terminal.set_cursor_answer("");
  // The set is chosen before the display and the reader are built on the terminal.
  terminal.set_codeset("ISO-8859-1");
  Console console(kStart);
  ConsoleOutput output(console, false);
  Display display(output, terminal);
  KeyReader keys(terminal, display);
  terminal.TypeLater("\xFC\xBE");  // ü, and ¾, which code page 437 lacks
  std::optional<KeyPress> u = keys.ReadKey();
  std::optional<KeyPress> other = keys.ReadKey();
  // Both optionals are dereferenced below, so the test stops here if either key is missing.
  ASSERT_TRUE(u && other);
  EXPECT_EQ(u->byte, 0x81);
  EXPECT_EQ(other->byte, '?');
}

// A dumb terminal is read as redirected input is, but its keys are typed in the
// terminal's set, as a screen's are; piped bytes are code page 437 as they are.
TEST(KeyReader, ADumbTerminalsTypedBytesComeThroughItsSetAndPipedOnesAsTheyAre) {
  struct Case {
    const char* codeset;
    bool typed;
    std::string bytes;
    std::string keys;
  };
  const Case cases[] = {
      {"UTF-8", true,
       "\xC3\xBC"
       "ber\xE2\x96\x91\n",
       "\x81"
       "ber\xB0<Enter>"},
      {"UTF-8", true, "\xCE\xB1\xE2\x82\xAC\r\n", "\xE0?<Enter>"},  // α, and € which 437 lacks
      {"ISO-8859-1", true,
       "\xFC"
       "ber\xE9\n",
       "\x81"
       "ber\x82<Enter>"},                                       // ü, é
      {"ISO-8859-1", true, "\xBE\n", "?<Enter>"},               // ¾: not in 437
      {"ISO-8859-1", true, "\x80\x9F\xA0\n", "??\xFF<Enter>"},  // two C1 controls, no-break space
      {"ANSI_X3.4-1968", true,
       "\xFC"
       "a\n",
       "?a<Enter>"},  // not in ASCII
      {"ISO-8859-1", false,
       "\x81"
       "ber\xFC\n",
       "\x81"
       "ber\xFC<Enter>"},
      {"UTF-8", false, "\xC3\xBC\n", "\xC3\xBC<Enter>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codeset) + (c.typed ? " typed: " : " piped: ") + c.bytes);
    Keyboard k(c.codeset, c.typed);
    k.terminal.Type(c.bytes);
    EXPECT_EQ(k.Keys(), c.keys);
  }
}

// Each typed UTF-8 character takes as many bytes as its lead byte says, and no more: the x after
// it is always a key of its own. A byte that begins no character stays a byte of its own.
TEST(KeyReader, EachLeadByteTakesItsCharactersLengthAtEveryBoundary) {
  struct Case {
    const char* name;
    std::string typed;
    std::string keys;
  };
  const Case kCases[] = {
      {"U+007E, the last ASCII byte before the erase byte", "~x", "~x"},
      {"0x80, the first continuation byte, alone", "\x80x", "\x80x"},
      {"0xBF, the last continuation byte, alone", "\xBFx", "\xBFx"},
      {"0xC0 begins only overlong forms", "\xC0\x80x", "\xC0\x80x"},
      {"0xC1 begins only overlong forms", "\xC1\xBFx", "\xC1\xBFx"},
      {"U+0080, the first of two bytes", "\xC2\x80x", "?x"},
      {"U+00A0, no-break space", "\xC2\xA0x", "\xFFx"},
      {"U+00FC, u with diaeresis", "\xC3\xBCx", "\x81x"},
      {"U+07FF, the last of two bytes", "\xDF\xBFx", "?x"},
      {"U+0800, the first of three bytes", "\xE0\xA0\x80x", "?x"},
      {"U+0FFF, the last with lead 0xE0", "\xE0\xBF\xBFx", "?x"},
      {"U+1000, the first with lead 0xE1", "\xE1\x80\x80x", "?x"},
      {"U+2591, light shade", "\xE2\x96\x91x", "\xB0x"},
      {"U+D800, a surrogate", "\xED\xA0\x80x", "?x"},
      {"U+FFFF, the last of three bytes", "\xEF\xBF\xBFx", "?x"},
      {"U+10000, the first of four bytes", "\xF0\x90\x80\x80x", "?x"},
      {"U+10FFFF, the last character", "\xF4\x8F\xBF\xBFx", "?x"},
      {"0xF5 begins only values past U+10FFFF", "\xF5\x80\x80\x80x", "\xF5\x80\x80\x80x"},
      {"0xFF begins nothing", "\xFFx", "\xFFx"},
      // An overlong form of a character code page 437 has is still no character.
      {"u with diaeresis in three bytes", "\xE0\x83\xBCx", "?x"},
      {"light shade in four bytes", "\xF0\x82\x96\x91x", "?x"},
      // Cut short by a byte that goes on no character: that byte is the next key.
      {"two bytes cut after one", "\xC3x", "?x"},
      {"three bytes cut after two", "\xE2\x96x", "?x"},
      {"four bytes cut after three", "\xF0\x90\x80x", "?x"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Keyboard k;
    k.terminal.TypeLater(c.typed);
    EXPECT_EQ(k.Keys(), c.keys);
  }
}

TEST(KeyReader, ACharacterSplitByTheLinkIsOneCharacter) {
  Keyboard k;
  k.terminal.TypeAt(0, "\xE2");
  k.terminal.TypeAt(20, "\x96");
  k.terminal.TypeAt(40, "\x91x");
  EXPECT_EQ(k.Keys(), "\xB0x");
}

// These two characters lie on either side of the step from two-byte to three-byte UTF-8. The
// letters behind them show that each one took exactly its own bytes: a wrong length would swallow
// a letter or add a second mark.
TEST(KeyReader, ACharacterCodePage437LacksIsOneQuestionMark) {
  Keyboard k;
  // U+07FF, the last of two bytes; U+0800, the first of three.
  k.terminal.TypeLater(
      "\xDF\xBF"
      "a\xE0\xA0\x80"
      "b\r");
  EXPECT_EQ(k.Keys(), "?a?b<Enter>");
}

TEST(KeyReader, AStrayContinuationByteAfterACharacterIsACharacterOfItsOwn) {
  Keyboard k;
  // C3 A9 is é, 0x82 in code page 437, and is complete after two bytes. The 80 that follows
  // belongs to nothing and comes through as byte 0x80, without taking the x along.
  k.terminal.TypeLater("\xC3\xA9\x80x\r");
  EXPECT_EQ(k.Keys(), "\x82\x80x<Enter>");
}

TEST(KeyReader, WithNoReportOwedTheEndTakesNoKeysFromTheShell) {
  Keyboard k;
  k.terminal.TypeAt(5, "\x1b[3;4R\x1b[3;4R");
  ASSERT_TRUE(k.keys.AskCursorPosition());
  // Typed for the shell as the run ends.
  k.terminal.TypeAt(50, "ls\r");
  k.keys.CollectOwedReport();
  EXPECT_EQ(k.terminal.unread(), "ls\r");
  EXPECT_LT(k.terminal.NowMs(), 50);
}

TEST(KeyReader, TheEndWaitTakesOneKeyOfARepeatingOne) {
  Keyboard k;
  k.terminal.Type("typed ahead");
  // Up, held down: it repeats every 20 ms.
  k.terminal.TypeLater("\x1b[A");
  // Twenty repeats, from 20 to 400 ms. A wait that drained input until it fell silent would run
  // through all of them.
  for (int i = 1; i <= 20; ++i) k.terminal.TypeAt(i * 20, "\x1b[A");
  k.keys.WaitForOneKey(std::chrono::milliseconds(0));
  EXPECT_EQ(k.terminal.discarded(), "typed ahead");
  EXPECT_EQ(k.terminal.blocking_reads(), 1);
  EXPECT_LT(k.terminal.NowMs(), 20) << "it waited for the key to stop";
  // The repeats are still there, whole.
  std::optional<KeyPress> next = k.keys.ReadKey();
  ASSERT_TRUE(next);
  // The next key is a whole Up, which beeps. Had the wait taken only part of a repeat, its
  // remaining bytes would show here as an escape or as characters.
  EXPECT_EQ(next->key, Key::kBeep);  // Up
}

TEST(KeyReader, TheEndWaitPausesOnTheTerminalsClockAndDropsWhatComesMeanwhile) {
  Keyboard k;
  k.terminal.TypeAt(100, "ab");
  k.terminal.TypeAt(249, "c");
  k.terminal.TypeAt(400, "z");
  // The pause covers the keys at 100 and 249 ms, which are dropped. The z at 400 ms comes after it
  // and is the one key that ends the wait.
  k.keys.WaitForOneKey(std::chrono::milliseconds(250));
  EXPECT_EQ(k.terminal.pauses(), (std::vector<long long>{250}));
  EXPECT_EQ(k.terminal.discarded(), "abc");
  EXPECT_GE(k.terminal.NowMs(), 250);
  EXPECT_EQ(k.terminal.unread(), "") << "the key after the pause ends the wait";
}

TEST(KeyReader, ASequenceSplitByTheLinkIsOneKey) {
  struct Case {
    const char* name;
    std::vector<std::pair<long long, const char*>> arrivals;  // at what time, which bytes
    std::string keys;
  };
  // Over ssh the bytes of one key can arrive some milliseconds apart.
  const Case kCases[] = {
      {"Esc, then [D 15 ms later", {{0, "\x1b"}, {15, "[D"}, {20, "x\r"}}, "<Left>x<Enter>"},
      {"Esc [, then D", {{0, "\x1b["}, {15, "D"}, {20, "\r"}}, "<Left><Enter>"},
      {"Esc [ 1 ; 5, then C", {{0, "\x1b[1;5"}, {30, "C"}, {40, "\r"}}, "<Ctrl-Right><Enter>"},
      {"a lone Esc stays Esc", {{0, "\x1b"}, {200, "[D\r"}}, "<Esc>[D<Enter>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Keyboard k;
    for (const auto& [at_ms, bytes] : c.arrivals) k.terminal.TypeAt(at_ms, bytes);
    EXPECT_EQ(k.Keys(), c.keys);
  }
}

TEST(KeyReader, AnEscGluedToTheNextKeyIsEscThenThatKey) {
  struct Case {
    const char* bytes;  // in one read
    std::string keys;
  };
  const Case kCases[] = {
      {"zz\x1b\r", "zz<Esc><Enter>"},          // GNU screen: Esc, and Enter soon after
      {"\x1b\x7f\r", "<Esc><BS><Enter>"},      // Alt-Backspace
      {"\x1b-\r", "<Esc>-<Enter>"},            // Alt with a sign
      {"\x1b\xc3\xbc\r", "<Esc>\x81<Enter>"},  // Alt-ü: Esc, then ü
      {"\x1b\x1b\r", "<Esc><Esc><Enter>"},     // Esc twice, then Enter
      {"\033a\r", "<Beep><Enter>"},            // Alt with a letter
  };
  // Whether or not a cursor report is still owed, as when the terminal never answered.
  for (const bool asked : {false, true}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(asked ? "report owed: " : "") + c.bytes);
      Keyboard k;
      if (asked) {
        ASSERT_FALSE(k.keys.AskCursorPosition());
      }
      k.terminal.TypeLater(c.bytes);
      EXPECT_EQ(k.Keys(), c.keys);
    }
  }
}

// Bytes read during the position wait have left the terminal and sit in the reader, so discarding
// the terminal's input alone would not remove them. The one blocking read is for the z.
TEST(KeyReader, TheEndWaitDropsKeysTheReaderHolds) {
  Keyboard k;
  // Typed while the run asked where the cursor stands: the reader keeps them.
  k.terminal.TypeAt(5, "ab");
  k.terminal.TypeAt(20, "\x1b[3;4R");
  ASSERT_TRUE(k.keys.AskCursorPosition());
  k.terminal.TypeLater("z");
  k.keys.WaitForOneKey(std::chrono::milliseconds(250));
  EXPECT_EQ(k.terminal.blocking_reads(), 1) << "a key held from before the wait ended it";
  EXPECT_EQ(k.terminal.unread(), "");
  EXPECT_FALSE(k.keys.KeyWaiting());
}

TEST(KeyReader, RedirectedLinesEndAtALineFeedOrACarriageReturnEachWithItsByte) {
  FakeTerminal terminal(ConsoleStart{.rows = 25, .cursor_row = 1, .input_redirected = true});
  Console console(kStart);
  ConsoleOutput output(console, false);
  Display display(output, terminal);
  KeyReader keys(terminal, display);
  // Traced: "\n" ends the first line with byte 10, "\r" ends the second with 13 and the "\n"
  // behind it is passed over, and the last "\n" ends an empty line with 10.
  terminal.Type("a\nb\r\n\n");
  const std::vector<KeyPress> expected = {{Key::kCharacter, 'a'},
                                          {Key::kEnter, 10},
                                          {Key::kCharacter, 'b'},
                                          {Key::kEnter, 13},
                                          {Key::kEnter, 10}};
  std::vector<KeyPress> got;
  while (std::optional<KeyPress> key = keys.ReadKey()) got.push_back(*key);
  EXPECT_EQ(got, expected);
}

TEST(KeyReader, RedirectedInputEnds) {
  FakeTerminal terminal(ConsoleStart{.rows = 25, .cursor_row = 1, .input_redirected = true});
  Console console(kStart);
  ConsoleOutput output(console, false);
  Display display(output, terminal);
  KeyReader keys(terminal, display);
  EXPECT_FALSE(keys.AskCursorPosition()) << "nothing to ask from a redirected input";
  EXPECT_EQ(terminal.screen().find("\x1b[6n"), std::string::npos);
  terminal.Type("a\r\n");
  EXPECT_FALSE(keys.InputAtEnd());
  EXPECT_EQ(keys.ReadKey()->byte, 'a');
  EXPECT_EQ(keys.ReadKey()->key, Key::kEnter);
  // One byte is still unread after the carriage return, so the end is not reported yet, although
  // no key is left. Only the read that passes over the line feed brings it about.
  EXPECT_FALSE(keys.InputAtEnd());
  EXPECT_FALSE(keys.ReadKey());  // the line feed after the CR is passed over
  EXPECT_TRUE(keys.InputAtEnd());
}

}  // namespace
}  // namespace kelmar
