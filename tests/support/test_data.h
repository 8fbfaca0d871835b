#pragma once

#include <cstddef>
#include <string>

namespace kelmar::testing {

/// Bytes whose offsets show: 251 is prime, so no layout boundary lines up
/// with the pattern and a shift by one changes every byte.
std::string PatternBytes(std::size_t size);

/// The repaired form of `input`: bytes 0-132, the byte 255, bytes 134-142,
/// then everything from byte 255 on.
std::string RepairedBytes(const std::string& input);

/// `text` filled with blanks to a full screen row of 80 columns.
std::string Padded(std::string text);

}  // namespace kelmar::testing
