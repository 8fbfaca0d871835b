#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelmar {

/// Appends the UTF-8 form of a character of the Basic Multilingual Plane.
void AppendUtf8(char32_t c, std::string& out);

/// Appends the UTF-8 form of a code page 437 byte's character: the graphic
/// forms for the control bytes 1 to 31 and 127 as well, a blank for 0.
void AppendCp437AsUtf8(std::uint8_t byte, std::string& out);

/// The code page 437 bytes of a UTF-8 text whose characters all have one;
/// any other character becomes "?".
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace kelmar
