/*
 * Builds the byte strings and padded rows that tests compare against.
 */
#include "support/test_data.h"

namespace kelmar::testing {

std::string PatternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

std::string RepairedBytes(const std::string& input) {
  // From 300 bytes, 133 + 1 + 9 + 45 = 188 remain; under 255, substr throws.
  return input.substr(0, 133) + '\xFF' + input.substr(134, 9) + input.substr(255);
}

std::string Padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

}  // namespace kelmar::testing
