/*
 * Scripted keys wait in groups_ and move to typed_ when their time comes or a read blocks;
 * ReadInput then hands them out a byte at a time. Answers to cursor queries join the same queue,
 * behind keys already typed. The clock moves only in Pause and ReadInput, with no real waiting.
 */
#include "support/fake_terminal.h"

#include <algorithm>
#include <cstdio>

namespace kelmar::testing {

FakeTerminal::FakeTerminal(ConsoleStart start)
    : start_(start),
      size_{start.rows, kScreenColumns},
      cursor_answer_("\x1b[" + std::to_string(start.cursor_row) + ";" +
                     std::to_string(start.cursor_column) + "R") {}

void FakeTerminal::WriteScreen(std::string_view bytes) {
  screen_ += bytes;
  screen_writes_.emplace_back(bytes);
  // Each question of the cursor's position gets its answer, in order.
  for (std::size_t at = bytes.find("\x1b[6n"); at != std::string_view::npos;
       at = bytes.find("\x1b[6n", at + 1)) {
    Type(cursor_answer_);
  }
}

int FakeTerminal::bells() const {
  return static_cast<int>(std::count(screen_.begin(), screen_.end(), '\a'));
}

std::string FakeTerminal::unread() const {
  std::string out(typed_.begin(), typed_.end());
  for (const Group& group : groups_) out += group.bytes;
  return out;
}

void FakeTerminal::Resize(TerminalSize size) {
  size_ = size;
  events_.resized = true;
}

void FakeTerminal::Pause(long long ms) {
  pauses_.push_back(ms);
  now_ms_ += ms;
  // Stops at the first group not yet due or without a time, so groups keep their order: from 0,
  // Pause(50) types a group at 20 and leaves one at 60.
  while (!groups_.empty() && groups_.front().at_ms && *groups_.front().at_ms <= now_ms_) {
    Type(groups_.front().bytes);
    groups_.pop_front();
  }
}

InputByte FakeTerminal::ReadInput(long long deadline_ms) {
  // Comes before any waiting key, and repeats on each read until TakeEvents clears the events.
  if (events_.resized || events_.continued) return {InputByte::Status::kSignal, 0};
  if (typed_.empty() && !groups_.empty() && groups_.front().at_ms &&
      (deadline_ms == kNoDeadline || *groups_.front().at_ms <= deadline_ms)) {
    // A group already due must not turn the clock back.
    now_ms_ = std::max(now_ms_, *groups_.front().at_ms);
    Type(groups_.front().bytes);
    groups_.pop_front();
  }
  if (typed_.empty()) {
    if (deadline_ms != kNoDeadline) {
      now_ms_ = std::max(now_ms_, deadline_ms);
      return {InputByte::Status::kTimeout, 0};
    }
    ++blocking_reads_;
    // Runs before the queue is looked at again, so the hook can type the keys this same read
    // returns.
    if (on_blocking_read_) on_blocking_read_(blocking_reads_);
    while (typed_.empty() && !groups_.empty()) {
      Type(groups_.front().bytes);
      groups_.pop_front();
    }
    if (typed_.empty()) return {InputByte::Status::kEnd, 0};
  }
  auto byte = static_cast<std::uint8_t>(typed_.front());
  typed_.pop_front();
  return {InputByte::Status::kByte, byte};
}

// Groups that have not arrived yet stay queued.
void FakeTerminal::DiscardInput() {
  discarded_.append(typed_.begin(), typed_.end());
  typed_.clear();
}

std::string DumpScreen(const Console& console) {
  std::string out = "screen (cursor at row " + std::to_string(console.cursor().row) + ", column " +
                    std::to_string(console.cursor().column) + "):\n";
  for (int row = 1; row <= console.rows(); ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "%2d|", row);
    out += label + console.RowText(row) + "|\n";
  }
  return out;
}

// The row function keeps a reference, so `console` must outlive the view; cursor and dump are
// taken now.
ScreenView ViewOf(const Console& console) {
  return {[&console](int row) { return console.RowText(row); }, console.cursor().row,
          console.cursor().column, DumpScreen(console)};
}

}  // namespace kelmar::testing
