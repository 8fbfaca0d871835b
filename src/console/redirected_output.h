#pragma once

#include <cstdint>
#include <string>

namespace kelmar {

/// Standard output when it is not the screen: the program's bytes exactly,
/// each line end as CR LF, never wrapped. It keeps the column the next byte
/// goes to, and holds the bytes until the program's next flush point.
class RedirectedOutput {
 public:
  /// Sends one byte: 13 and 10 each become CR LF; every other byte as it is.
  void Write(std::uint8_t byte);
  /// The terminal ended the line itself (its echo of a typed Enter): the
  /// next byte goes to column 1, and nothing is sent.
  void NoteLineEndShown() { column_ = 1; }
  /// The column, from 1, at which the next byte goes.
  int column() const { return column_; }
  /// The bytes written since the last call.
  std::string TakeBytes();

 private:
  std::string pending_;  // written, not yet sent
  int column_ = 1;
};

}  // namespace kelmar
