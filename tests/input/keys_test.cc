#include "input/keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelmar {
namespace {

// The DEL byte, which most cases use as the terminal's erase character.
constexpr std::uint8_t kErase = 127;

// A key decoded from a sequence carries no byte.
DecodedKey Seq(Key key, std::size_t length) { return DecodedKey{KeyPress{key, 0}, length}; }
// For keys that are one byte long and keep that byte. The keypad keys of ESC O have both a byte
// and a longer length, so their rows spell out the DecodedKey.
DecodedKey Byte(Key key, std::uint8_t byte) { return DecodedKey{KeyPress{key, byte}, 1}; }

// Makes a byte sequence readable in a failure message: "\033[1;5C" becomes "ESC [ 1 ; 5 C ", and a
// DEL becomes "\127 ".
std::string Printable(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0x9b would be negative and print as a negative number
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 27) {
      text += "ESC ";
    } else if (byte < 32 || byte >= 127) {
      text += "\\" + std::to_string(byte) + " ";
    } else {
      text += c;
      text += ' ';
    }
  }
  return text;
}

TEST(KeyFromByte, KeyBytesAndCharacters) {
  struct Case {
    std::uint8_t byte;
    Key key;
  };
  // Several bytes share a key, such as 27 and 21 for Escape. The press keeps the byte it came
  // from, so the two can still be told apart.
  const Case kKeyBytes[] = {
      {13, Key::kEnter},    {8, Key::kBackspace},
      {27, Key::kEscape},   {21, Key::kEscape},
      {5, Key::kCtrlEnd},   {29, Key::kLeft},
      {28, Key::kRight},    {11, Key::kHome},
      {14, Key::kEnd},      {2, Key::kCtrlLeft},
      {6, Key::kCtrlRight}, {9, Key::kTab},
      {18, Key::kInsert},   {20, Key::kFunctionKeyLine},
      {10, Key::kLineFeed}, {3, Key::kBreak},
      {7, Key::kBeep},      {12, Key::kBeep},
      {30, Key::kBeep},     {31, Key::kBeep},
  };
  std::set<int> key_bytes;
  for (const Case& c : kKeyBytes) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(KeyFromByte(c.byte), (KeyPress{c.key, c.byte}));
    // Remembered so that the loop below can test the rest of the 256 values without a second list
    // to keep in step.
    key_bytes.insert(c.byte);
  }
  // Every byte not named above is a character, control bytes and 127 included.
  for (int byte = 0; byte < 256; ++byte) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    if (key_bytes.contains(byte)) continue;
    SCOPED_TRACE(byte);
    const auto b = static_cast<std::uint8_t>(byte);
    // Byte 127 is a plain character here, since this function does not know the erase byte.
    // DecodeKey is the one that makes it Backspace.
    EXPECT_EQ(KeyFromByte(b), (KeyPress{Key::kCharacter, b}));
  }
}

// One call of DecodeKey and its result. With complete set, no more bytes will come and a non-empty
// buffer must give a key; without it, an empty expected value means that the decoder has to wait.
struct DecodeCase {
  std::string bytes;
  bool complete;
  std::uint8_t erase;
  std::optional<DecodedKey> expected;
};

void ExpectDecodes(const std::vector<DecodeCase>& cases) {
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(Printable(c.bytes) + (c.complete ? "(complete)" : "(more may come)"));
    const std::optional<DecodedKey> decoded = DecodeKey(c.bytes, c.complete, c.erase);
    // On a mismatch this leaves the helper, so the later rows of the same table are not run. It
    // also guards the dereference of the expected value below.
    ASSERT_EQ(decoded.has_value(), c.expected.has_value());
    if (decoded) {
      EXPECT_EQ(decoded->press.key, c.expected->press.key);
      EXPECT_EQ(decoded->press.byte, c.expected->press.byte);
      EXPECT_EQ(decoded->length, c.expected->length);
    }
  }
}

TEST(DecodeKey, SingleBytes) {
  // The erase byte is compared before a byte counts as a character: 127 is Backspace only when it
  // is the erase byte, whereas 8 is Backspace under every setting tried here. Erase 0 means that
  // there is none, so a NUL stays a character. That row builds its string by count because a
  // literal would end at the NUL.
  ExpectDecodes({
      {"", true, kErase, std::nullopt},
      {"", false, kErase, std::nullopt},
      {"a", false, kErase, Byte(Key::kCharacter, 'a')},
      {"ab", true, kErase, Byte(Key::kCharacter, 'a')},  // one key at a time
      {"\x7f", true, 127, Byte(Key::kBackspace, 127)},
      {"\x7f", true, 8, Byte(Key::kCharacter, 127)},  // erase is Ctrl-H: 127 is typed
      {"\x08", true, 127, Byte(Key::kBackspace, 8)},
      {"\x08", true, 8, Byte(Key::kBackspace, 8)},
      // An erase byte of its own (stty erase ^_): that byte is Backspace, 127 is typed.
      {"\x1f", true, 0x1f, Byte(Key::kBackspace, 0x1f)},
      {"\x7f", true, 0x1f, Byte(Key::kCharacter, 127)},
      {"\x08", true, 0x1f, Byte(Key::kBackspace, 8)},
      {std::string(1, '\0'), true, 0, Byte(Key::kCharacter, 0)},  // erase disabled
      {"\x03", false, kErase, Byte(Key::kBreak, 3)},
      {"\x14", true, kErase, Byte(Key::kFunctionKeyLine, 20)},
      {"\r", true, kErase, Byte(Key::kEnter, 13)},
      {"\x9b", true, kErase, Byte(Key::kCharacter, 0x9b)},
  });
}

TEST(DecodeKey, LoneEscape) {
  // An Esc may be the start of a sequence, so alone it is decided only once the input is complete.
  // In ESC ESC x the third byte rules out a sequence behind the second Esc, so the first is given
  // at once with length 1, even though more may come.
  ExpectDecodes({
      {"\033", false, kErase, std::nullopt},
      {"\033", true, kErase, Byte(Key::kEscape, 27)},
      {"\033", true, 27, Byte(Key::kEscape, 27)},
      // Esc twice: one Esc now, the other on the next call.
      {"\033\033", false, kErase, std::nullopt},
      {"\033\033", true, kErase, Byte(Key::kEscape, 27)},
      {"\033\033x", false, kErase, Byte(Key::kEscape, 27)},
  });
}

TEST(DecodeKey, CsiCursorKeys) {
  // The second parameter is 1 plus the sum of Shift 1, Alt 2, Ctrl 4 and Meta 8. So 5 is Ctrl, 6
  // is Ctrl with Shift, 7 is Ctrl with Alt, and 16 is 1 + 15, all four. For Left, Right and End
  // only the Ctrl part changes the key: 4 is 1 + 3, without Ctrl, and stays Left. Ctrl-Home beeps.
  ExpectDecodes({
      {"\033[A", true, kErase, Seq(Key::kBeep, 3)},
      {"\033[B", false, kErase, Seq(Key::kBeep, 3)},
      {"\033[C", true, kErase, Seq(Key::kRight, 3)},
      {"\033[D", true, kErase, Seq(Key::kLeft, 3)},
      {"\033[H", true, kErase, Seq(Key::kHome, 3)},
      {"\033[F", true, kErase, Seq(Key::kEnd, 3)},
      {"\033[1;5C", true, kErase, Seq(Key::kCtrlRight, 6)},
      {"\033[1;5D", true, kErase, Seq(Key::kCtrlLeft, 6)},
      {"\033[1;6D", true, kErase, Seq(Key::kCtrlLeft, 6)},   // Ctrl+Shift
      {"\033[1;8C", true, kErase, Seq(Key::kCtrlRight, 6)},  // all three
      {"\033[1;2C", true, kErase, Seq(Key::kRight, 6)},
      {"\033[1;3D", true, kErase, Seq(Key::kLeft, 6)},
      {"\033[1;4D", true, kErase, Seq(Key::kLeft, 6)},
      {"\033[1;7C", true, kErase, Seq(Key::kCtrlRight, 6)},
      // The highest modifier, Shift, Alt, Ctrl and Meta together, is taken.
      {"\033[1;16D", true, kErase, Seq(Key::kCtrlLeft, 7)},
      {"\033[1;16C", true, kErase, Seq(Key::kCtrlRight, 7)},
      {"\033[4;16~", true, kErase, Seq(Key::kCtrlEnd, 7)},
      {"\033[5C", true, kErase, Seq(Key::kCtrlRight, 4)},  // modifier alone
      // A modifier of 0, or one left out, is none.
      {"\033[0C", true, kErase, Seq(Key::kRight, 4)},
      {"\033[1;C", true, kErase, Seq(Key::kRight, 5)},
      {"\033[1;0D", true, kErase, Seq(Key::kLeft, 6)},
      {"\033[1;5H", true, kErase, Seq(Key::kBeep, 6)},  // Ctrl-Home
      {"\033[1;2H", true, kErase, Seq(Key::kHome, 6)},
      {"\033[1;5F", true, kErase, Seq(Key::kCtrlEnd, 6)},
      {"\033[1;3F", true, kErase, Seq(Key::kEnd, 6)},
      {"\033[1;5A", true, kErase, Seq(Key::kBeep, 6)},
      {"\033[1;2B", true, kErase, Seq(Key::kBeep, 6)},
      {"\033[Z", true, kErase, Seq(Key::kBeep, 3)},  // Shift-Tab
  });
}

TEST(DecodeKey, CsiTildeKeys) {
  // Here the first number names the key and the second is the modifier. Terminals differ in their
  // numbers, so 1 and 7 are both Home, and 4 and 8 both End. Delete stays Delete with Ctrl.
  // Ctrl-PgUp is dropped in silence, while Ctrl-PgDn beeps as the plain page keys do.
  ExpectDecodes({
      {"\033[1~", true, kErase, Seq(Key::kHome, 4)},
      {"\033[7~", true, kErase, Seq(Key::kHome, 4)},
      {"\033[1;5~", true, kErase, Seq(Key::kBeep, 6)},  // Ctrl-Home
      {"\033[2~", true, kErase, Seq(Key::kInsert, 4)},
      {"\033[2;2~", true, kErase, Seq(Key::kInsert, 6)},
      {"\033[3~", false, kErase, Seq(Key::kDelete, 4)},
      {"\033[3;5~", true, kErase, Seq(Key::kDelete, 6)},
      {"\033[4~", true, kErase, Seq(Key::kEnd, 4)},
      {"\033[8~", true, kErase, Seq(Key::kEnd, 4)},
      {"\033[4;5~", true, kErase, Seq(Key::kCtrlEnd, 6)},
      {"\033[8;5~", true, kErase, Seq(Key::kCtrlEnd, 6)},
      {"\033[5~", true, kErase, Seq(Key::kBeep, 4)},
      {"\033[6~", true, kErase, Seq(Key::kBeep, 4)},
      {"\033[5;2~", true, kErase, Seq(Key::kBeep, 6)},
      {"\033[5;5~", true, kErase, Seq(Key::kIgnored, 6)},  // Ctrl-PgUp is no key of the prompt
      {"\033[5;7~", true, kErase, Seq(Key::kIgnored, 6)},
      {"\033[6;5~", true, kErase, Seq(Key::kBeep, 6)},  // Ctrl-PgDn
  });
}

TEST(DecodeKey, FunctionKeys) {
  // A function key counts only without a modifier, and a modifier of 0 or 1 is none: "24;1" is
  // still a function key, "24;2" beeps. In the Linux console's form the second bracket does not
  // end the sequence; one more letter does, which makes the length 4.
  ExpectDecodes({
      {"\033[11~", true, kErase, Seq(Key::kFunctionKey, 5)},
      {"\033[15~", true, kErase, Seq(Key::kFunctionKey, 5)},
      {"\033[17~", true, kErase, Seq(Key::kFunctionKey, 5)},
      {"\033[21~", true, kErase, Seq(Key::kFunctionKey, 5)},
      {"\033[23~", true, kErase, Seq(Key::kFunctionKey, 5)},
      {"\033[24~", true, kErase, Seq(Key::kFunctionKey, 5)},
      {"\033[24;2~", true, kErase, Seq(Key::kBeep, 7)},
      {"\033[24;1~", true, kErase, Seq(Key::kFunctionKey, 7)},
      {"\033[24;0~", true, kErase, Seq(Key::kFunctionKey, 7)},
      {"\033[15;5~", true, kErase, Seq(Key::kBeep, 7)},
      {"\033[17;3~", true, kErase, Seq(Key::kBeep, 7)},
      {"\033[16~", true, kErase, Seq(Key::kIgnored, 5)},  // gaps of the numbering
      {"\033[22~", true, kErase, Seq(Key::kIgnored, 5)},
      {"\033[25~", true, kErase, Seq(Key::kBeep, 5)},  // F13, sent for a shifted F key
      {"\033[31~", true, kErase, Seq(Key::kBeep, 5)},  // F17
      {"\033[34~", true, kErase, Seq(Key::kBeep, 5)},  // F20, the last of them
      {"\033[35~", true, kErase, Seq(Key::kIgnored, 5)},
      {"\033[1;2P", true, kErase, Seq(Key::kBeep, 6)},       // xterm Shift-F1
      {"\033[1;5S", true, kErase, Seq(Key::kBeep, 6)},       // xterm Ctrl-F4
      {"\033[[A", true, kErase, Seq(Key::kFunctionKey, 4)},  // Linux console F1
      {"\033[[E", true, kErase, Seq(Key::kFunctionKey, 4)},  // Linux console F5
      {"\033[[F", true, kErase, Seq(Key::kIgnored, 4)},
      {"\033OP", true, kErase, Seq(Key::kFunctionKey, 3)},
      {"\033OS", true, kErase, Seq(Key::kFunctionKey, 3)},
      {"\033O2P", true, kErase, Seq(Key::kBeep, 4)},
      {"\033O1;5Q", true, kErase, Seq(Key::kBeep, 6)},
  });
}

TEST(DecodeKey, Ss3Keys) {
  // After ESC O a modifier may stand alone, as in "O5C", or follow a 1, as in "O1;5D". In the
  // keypad rows the typed byte is the last byte less 64: p is 112 and gives 48, the digit 0, and M
  // is 77 and gives 13, Enter.
  ExpectDecodes({
      {"\033OA", true, kErase, Seq(Key::kBeep, 3)},
      {"\033OB", true, kErase, Seq(Key::kBeep, 3)},
      {"\033OC", true, kErase, Seq(Key::kRight, 3)},
      {"\033OD", true, kErase, Seq(Key::kLeft, 3)},
      {"\033OH", true, kErase, Seq(Key::kHome, 3)},
      {"\033OF", true, kErase, Seq(Key::kEnd, 3)},
      {"\033O5C", true, kErase, Seq(Key::kCtrlRight, 4)},
      {"\033O5D", true, kErase, Seq(Key::kCtrlLeft, 4)},
      {"\033O5F", true, kErase, Seq(Key::kCtrlEnd, 4)},
      {"\033O1;5D", true, kErase, Seq(Key::kCtrlLeft, 6)},
      // The application keypad types what its keys show.
      {"\033OM", true, kErase, DecodedKey{KeyPress{Key::kEnter, 13}, 3}},
      {"\033Op", true, kErase, DecodedKey{KeyPress{Key::kCharacter, '0'}, 3}},
      {"\033Oy", true, kErase, DecodedKey{KeyPress{Key::kCharacter, '9'}, 3}},
      {"\033Ok", true, kErase, DecodedKey{KeyPress{Key::kCharacter, '+'}, 3}},
  });
}

TEST(DecodeKey, AltKeys) {
  ExpectDecodes({
      {"\033a", false, kErase, Seq(Key::kBeep, 2)},
      {"\033Z", true, kErase, Seq(Key::kBeep, 2)},
      {"\0337", true, kErase, Seq(Key::kBeep, 2)},
      {"\033ab", true, kErase, Seq(Key::kBeep, 2)},
      {"\0330", true, kErase, Seq(Key::kBeep, 2)},
      {"\0339", true, kErase, Seq(Key::kBeep, 2)},
      {"\033z", true, kErase, Seq(Key::kBeep, 2)},
      {"\033A", true, kErase, Seq(Key::kBeep, 2)},
      // Any other byte after Esc is a key of its own, read next: Esc then Enter arrive in one
      // piece from GNU screen, and Alt with any key sends Esc before it.
      {"\033\r", true, kErase, Byte(Key::kEscape, 27)},
      {"\033\r", false, kErase, Byte(Key::kEscape, 27)},  // no wait: nothing could follow
      {"\033-", true, kErase, Byte(Key::kEscape, 27)},
      {"\033/", true, kErase, Byte(Key::kEscape, 27)},  // the bytes around the digits
      {"\033:", true, kErase, Byte(Key::kEscape, 27)},
      {"\033@", true, kErase, Byte(Key::kEscape, 27)},  // and around the letters
      {"\033`", false, kErase, Byte(Key::kEscape, 27)},
      {"\033{", true, kErase, Byte(Key::kEscape, 27)},
      {"\033 ", true, kErase, Byte(Key::kEscape, 27)},
      {"\033\t", true, kErase, Byte(Key::kEscape, 27)},
      {"\033\x7f", true, kErase, Byte(Key::kEscape, 27)},
      {"\033\x14", true, kErase, Byte(Key::kEscape, 27)},      // Ctrl-T
      {"\033\xc3\xbc", true, kErase, Byte(Key::kEscape, 27)},  // ü in UTF-8
      {"\033\x03", true, kErase, Byte(Key::kEscape, 27)},      // the break still comes next
      // ESC O alone, or before a byte no sequence goes on with, is Alt-O.
      {"\033O", false, kErase, std::nullopt},
      {"\033O", true, kErase, Seq(Key::kBeep, 2)},
      {"\033O\r", true, kErase, Seq(Key::kBeep, 2)},
      // ESC before a whole sequence: Alt with that key.
      {"\033\033[A", true, kErase, Seq(Key::kBeep, 4)},
      {"\033\033[D", true, kErase, Seq(Key::kLeft, 4)},
      {"\033\033[1;5C", true, kErase, Seq(Key::kCtrlRight, 7)},
      {"\033\033OP", true, kErase, Seq(Key::kBeep, 4)},
      {"\033\033[11~", true, kErase, Seq(Key::kBeep, 6)},
      {"\033\033[3~", true, kErase, Seq(Key::kDelete, 5)},
      {"\033\033[", false, kErase, std::nullopt},
      {"\033\033[", true, kErase, Seq(Key::kIgnored, 3)},
  });
}

TEST(DecodeKey, UnfinishedAndUnknownSequences) {
  ExpectDecodes({
      {"\033[", false, kErase, std::nullopt},
      {"\033[1", false, kErase, std::nullopt},
      {"\033[1;5", false, kErase, std::nullopt},
      {"\033[[", false, kErase, std::nullopt},
      {"\033O5", false, kErase, std::nullopt},
      {"\033[ ", false, kErase, std::nullopt},
      // When no more comes, what is there is dropped whole.
      {"\033[", true, kErase, Seq(Key::kIgnored, 2)},
      {"\033[1;5", true, kErase, Seq(Key::kIgnored, 5)},
      {"\033[[", true, kErase, Seq(Key::kIgnored, 3)},
      {"\033O5", true, kErase, Seq(Key::kIgnored, 3)},
      // Complete but unknown: the whole sequence goes.
      {"\033[1;5X", true, kErase, Seq(Key::kIgnored, 6)},
      {"\033[?1hq", true, kErase, Seq(Key::kIgnored, 5)},
      {"\033[24;1R", true, kErase, Seq(Key::kIgnored, 7)},  // a late cursor report
      {"\033[1;17A", true, kErase, Seq(Key::kIgnored, 7)},  // no such modifier
      {"\033[1;17D", true, kErase, Seq(Key::kIgnored, 7)},
      {"\033[3;17~", true, kErase, Seq(Key::kIgnored, 7)},
      {"\033[1:5A", true, kErase, Seq(Key::kIgnored, 6)},
      // Private parameters ("<", "=", ">", "?") are no numbers: 12 and 14 taken as digits would
      // make these Right with modifiers and F4.
      {"\033[<C", true, kErase, Seq(Key::kIgnored, 4)},
      {"\033[>~", true, kErase, Seq(Key::kIgnored, 4)},
      {"\033[1;2;3A", true, kErase, Seq(Key::kIgnored, 8)},
      {"\033[ q", true, kErase, Seq(Key::kIgnored, 4)},  // with an intermediate
      {"\033[200~pasted", true, kErase, Seq(Key::kIgnored, 6)},
      {"\033[99999999~", true, kErase, Seq(Key::kIgnored, 11)},
      // Parameters too long to hold are no key, whatever they would come to in 32 bits:
      // 2^32 + 1 and 2^32 + 5.
      {"\033[4294967297~", true, kErase, Seq(Key::kIgnored, 13)},
      {"\033[1;4294967301D", true, kErase, Seq(Key::kIgnored, 15)},
      {"\033[~", true, kErase, Seq(Key::kIgnored, 3)},
      {"\033[E", true, kErase, Seq(Key::kIgnored, 3)},
      {"\033Oz", true, kErase, Seq(Key::kIgnored, 3)},
      // Broken off by a stray byte: the sequence ends before it.
      {"\033[1\033[A", true, kErase, Seq(Key::kIgnored, 3)},
      {"\033[1;5\r", false, kErase, Seq(Key::kIgnored, 5)},
      {"\033[1 0~", false, kErase, Seq(Key::kIgnored, 4)},  // a parameter after an intermediate
      {"\033O5\x03", false, kErase, Seq(Key::kIgnored, 3)},
      {"\033[\033", false, kErase, Seq(Key::kIgnored, 2)},
      {"\033[\x7f", false, kErase, Seq(Key::kIgnored, 2)},  // DEL is Backspace, next
      {"\033[1\x7f", false, kErase, Seq(Key::kIgnored, 3)},
  });
}

// No proper prefix of a sequence is ever taken for a key while more may come.
TEST(DecodeKey, WaitsOnEveryPrefixOfASequence) {
  // Some prefixes are keys in their own right once the input is complete, such as ESC alone or ESC
  // O, which is Alt-O. Deciding early on those would split the sequence into an Esc or an Alt key
  // and loose characters.
  const std::string kSequences[] = {
      "\033[A", "\033[1;5C", "\033[3~",    "\033[24;2~", "\033[[A",   "\033OP",    "\033O5C",
      "\033OM", "\033[Z",    "\033\033[A", "\033\033OP", "\033[1;5S", "\033[5;5~",
  };
  for (const std::string& sequence : kSequences) {
    // Starts at 1 and stops one short of the whole. The empty buffer has its own rows among the
    // single bytes.
    for (std::size_t length = 1; length < sequence.size(); ++length) {
      SCOPED_TRACE(Printable(sequence.substr(0, length)));
      EXPECT_EQ(DecodeKey(std::string_view(sequence).substr(0, length), false, kErase),
                std::nullopt);
    }
    SCOPED_TRACE(Printable(sequence));
    // Still not marked complete: the last byte of a sequence settles it, so a key that arrived
    // whole needs no further wait.
    const std::optional<DecodedKey> whole = DecodeKey(sequence, false, kErase);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->length, sequence.size());
  }
}

TEST(DecodeKey, SeveralKeysInOneBuffer) {
  const std::string buffer =
      "x\033[1;5C\033OP\033[3~\x7f\033[1\033[D\033\033\x03\033[5;5~\033\r\033a\033";
  const std::vector<KeyPress> expected = {
      {Key::kCharacter, 'x'}, {Key::kCtrlRight, 0}, {Key::kFunctionKey, 0}, {Key::kDelete, 0},
      {Key::kBackspace, 127}, {Key::kIgnored, 0},   {Key::kLeft, 0},        {Key::kEscape, 27},
      {Key::kEscape, 27},     {Key::kBreak, 3},     {Key::kIgnored, 0},     {Key::kEscape, 27},
      {Key::kEnter, 13},      {Key::kBeep, 0},      {Key::kEscape, 27},
  };
  std::vector<KeyPress> keys;
  std::string_view rest = buffer;
  while (!rest.empty()) {
    const std::optional<DecodedKey> decoded = DecodeKey(rest, true, kErase);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_GE(decoded->length, 1U);
    ASSERT_LE(decoded->length, rest.size());
    keys.push_back(decoded->press);
    rest.remove_prefix(decoded->length);
  }
  EXPECT_EQ(keys, expected);
}

}  // namespace
}  // namespace kelmar
