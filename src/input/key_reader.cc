#include "input/key_reader.h"

#include "console/cp437.h"

namespace kelmar {
namespace {

// The rest of an escape sequence or a UTF-8 character follows at once; a
// lone Esc is told from the start of a sequence by this wait.
constexpr int kSequenceWaitMs = 50;

std::size_t Utf8Length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

}  // namespace

KeyReader::KeyReader(Terminal& terminal, bool input_redirected)
    : terminal_(terminal), input_redirected_(input_redirected) {}

std::optional<KeyPress> KeyReader::ReadKey() {
  return input_redirected_ ? ReadRedirected() : ReadKeyboard();
}

bool KeyReader::KeyWaiting() {
  if (!pending_.empty()) return true;
  if (ended_) return false;
  InputByte next = terminal_.ReadInput(0);
  if (next.status == InputByte::Status::kByte) {
    pending_ += static_cast<char>(next.byte);
    return true;
  }
  if (next.status == InputByte::Status::kEnd) ended_ = true;
  return false;
}

std::optional<KeyPress> KeyReader::ReadRedirected() {
  for (;;) {
    InputByte next;
    if (!pending_.empty()) {
      next = {InputByte::Status::kByte, static_cast<std::uint8_t>(pending_.front())};
      pending_.erase(0, 1);
    } else if (ended_) {
      return std::nullopt;
    } else {
      next = terminal_.ReadInput(-1);
    }
    if (next.status != InputByte::Status::kByte) {
      ended_ = true;
      return std::nullopt;
    }
    bool after_cr = after_cr_;
    after_cr_ = next.byte == 13;
    if (next.byte == 10) {
      if (after_cr) continue;
      return KeyPress{Key::kEnter, 10};
    }
    return KeyFromByte(next.byte);
  }
}

std::optional<KeyPress> KeyReader::ReadKeyboard() {
  for (;;) {
    if (std::optional<DecodedKey> decoded = DecodeKey(pending_, false, terminal_.erase_byte())) {
      pending_.erase(0, decoded->length);
      return FoldUtf8(decoded->key);
    }
    InputByte next = terminal_.ReadInput(pending_.empty() ? -1 : kSequenceWaitMs);
    if (next.status == InputByte::Status::kByte) {
      pending_ += static_cast<char>(next.byte);
      continue;
    }
    if (next.status == InputByte::Status::kEnd) ended_ = true;
    if (pending_.empty()) return std::nullopt;
    // Nothing more came: what is there is all of the key.
    std::optional<DecodedKey> decoded = DecodeKey(pending_, true, terminal_.erase_byte());
    pending_.erase(0, decoded ? decoded->length : pending_.size());
    if (decoded) return FoldUtf8(decoded->key);
  }
}

KeyPress KeyReader::FoldUtf8(KeyPress key) {
  std::size_t length = Utf8Length(key.byte);
  if (key.key != Key::kCharacter || length == 1) return key;
  std::string character(1, static_cast<char>(key.byte));
  while (character.size() < length) {
    if (pending_.empty()) {
      InputByte next = terminal_.ReadInput(kSequenceWaitMs);
      if (next.status != InputByte::Status::kByte) break;
      pending_ += static_cast<char>(next.byte);
    }
    auto byte = static_cast<std::uint8_t>(pending_.front());
    if ((byte & 0xC0) != 0x80) break;  // not a continuation: it stays for the next key
    character += static_cast<char>(byte);
    pending_.erase(0, 1);
  }
  std::string folded = character.size() == length ? Utf8ToCp437(character) : "?";
  return KeyPress{Key::kCharacter, static_cast<std::uint8_t>(folded[0])};
}

}  // namespace kelmar
