#include "input/key_reader.h"

#include <thread>

#include "console/cp437.h"

namespace kelmar {
namespace {

constexpr char kCursorQuery[] = "\x1b[6n";
// How long the terminal has to answer where its cursor is, and to send the rest of an
// answer that a slow link split: a link of several hundred milliseconds still answers in time.
constexpr int kCursorReportWaitMs = 1000;
// The rest of an escape sequence or a UTF-8 character follows at once; a
// lone Esc is told from the start of a sequence by this wait.
constexpr int kSequenceWaitMs = 50;

std::size_t Utf8Length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// "ESC [ row ; column R" at the front of `bytes`: whole, begun, or not one.
struct ReportMatch {
  enum class Kind { kNone, kPrefix, kWhole };
  Kind kind = Kind::kNone;
  std::size_t length = 0;
  CursorPosition position;
};

ReportMatch MatchReport(std::string_view bytes) {
  constexpr int kLargest = 100000;
  int numbers[2] = {0, 0};
  int digits[2] = {0, 0};
  int which = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (i == 0) {
      if (c != '\x1b') return {};
    } else if (i == 1) {
      if (c != '[') return {};
    } else if (c >= '0' && c <= '9') {
      if (numbers[which] >= kLargest) return {};
      numbers[which] = numbers[which] * 10 + (c - '0');
      ++digits[which];
    } else if (c == ';' && which == 0 && digits[0] > 0) {
      which = 1;
    } else if (c == 'R' && which == 1 && digits[1] > 0) {
      return {ReportMatch::Kind::kWhole, i + 1, {numbers[0], numbers[1]}};
    } else {
      return {};
    }
  }
  return {ReportMatch::Kind::kPrefix, bytes.size(), {}};
}

}  // namespace

KeyReader::KeyReader(Terminal& terminal, Display& display)
    : terminal_(terminal), display_(display), input_redirected_(terminal.input_redirected()) {}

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
    // "ESC [" alone could be a key's; a digit after it is the report's.
    ReportMatch match = MatchReport(std::string_view(pending_).substr(i));
    if (match.kind == ReportMatch::Kind::kPrefix && match.length >= 3) return true;
  }
  return false;
}

std::optional<CursorPosition> KeyReader::TakeReport() {
  for (std::size_t i = pending_.find('\x1b'); i != std::string::npos;
       i = pending_.find('\x1b', i + 1)) {
    ReportMatch match = MatchReport(std::string_view(pending_).substr(i));
    if (match.kind == ReportMatch::Kind::kWhole) {
      pending_.erase(i, match.length);
      report_owed_ = false;
      return match.position;
    }
  }
  return std::nullopt;
}

std::optional<CursorPosition> KeyReader::AskCursorPosition() {
  if (input_redirected_ || !terminal_.has_screen()) return std::nullopt;
  terminal_.WriteScreen(kCursorQuery);
  report_owed_ = true;
  const long long deadline = terminal_.NowMs() + kCursorReportWaitMs;
  for (;;) {
    if (std::optional<CursorPosition> position = TakeReport()) return position;
    if (Fill(deadline) != Got::kByte) {
      // Nothing of it in all that time: the terminal is taken never to answer, and costs no
      // more waiting. A report begun is still awaited wherever its rest comes.
      report_silent_ = !ReportBegun();
      return std::nullopt;
    }
  }
}

void KeyReader::CollectOwedReport() {
  const long long deadline = terminal_.NowMs() + (report_silent_ ? 0 : kCursorReportWaitMs);
  while (report_owed_ && !TakeReport() && !ended_) {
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
  std::this_thread::sleep_for(pause);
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
    return KeyFromByte(byte);
  }
}

std::optional<KeyPress> KeyReader::ReadKeyboard() {
  bool report_waited = false;
  for (;;) {
    if (report_owed_ && !report_waited && !pending_.empty()) {
      ReportMatch match = MatchReport(pending_);
      if (match.kind == ReportMatch::Kind::kWhole) {
        pending_.erase(0, match.length);
        report_owed_ = false;
        continue;
      }
      if (match.kind == ReportMatch::Kind::kPrefix) {
        // Not a key until the report's rest has had time to come.
        const int wait = report_silent_ ? kSequenceWaitMs : kCursorReportWaitMs;
        if (Fill(terminal_.NowMs() + wait) != Got::kByte) report_waited = true;
        continue;
      }
    }
    if (std::optional<DecodedKey> decoded = DecodeKey(pending_, false, terminal_.erase_byte())) {
      pending_.erase(0, decoded->length);
      return FoldUtf8(decoded->key);
    }
    Got got = Fill(pending_.empty() ? Terminal::kNoDeadline : terminal_.NowMs() + kSequenceWaitMs);
    if (got == Got::kByte) continue;
    if (pending_.empty()) return std::nullopt;
    // Nothing more came: what is there is all of the key.
    std::optional<DecodedKey> decoded = DecodeKey(pending_, true, terminal_.erase_byte());
    pending_.erase(0, decoded ? decoded->length : pending_.size());
    if (decoded) return FoldUtf8(decoded->key);
  }
}

KeyPress KeyReader::FoldUtf8(KeyPress key) {
  std::size_t length = Utf8Length(key.byte);
  if (key.key != Key::kCharacter || length == 1) return key;
  std::string character(1, static_cast<char>(key.byte));
  while (character.size() < length) {
    if (pending_.empty() && Fill(terminal_.NowMs() + kSequenceWaitMs) != Got::kByte) break;
    auto byte = static_cast<std::uint8_t>(pending_.front());
    if ((byte & 0xC0) != 0x80) break;  // not a continuation: it stays for the next key
    character += static_cast<char>(byte);
    pending_.erase(0, 1);
  }
  std::string folded = character.size() == length ? Utf8ToCp437(character) : "?";
  return KeyPress{Key::kCharacter, static_cast<std::uint8_t>(folded[0])};
}

}  // namespace kelmar
