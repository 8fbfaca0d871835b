#pragma once

#include <optional>
#include <string>

#include "console/terminal.h"
#include "input/keys.h"

namespace kelmar {

/// The keys of line input: decoded from the keyboard's bytes and escape
/// sequences, or taken byte by byte from redirected standard input, where a
/// line feed ends the answer as Enter does (Linux text) unless it follows a
/// carriage return, when it is passed over.
class KeyReader {
 public:
  KeyReader(Terminal& terminal, bool input_redirected);

  /// The next key, waiting for it; nullopt when standard input has ended.
  std::optional<KeyPress> ReadKey();
  /// True when another key is there already.
  bool KeyWaiting();

 private:
  std::optional<KeyPress> ReadKeyboard();
  std::optional<KeyPress> ReadRedirected();
  // A character that starts a UTF-8 sequence takes the rest of it and
  // becomes the code page 437 byte of that character.
  KeyPress FoldUtf8(KeyPress key);

  Terminal& terminal_;
  const bool input_redirected_;
  std::string pending_;    // keyboard bytes not yet decoded
  bool after_cr_ = false;  // the last redirected byte was a carriage return
  bool ended_ = false;
};

}  // namespace kelmar
