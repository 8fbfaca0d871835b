#include "support/fake_terminal.h"

#include <cstdio>

namespace kelmar::testing {

InputByte FakeTerminal::ReadInput(int timeout_ms) {
  if (typed_.empty()) {
    if (timeout_ms >= 0) return {InputByte::Status::kTimeout, 0};
    ++blocking_reads_;
    if (on_blocking_read_) on_blocking_read_(blocking_reads_);
    while (typed_.empty() && !later_.empty()) {
      Type(later_.front());
      later_.pop_front();
    }
    if (typed_.empty()) return {InputByte::Status::kEnd, 0};
  }
  auto byte = static_cast<std::uint8_t>(typed_.front());
  typed_.pop_front();
  return {InputByte::Status::kByte, byte};
}

void FakeTerminal::DiscardTypeAhead() {
  discarded_.append(typed_.begin(), typed_.end());
  typed_.clear();
}

std::string DumpScreen(const Console& console) {
  std::string out = "screen (cursor at row " + std::to_string(console.cursor_row()) + ", column " +
                    std::to_string(console.cursor_column()) + "):\n";
  for (int row = 1; row <= console.rows(); ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "%2d|", row);
    out += label + console.RowText(row) + "|\n";
  }
  return out;
}

}  // namespace kelmar::testing
