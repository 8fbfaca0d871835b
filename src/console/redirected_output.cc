/*
 * Collects bytes until TakeBytes empties them, while tracking the output column.
 */
#include "console/redirected_output.h"

#include <utility>

namespace kelmar {
namespace {

constexpr int kTabWidth = 8;

}  // namespace

void RedirectedOutput::Write(std::uint8_t byte) {
  if (byte == 13 || byte == 10) {
    pending_ += "\r\n";
  } else {
    pending_ += static_cast<char>(byte);
  }
  // Bytes 11 and 12 also reset the column, though they are stored unchanged.
  if (byte >= 10 && byte <= 13) {
    column_ = 1;
  } else if (byte == 9) {
    // The next of 9, 17, 25 and so on.
    column_ = ((column_ - 1) / kTabWidth + 1) * kTabWidth + 1;
  } else {
    ++column_;
  }
}

// Leaves column_ alone, so a line may continue across calls.
std::string RedirectedOutput::TakeBytes() { return std::exchange(pending_, {}); }

}  // namespace kelmar
