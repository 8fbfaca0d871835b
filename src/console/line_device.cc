/*
 * Walks the bytes once, passing four control bytes through and sending the others to the charset.
 */
#include "console/line_device.h"

#include <cstdint>

namespace kelmar {

std::string LineDeviceText(std::string_view bytes, const TerminalCharset& charset) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<std::uint8_t>(bytes[i]);
    // Only a carriage return directly before a line feed is dropped; a lone or final one stays.
    if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    if (byte == '\r' || byte == '\n' || byte == '\t' || byte == '\a') {
      text += static_cast<char>(byte);
    } else {
      charset.Append(byte, text);
    }
  }
  return text;
}

}  // namespace kelmar
