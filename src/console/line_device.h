#pragma once

#include <string>
#include <string_view>

#include "console/charset.h"

namespace kelmar {

/// What a dumb terminal (a line device) shows of the redirected output's
/// bytes: each code page 437 byte as its glyph in the terminal's character
/// set (UTF-8, or the locale's own with its ASCII stand-ins), the control
/// bytes among them too, except line feed, carriage return, tab and bell,
/// which act. A line end (CR LF) becomes a line feed alone, the terminal's
/// own: cooked mode adds the carriage return where the terminal needs one,
/// and an editor's shell buffer ends its lines with line feeds. No escape
/// sequence ever results.
std::string LineDeviceText(std::string_view bytes, const TerminalCharset& charset);

}  // namespace kelmar
