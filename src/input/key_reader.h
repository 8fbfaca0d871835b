#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "console/charset.h"
#include "console/display.h"
#include "console/terminal.h"
#include "input/keys.h"

namespace kelmar {

/// Where the terminal said its cursor stands, rows and columns from 1.
struct CursorPosition {
  int row = 1;
  int column = 1;
};

/// One of the terminal's answers to the start's questions, as found among the keys.
struct TerminalAnswer;

/// The one reader of standard input. Keys come decoded from the keyboard's
/// bytes and escape sequences, with UTF-8 folded to code page 437, or byte
/// by byte from redirected standard input, where a line feed ends the answer
/// as Enter does (Linux text) unless it follows a carriage return, when it is
/// passed over; a dumb terminal's typed bytes are read so and folded as the
/// keyboard's are. The terminal's cursor-position report is taken whole
/// wherever it arrives and never becomes keys. The screen is flushed before
/// every wait for a key.
class KeyReader {
 public:
  KeyReader(Terminal& terminal, Display& display);

  /// Asks the terminal where its cursor stands, then its cursor style and autowrap for the
  /// give-back, then the position again, waiting about 1 s; keys that arrive meanwhile are kept.
  /// What a terminal printed of a question is erased. Nothing when no answer came in time (it
  /// is still taken when it comes later) or when there is nothing to ask.
  std::optional<CursorPosition> AskCursorPosition();
  /// The next key, waiting for it; nullopt when standard input has ended.
  std::optional<KeyPress> ReadKey();
  /// True when another key is there already.
  bool KeyWaiting();
  /// Whether nothing more can be read from standard input.
  bool InputAtEnd();
  /// Whether standard input is redirected: keys come byte by byte.
  bool input_redirected() const { return input_redirected_; }
  /// Drops every key typed ahead.
  void DiscardTypeAhead();
  /// The end step's wait: after `pause`, the keys typed ahead are dropped
  /// and one key is awaited. Its sequence is taken, and no more, so a key
  /// that repeats ends the wait at once.
  void WaitForOneKey(std::chrono::milliseconds pause);
  /// Before the run ends: a report still owed is taken, so that it does not reach the shell;
  /// one begun is awaited, a terminal that never answered is not.
  void CollectOwedReport();

 private:
  enum class Got { kByte, kTimeout, kEnd };

  /// One more byte of standard input into pending_, waiting until
  /// `deadline_ms`.
  Got Fill(long long deadline_ms);
  std::optional<KeyPress> ReadKeyboard();
  std::optional<KeyPress> ReadRedirected();
  /// A character that starts a UTF-8 sequence takes the rest of it and
  /// becomes the code page 437 byte of that character; under another set, a
  /// byte of that set becomes its character's.
  KeyPress FoldUtf8(KeyPress key);
  /// Whether the first bytes of a report are in pending_.
  bool ReportBegun() const;
  /// Takes every whole answer from anywhere in pending_, up to the cursor report.
  std::optional<CursorPosition> TakeReport();
  /// Where the two cursor reports differ, a question was printed as text: it is erased, and the
  /// start is where the first report said, or a row higher where that text scrolled the screen.
  CursorPosition ClearQuestionsLeft(CursorPosition first, CursorPosition second);
  /// Takes one answer out of pending_: the cursor's position, or a setting for the give-back.
  std::optional<CursorPosition> Take(std::size_t at, const TerminalAnswer& answer);

  Terminal& terminal_;
  Display& display_;
  const TerminalCharset& charset_;  // what typed bytes are in: the terminal's own
  const bool input_redirected_;
  const bool input_typed_;      // the bytes come in charset_, even when read as redirected
  std::string pending_;         // bytes read, not yet made keys
  std::size_t bytes_read_ = 0;  // from standard input so far
  int reports_owed_ = 0;        // cursor reports asked whose answer has not come yet
  bool report_silent_ = false;  // nothing of the answer came in the whole wait
  FoundSettings found_;         // what the terminal said of its settings
  bool after_cr_ = false;       // the last redirected byte was a carriage return
  bool ended_ = false;
};

}  // namespace kelmar
