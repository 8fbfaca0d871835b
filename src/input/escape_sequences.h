#pragma once

#include <optional>
#include <string_view>

#include "input/keys.h"

namespace kelmar {

/// Decodes the key at the front of `bytes`, which begins with Esc (27): a sequence of xterm, a
/// VT220 or the Linux console, with Shift, Ctrl and Alt; Esc before a sequence, a letter or a
/// digit as Alt with it; or the Esc key itself, which leaves any other byte after it for the next
/// key. Gives nullopt for the unfinished start of a sequence unless `complete`, as DecodeKey does.
std::optional<DecodedKey> DecodeEscapeSequence(std::string_view bytes, bool complete);

}  // namespace kelmar
