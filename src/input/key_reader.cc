#include "input/key_reader.h"

#include <algorithm>
#include <string>

#include "console/cp437.h"

namespace kelmar {

// One of the terminal's answers at the front of `bytes`, whole, begun, or not one:
//   ESC [ row ; column R            the cursor position
//   ESC [ ? mode ; value $ y        a mode's state (DECRPM); 1 or 3 set, 2 or 4 reset
//   ESC P digit $ r text ESC \      a setting (DECRQSS), the cursor style as "N SP q"
struct TerminalAnswer {
  enum class Kind { kNone, kPrefix, kCursor, kMode, kSetting };
  Kind kind = Kind::kNone;
  std::size_t length = 0;
  int numbers[2] = {0, 0};
};

namespace {

// In one round trip: the cursor position, the cursor style (DECRQSS of DECSCUSR), autowrap
// (DECRQM of mode 7), and the position again, so that its answer says the others have come or
// never will, and shows whatever of them a terminal that does not know one printed as text.
constexpr char kCursorQuery[] = "\x1b[6n\x1bP$q q\x1b\\\x1b[?7$p\x1b[6n";
constexpr int kCursorReportsAsked = 2;
// How long the terminal has to answer where its cursor is, and to send the rest of an
// answer that a slow link split: a link of several hundred milliseconds still answers in time.
constexpr int kCursorReportWaitMs = 1000;
// The rest of an escape sequence or a UTF-8 character follows at once; a
// lone Esc is told from the start of a sequence by this wait.
constexpr int kSequenceWaitMs = 50;

// How many bytes the UTF-8 character that begins with `lead` takes; 1 for a byte that begins none.
std::size_t Utf8SequenceLength(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

constexpr std::size_t kLongestSetting = 64;

TerminalAnswer MatchSetting(std::string_view bytes) {
  for (std::size_t i = 2; i < bytes.size() && i < kLongestSetting; ++i) {
    if (bytes[i] != '\x1b') continue;
    if (i + 1 == bytes.size()) break;
    if (bytes[i + 1] != '\\') return {};
    // "digit $ r N SP q": the cursor style; any other setting is taken and passed over.
    std::string_view text = bytes.substr(2, i - 2);
    TerminalAnswer match{TerminalAnswer::Kind::kSetting, i + 2, {-1, 0}};
    if (text.size() >= 6 && text.substr(1, 2) == "$r" && text.substr(text.size() - 2) == " q") {
      std::string_view digits = text.substr(3, text.size() - 5);
      int style = 0;
      for (char c : digits)
        style = c >= '0' && c <= '9' && style < 100 ? style * 10 + (c - '0') : -1;
      if (!digits.empty() && style >= 0) match.numbers[0] = style;
    }
    return match;
  }
  if (bytes.size() >= kLongestSetting) return {};
  return {TerminalAnswer::Kind::kPrefix, bytes.size(), {}};
}

TerminalAnswer MatchAnswer(std::string_view bytes) {
  if (bytes.empty() || bytes[0] != '\x1b') return {};
  if (bytes.size() == 1) return {TerminalAnswer::Kind::kPrefix, 1, {}};
  if (bytes[1] == 'P') return MatchSetting(bytes);
  if (bytes[1] != '[') return {};
  constexpr int kLargest = 100000;
  int numbers[2] = {0, 0};
  int digits[2] = {0, 0};
  int which = 0;
  const bool mode = bytes.size() > 2 && bytes[2] == '?';
  for (std::size_t i = mode ? 3 : 2; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c >= '0' && c <= '9') {
      if (numbers[which] >= kLargest) return {};
      numbers[which] = numbers[which] * 10 + (c - '0');
      ++digits[which];
    } else if (c == ';' && which == 0 && digits[0] > 0) {
      which = 1;
    } else if (!mode && c == 'R' && which == 1 && digits[1] > 0) {
      return {TerminalAnswer::Kind::kCursor, i + 1, {numbers[0], numbers[1]}};
    } else if (mode && c == '$' && which == 1 && digits[1] > 0) {
      if (i + 1 == bytes.size()) break;
      if (bytes[i + 1] != 'y') return {};
      return {TerminalAnswer::Kind::kMode, i + 2, {numbers[0], numbers[1]}};
    } else {
      return {};
    }
  }
  return {TerminalAnswer::Kind::kPrefix, bytes.size(), {}};
}

}  // namespace

KeyReader::KeyReader(Terminal& terminal, Display& display)
    : terminal_(terminal),
      display_(display),
      charset_(terminal.charset()),
      input_redirected_(terminal.input_redirected()),
      input_typed_(terminal.input_typed()) {}

KeyReader::Got KeyReader::Fill(long long deadline_ms) {
  for (;;) {
    if (deadline_ms == Terminal::kNoDeadline) display_.Flush();
    InputByte next = terminal_.ReadInput(deadline_ms);
    switch (next.status) {
      case InputByte::Status::kSignal:
        display_.Flush();
        continue;
      case InputByte::Status::kTimeout:
        return Got::kTimeout;
      case InputByte::Status::kEnd:
        ended_ = true;
        return Got::kEnd;
      case InputByte::Status::kByte:
        break;
    }
    std::uint8_t byte = next.byte;
    // Cooked mode turned an Enter typed ahead into a line feed.
    if (bytes_read_ < terminal_.cooked_type_ahead() && byte == '\n') byte = '\r';
    ++bytes_read_;
    pending_ += static_cast<char>(byte);
    return Got::kByte;
  }
}

bool KeyReader::ReportBegun() const {
  for (std::size_t i = pending_.find('\x1b'); i != std::string::npos;
       i = pending_.find('\x1b', i + 1)) {
    // "ESC [" alone could be a key's; what follows it is the answer's.
    TerminalAnswer match = MatchAnswer(std::string_view(pending_).substr(i));
    if (match.kind == TerminalAnswer::Kind::kPrefix && match.length >= 3) return true;
  }
  return false;
}

std::optional<CursorPosition> KeyReader::Take(std::size_t at, const TerminalAnswer& answer) {
  pending_.erase(at, answer.length);
  const int* numbers = answer.numbers;
  switch (answer.kind) {
    case TerminalAnswer::Kind::kCursor:
      // The last cursor report was asked last: the other answers came before it or never.
      if (reports_owed_ > 0) --reports_owed_;
      return CursorPosition{numbers[0], numbers[1]};
    case TerminalAnswer::Kind::kMode:
      if (numbers[0] == 7 && numbers[1] >= 1 && numbers[1] <= 4) {
        found_.autowrap = numbers[1] == 1 || numbers[1] == 3;
        terminal_.SetFoundSettings(found_);
      }
      break;
    case TerminalAnswer::Kind::kSetting:
      if (numbers[0] >= 0) {
        found_.cursor_style = numbers[0];
        terminal_.SetFoundSettings(found_);
      }
      break;
    default:
      break;
  }
  return std::nullopt;
}

std::optional<CursorPosition> KeyReader::TakeReport() {
  for (std::size_t i = pending_.find('\x1b'); i != std::string::npos;
       i = pending_.find('\x1b', i)) {
    TerminalAnswer match = MatchAnswer(std::string_view(pending_).substr(i));
    if (match.kind == TerminalAnswer::Kind::kNone || match.kind == TerminalAnswer::Kind::kPrefix) {
      ++i;
      continue;
    }
    if (std::optional<CursorPosition> position = Take(i, match)) {
      return position;
    }
  }
  return std::nullopt;
}

std::optional<CursorPosition> KeyReader::AskCursorPosition() {
  if (input_redirected_ || !terminal_.has_screen()) return std::nullopt;
  terminal_.WriteScreen(kCursorQuery);
  reports_owed_ = kCursorReportsAsked;
  const long long deadline = terminal_.NowMs() + kCursorReportWaitMs;
  std::optional<CursorPosition> first;
  for (;;) {
    if (std::optional<CursorPosition> position = TakeReport()) {
      if (!first) {
        first = position;
        continue;
      }
      return ClearQuestionsLeft(*first, *position);
    }
    if (Fill(deadline) != Got::kByte) {
      // Nothing of it in all that time: the terminal is taken never to answer, and costs no
      // more waiting. A report begun is still awaited wherever its rest comes.
      report_silent_ = !ReportBegun();
      return first;
    }
  }
}

CursorPosition KeyReader::ClearQuestionsLeft(CursorPosition first, CursorPosition second) {
  if (first.row == second.row && first.column == second.column) return first;
  // What the terminal printed of a question is short: it wrapped at most once, and where the
  // second position stands before the first, that wrap scrolled the screen.
  const bool scrolled =
      second.row < first.row || (second.row == first.row && second.column < first.column);
  CursorPosition start = first;
  if (scrolled) start.row = std::max(1, second.row - 1);
  // ESC [ J erases from the cursor to the end of the screen, where nothing of the run's stands.
  terminal_.WriteScreen("\x1b[" + std::to_string(start.row) + ";" + std::to_string(start.column) +
                        "H\x1b[J");
  return start;
}

void KeyReader::CollectOwedReport() {
  const long long deadline = terminal_.NowMs() + (report_silent_ ? 0 : kCursorReportWaitMs);
  while (reports_owed_ > 0 && !ended_) {
    if (TakeReport()) continue;
    if (Fill(deadline) != Got::kByte) return;
  }
}

std::optional<KeyPress> KeyReader::ReadKey() {
  // The screen is in step before any wait, even one for a report's rest.
  display_.Flush();
  return input_redirected_ ? ReadRedirected() : ReadKeyboard();
}

bool KeyReader::KeyWaiting() {
  if (!pending_.empty()) return true;
  if (ended_) return false;
  return Fill(terminal_.NowMs()) == Got::kByte;
}

bool KeyReader::InputAtEnd() {
  if (!pending_.empty()) return false;
  if (ended_) return true;
  return Fill(terminal_.NowMs()) == Got::kEnd;
}

void KeyReader::DiscardTypeAhead() {
  pending_.clear();
  terminal_.DiscardInput();
}

void KeyReader::WaitForOneKey(std::chrono::milliseconds pause) {
  display_.Flush();
  terminal_.Pause(pause.count());
  DiscardTypeAhead();
  ReadKeyboard();
}

std::optional<KeyPress> KeyReader::ReadRedirected() {
  for (;;) {
    if (pending_.empty() && (ended_ || Fill(Terminal::kNoDeadline) != Got::kByte)) {
      return std::nullopt;
    }
    auto byte = static_cast<std::uint8_t>(pending_.front());
    pending_.erase(0, 1);
    bool after_cr = after_cr_;
    after_cr_ = byte == 13;
    if (byte == 10) {
      if (after_cr) continue;
      return KeyPress{Key::kEnter, 10};
    }
    // Piped bytes are code page 437 as they are; typed ones are in the terminal's set.
    return input_typed_ ? FoldUtf8(KeyFromByte(byte)) : KeyFromByte(byte);
  }
}

std::optional<KeyPress> KeyReader::ReadKeyboard() {
  bool report_waited = false;
  for (;;) {
    if (reports_owed_ > 0 && !report_waited && !pending_.empty()) {
      TerminalAnswer match = MatchAnswer(pending_);
      if (match.kind == TerminalAnswer::Kind::kCursor ||
          match.kind == TerminalAnswer::Kind::kMode ||
          match.kind == TerminalAnswer::Kind::kSetting) {
        Take(0, match);
        continue;
      }
      if (match.kind == TerminalAnswer::Kind::kPrefix) {
        // Not a key until the report's rest has had time to come.
        const int wait = report_silent_ ? kSequenceWaitMs : kCursorReportWaitMs;
        if (Fill(terminal_.NowMs() + wait) != Got::kByte) report_waited = true;
        continue;
      }
    }
    if (std::optional<DecodedKey> decoded = DecodeKey(pending_, false, terminal_.erase_byte())) {
      pending_.erase(0, decoded->length);
      return FoldUtf8(decoded->press);
    }
    Got got = Fill(pending_.empty() ? Terminal::kNoDeadline : terminal_.NowMs() + kSequenceWaitMs);
    if (got == Got::kByte) continue;
    if (pending_.empty()) return std::nullopt;
    // Nothing more came: what is there is all of the key.
    std::optional<DecodedKey> decoded = DecodeKey(pending_, true, terminal_.erase_byte());
    pending_.erase(0, decoded ? decoded->length : pending_.size());
    if (decoded) return FoldUtf8(decoded->press);
  }
}

KeyPress KeyReader::FoldUtf8(KeyPress key) {
  if (!charset_.utf8()) {
    if (key.key == Key::kCharacter && key.byte >= 128) key.byte = charset_.FromTyped(key.byte);
    return key;
  }
  std::size_t length = Utf8SequenceLength(key.byte);
  if (key.key != Key::kCharacter || length == 1) return key;
  std::string character(1, static_cast<char>(key.byte));
  while (character.size() < length) {
    if (pending_.empty() && Fill(terminal_.NowMs() + kSequenceWaitMs) != Got::kByte) break;
    auto byte = static_cast<std::uint8_t>(pending_.front());
    if ((byte & 0xC0) != 0x80) break;  // not a continuation: it stays for the next key
    character += static_cast<char>(byte);
    pending_.erase(0, 1);
  }
  std::string folded =
      character.size() == length
          ? Utf8ToCp437(character, Cp437Fallback::kQuestionMark, Cp437Controls::kGlyphs)
          : "?";
  return KeyPress{Key::kCharacter, static_cast<std::uint8_t>(folded[0])};
}

}  // namespace kelmar
