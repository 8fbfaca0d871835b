/*
 * Plays scripted key presses into a LineEditor and compares the answer, index, insert mode, beeps
 * and reported change with tables of expected results. Small helpers build the key lists, FeedAll
 * plays one into an editor, and ExpectCases or a test's own loop checks the end state. Typed
 * characters wait in a group until another editing key, a full group or CommitPending puts them
 * in, so each check depends on when that happens. TakeChange hands over what has gathered since
 * the last call and clears it, so a test that judges only some of its keys must take the change
 * before them. The last test replaces the tables with a long pseudo-random stream and a model
 * screen.
 */
#include "input/line_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace kelmar {
namespace {

using Outcome = LineEditor::Outcome;

// A piece of a key script: text typed as characters, or one key.
struct Part {
  // The constructors are left implicit so that one braced list can mix text and keys. This one
  // reads up to the first zero byte, so a zero byte cannot be typed through a literal.
  Part(const char* typed) : text(typed) {}
  Part(std::string typed) : text(std::move(typed)) {}
  Part(Key named) : key(named) {}
  std::string text;
  // When set, this wins and the text is ignored. A part without a key and with empty text adds no
  // key press.
  std::optional<Key> key;
};

// Flattens the parts in order, one press per byte of text: {"ab", Key::kLeft} becomes three
// presses.
std::vector<KeyPress> Script(std::initializer_list<Part> parts) {
  std::vector<KeyPress> keys;
  for (const Part& part : parts) {
    if (part.key) {
      keys.push_back(KeyPress{*part.key, 0});
    } else {
      for (const char c : part.text) {
        // The cast keeps a byte such as \x82 at 130 where char is signed, instead of turning it
        // negative.
        keys.push_back(KeyPress{Key::kCharacter, static_cast<std::uint8_t>(c)});
      }
    }
  }
  return keys;
}

// The count must not be negative, since the cast would turn it into a huge size. Zero gives an
// empty list, which WordMoves uses for a start at index 0.
std::vector<KeyPress> Repeat(Key key, int times) {
  return std::vector<KeyPress>(static_cast<std::size_t>(times), KeyPress{key, 0});
}

// Takes the first list by value and extends that copy, so lists shared between cases, such as k16
// in AnswerLimit, stay as they are.
std::vector<KeyPress> operator+(std::vector<KeyPress> first, const std::vector<KeyPress>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Feeds `keys`. Typed slowly, each key finds nothing waiting after it, so the caller puts the
// pending group in after each; typed ahead, only Feed itself does. Either way the input then stops.
Outcome FeedAll(LineEditor& editor, const std::vector<KeyPress>& keys, bool typed_ahead = false) {
  // This is the result when there are no keys at all.
  Outcome outcome = Outcome::kEditing;
  for (const KeyPress& key : keys) {
    // Each key overwrites the outcome, so the caller gets that of the last one. An end reached
    // earlier still shows, because an editor that has ended goes on giving the same outcome.
    outcome = editor.Feed(key);
    if (!typed_ahead) editor.CommitPending();
  }
  // After typing ahead this puts in the last group, which no later key has sent in. After slow
  // typing nothing is waiting any more.
  editor.CommitPending();
  return outcome;
}

// One row of a table: the keys for a new editor and the state they must leave. Rows are filled by
// position, so one that sets typed_ahead must also spell out the four fields before it.
struct Case {
  const char* name;
  std::vector<KeyPress> keys;
  std::string answer;
  // Counted in bytes from 0. It equals the length of the answer when the cursor stands behind the
  // last byte.
  std::size_t index;
  bool insert_mode = false;
  int beeps = 0;
  Outcome outcome = Outcome::kEditing;
  bool typed_ahead = false;
};

// Gives each case an editor of its own, so no mode or waiting group carries over. The checks are
// EXPECTs, so one wrong case does not hide those after it.
void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineEditor editor;
    EXPECT_EQ(FeedAll(editor, c.keys, c.typed_ahead), c.outcome);
    EXPECT_EQ(editor.answer(), c.answer);
    EXPECT_EQ(editor.index(), c.index);
    EXPECT_EQ(editor.insert_mode(), c.insert_mode);
    // Nothing has taken the change before, so this counts the beeps of the whole script.
    EXPECT_EQ(editor.TakeChange().beeps, c.beeps);
    // FeedAll ends with a commit, so a group still waiting here would mean typed text that never
    // reached the answer.
    EXPECT_FALSE(editor.has_pending());
  }
}

// Typing replaces bytes from the index on and extends the answer once it passes the end: "abc",
// Left and "xyz" start at 2, replace the c and append two bytes, giving "abxyz". In insert mode
// the tail moves right instead. The key decides what a byte means, so \x7f sent as kCharacter is
// text and erases nothing.
TEST(LineEditor, TypingOverwritesOrInserts) {
  ExpectCases({
      {"typed", Script({"FONTS"}), "FONTS", 5},
      {"overwrite", Script({"abcd", Key::kHome, "xy"}), "xycd", 2},
      {"overwrite runs past the end", Script({"abc", Key::kLeft, "xyz"}), "abxyz", 5},
      {"insert", Script({"abcd", Key::kHome, Key::kInsert, "xy"}), "xyabcd", 2, true},
      {"insert in the middle", Script({"abcd", Key::kLeft, Key::kInsert, "x"}), "abcxd", 4, true},
      {"Ins twice", Script({"abcd", Key::kHome, Key::kInsert, Key::kInsert, "x"}), "xbcd", 1},
      {"typed-ahead group overwrites", Script({"abcdef", Key::kHome}) + Script({"xyz"}), "xyzdef",
       3, false, 0, Outcome::kEditing, true},
      {"control bytes are characters", Script({"\x01\x10\x1a\x7f"}), "\x01\x10\x1a\x7f", 4},
  });
}

// Backspace removes the byte before the index, but at index 0 it acts like Del. A deleting key
// that finds nothing to remove leaves the answer alone and does not beep. Ctrl-End keeps what lies
// before the index: three Lefts from 6 lead to 3, which leaves "abc".
TEST(LineEditor, DeletingKeys) {
  ExpectCases({
      {"Backspace at the end", Script({"abc", Key::kBackspace}), "ab", 2},
      {"Backspace in the middle", Script({"abcd", Key::kLeft, Key::kBackspace}), "abd", 2},
      {"Backspace at 0 deletes under the cursor", Script({"abc", Key::kHome, Key::kBackspace}),
       "bc", 0},
      {"Backspace at 0 of one character", Script({"a", Key::kHome, Key::kBackspace}), "", 0},
      {"Backspace on nothing", Script({Key::kBackspace}), "", 0},
      {"Del in the middle", Script({"abcd", Key::kHome, Key::kDelete}), "bcd", 0},
      {"Del at the end", Script({"abc", Key::kDelete}), "abc", 3},
      {"Esc", Script({"abc", Key::kLeft, Key::kEscape}), "", 0},
      {"Esc then typing", Script({"abc", Key::kEscape, "d"}), "d", 1},
      {"Ctrl-End cuts at the index",
       Script({"abcdef", Key::kLeft, Key::kLeft, Key::kLeft, Key::kCtrlEnd}), "abc", 3},
      {"Ctrl-End at the end", Script({"abc", Key::kCtrlEnd}), "abc", 3},
      {"Ctrl-End at 0", Script({"abc", Key::kHome, Key::kCtrlEnd}), "", 0},
  });
}

// Left stops at 0, but Right has no such stop: at the end it types a blank and makes the answer
// longer. A test that positions the cursor with Right must therefore not press it more often than
// the answer has bytes.
TEST(LineEditor, MovingKeys) {
  ExpectCases({
      {"Left", Script({"abc", Key::kLeft}), "abc", 2},
      {"Left stops at 0", Script({"ab"}) + Repeat(Key::kLeft, 3), "ab", 0},
      {"Home", Script({"abc", Key::kHome}), "abc", 0},
      {"End", Script({"abc", Key::kHome, Key::kEnd}), "abc", 3},
      {"Right", Script({"abc", Key::kHome, Key::kRight}), "abc", 1},
      {"Right at the end types a blank", Script({"FONTS", Key::kRight}), "FONTS ", 6},
      {"Right on nothing", Script({Key::kRight, Key::kRight}), "  ", 2},
      {"Right's blank, then typing", Script({"ab", Key::kRight, "c"}), "ab c", 4},
  });
}

// Stops lie at each multiple of 8, and Tab types 8 - index % 8 blanks: 5 at index 3, and a full 8
// at index 8. The blanks follow the current mode. At index 3 of "abcdefghij" they replace d to h
// and leave "ij" at 8, while in insert mode they push the tail along.
TEST(LineEditor, TabTypesBlanksToTheNextStop) {
  ExpectCases({
      {"at 0", Script({Key::kTab}), std::string(8, ' '), 8},
      {"at 3", Script({"abc", Key::kTab}), "abc" + std::string(5, ' '), 8},
      {"at 7", Script({"abcdefg", Key::kTab}), "abcdefg ", 8},
      {"at 8", Script({"abcdefgh", Key::kTab}), "abcdefgh" + std::string(8, ' '), 16},
      {"overwrites",
       Script({"abcdefghij", Key::kHome, Key::kRight, Key::kRight, Key::kRight, Key::kTab}),
       "abc     ij", 8},
      {"inserts",
       Script(
           {"abcdef", Key::kHome, Key::kRight, Key::kRight, Key::kRight, Key::kInsert, Key::kTab}),
       "abc     def", 8, true},
      // The typed-ahead group goes in first, so the stop counts from its end.
      {"after a typed-ahead group", Script({"abcde", Key::kTab, "x"}), "abcde   x", 9, false, 0,
       Outcome::kEditing, true},
  });
}

struct WordCase {
  const char* answer;
  // Must not exceed the length of the answer, because the test gets here by pressing Right from 0
  // and further presses would add blanks.
  std::size_t from;
  Key key;
  std::size_t expected;
};

// Ctrl-Left goes to the start of the word it is in or, from a word's start or a gap, to the start
// of the word before, and to 0 if there is none. Ctrl-Right goes to the start of the next word, or
// to the end of the answer. Letters and digits make words and the underscore separates them, so
// "Z9_a" leads from 0 to 3.
TEST(LineEditor, WordMoves) {
  // "ab  cd.ef": words ab (0-1), cd (4-5), ef (7-8); \x82 is no word character.
  const WordCase kCases[] = {
      {"ab  cd.ef", 9, Key::kCtrlLeft, 7},  {"ab  cd.ef", 7, Key::kCtrlLeft, 4},
      {"ab  cd.ef", 5, Key::kCtrlLeft, 4},  {"ab  cd.ef", 4, Key::kCtrlLeft, 0},
      {"ab  cd.ef", 1, Key::kCtrlLeft, 0},  {"ab  cd.ef", 0, Key::kCtrlLeft, 0},
      {"  ab  ", 6, Key::kCtrlLeft, 2},     {"  ab  ", 2, Key::kCtrlLeft, 0},
      {"...", 3, Key::kCtrlLeft, 0},        {"a\x82z", 3, Key::kCtrlLeft, 2},
      {"a\x82z", 2, Key::kCtrlLeft, 0},     {"ab  cd.ef", 0, Key::kCtrlRight, 4},
      {"ab  cd.ef", 1, Key::kCtrlRight, 4}, {"ab  cd.ef", 2, Key::kCtrlRight, 4},
      {"ab  cd.ef", 4, Key::kCtrlRight, 7}, {"ab  cd.ef", 7, Key::kCtrlRight, 9},
      {"ab  cd.ef", 9, Key::kCtrlRight, 9}, {"  ab  ", 0, Key::kCtrlRight, 2},
      {"  ab  ", 2, Key::kCtrlRight, 6},    {"...", 0, Key::kCtrlRight, 3},
      {"Z9_a", 0, Key::kCtrlRight, 3},      {"Z9_a", 4, Key::kCtrlLeft, 3},
  };
  for (const WordCase& c : kCases) {
    SCOPED_TRACE(std::string(c.answer) + " from " + std::to_string(c.from) +
                 (c.key == Key::kCtrlLeft ? " Ctrl-Left" : " Ctrl-Right"));
    LineEditor editor;
    FeedAll(editor, Script({c.answer, Key::kHome}) + Repeat(Key::kRight, static_cast<int>(c.from)));
    // From a wrong start the expected index would mean nothing, so the test stops here.
    ASSERT_EQ(editor.index(), c.from);
    editor.Feed(KeyPress{c.key, 0});
    EXPECT_EQ(editor.index(), c.expected);
    // Catches a move that types blanks, as Right does at the end.
    EXPECT_EQ(editor.answer(), c.answer);
  }
}

// The keys that move the cursor, cut or clear the answer, or end the editing switch insert mode
// off, and so does the line feed. Backspace, Del, Tab and typed characters work within the mode
// and leave it on.
TEST(LineEditor, KeysThatSwitchInsertModeOff) {
  struct InsertCase {
    Key key;
    bool switches_off;
  };
  const InsertCase kCases[] = {
      {Key::kEnter, true},      {Key::kEscape, true},       {Key::kCtrlEnd, true},
      {Key::kLeft, true},       {Key::kRight, true},        {Key::kHome, true},
      {Key::kEnd, true},        {Key::kCtrlLeft, true},     {Key::kCtrlRight, true},
      {Key::kLineFeed, true},   {Key::kBreak, true},        {Key::kBackspace, false},
      {Key::kDelete, false},    {Key::kTab, false},         {Key::kFunctionKeyLine, false},
      {Key::kBeep, false},      {Key::kFunctionKey, false}, {Key::kIgnored, false},
      {Key::kCharacter, false},
  };
  for (const InsertCase& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    LineEditor editor;
    // Leaves the index at 2 of 4, so Left and Right both have a byte to move over and Right does
    // not type a blank.
    FeedAll(editor, Script({"abcd", Key::kLeft, Key::kLeft, Key::kInsert}));
    ASSERT_TRUE(editor.insert_mode());
    // The same byte goes with each key so that kCharacter has something to type. Its group is
    // still waiting at the check below, which must find insert mode on all the same.
    editor.Feed(KeyPress{c.key, 'x'});
    EXPECT_EQ(editor.insert_mode(), !c.switches_off);
  }
}

// These keys leave the answer and the index alone. The line feed case expects insert mode off
// although Ins came before, since that is the one effect the key has here.
TEST(LineEditor, KeysThatChangeNothing) {
  ExpectCases({
      {"beep keys", Script({"ab", Key::kLeft, Key::kBeep, Key::kBeep}), "ab", 1, false, 2},
      {"F keys", Script({"ab", Key::kLeft, Key::kFunctionKey}), "ab", 1},
      {"ignored keys", Script({"ab", Key::kLeft, Key::kIgnored}), "ab", 1},
      {"line feed", Script({"ab", Key::kLeft, Key::kInsert, Key::kLineFeed}), "ab", 1},
      {"Ctrl-T", Script({"ab", Key::kFunctionKeyLine}), "ab", 2},
  });
}

// Enter and Break first put a waiting group in, still in insert mode if it was on, and then end
// that mode: "xy" typed ahead at 0 gives "xyabc" with index 2. From then on the editor is closed.
// Later text, Esc and beep keys change nothing, and Enter after Break still reports Break.
TEST(LineEditor, EnterAndBreakEndTheEditing) {
  ExpectCases({
      {"Enter", Script({"FONTS", Key::kEnter}), "FONTS", 5, false, 0, Outcome::kEntered},
      {"Enter alone", Script({Key::kEnter}), "", 0, false, 0, Outcome::kEntered},
      {"Enter puts the typed-ahead group in",
       Script({"abc", Key::kHome, Key::kInsert}) + Script({"xy", Key::kEnter}), "xyabc", 2, false,
       0, Outcome::kEntered, true},
      {"Break", Script({"abc", Key::kBreak}), "abc", 3, false, 0, Outcome::kBreak},
      {"Break after a typed-ahead group", Script({"abc", Key::kBreak}), "abc", 3, false, 0,
       Outcome::kBreak, true},
      {"nothing after Enter", Script({"ab", Key::kEnter, "cd", Key::kEscape, Key::kBeep}), "ab", 2,
       false, 0, Outcome::kEntered},
      {"nothing after Break", Script({"ab", Key::kBreak, Key::kEnter, "cd"}), "ab", 2, false, 0,
       Outcome::kBreak},
  });
}

TEST(LineEditor, PendingGroups) {
  LineEditor editor;
  FeedAll(editor, Script({"abcdef", Key::kHome, Key::kInsert}));
  editor.TakeChange();

  // Fifteen wait; the sixteenth sends all of them in at once.
  for (int i = 0; i < 15; ++i) editor.Feed(KeyPress{Key::kCharacter, 'x'});
  EXPECT_TRUE(editor.has_pending());
  // Waiting bytes show in neither the answer nor the index, so a caller that wants to draw them
  // has to commit first.
  EXPECT_EQ(editor.answer(), "abcdef");
  EXPECT_EQ(editor.index(), 0U);
  editor.Feed(KeyPress{Key::kCharacter, 'y'});
  EXPECT_FALSE(editor.has_pending());
  // The sixteen bytes go in at index 0 in the order typed, the y last, and push "abcdef" to the
  // right.
  EXPECT_EQ(editor.answer(), std::string(15, 'x') + "y" + "abcdef");
  EXPECT_EQ(editor.index(), 16U);

  editor.Feed(KeyPress{Key::kCharacter, 'z'});
  EXPECT_TRUE(editor.has_pending());
  editor.Feed(KeyPress{Key::kIgnored, 0});  // no editing key: the group goes on waiting
  EXPECT_TRUE(editor.has_pending());
  editor.Feed(KeyPress{Key::kCharacter, 'w'});
  editor.Feed(KeyPress{Key::kLeft, 0});  // inserted first, then insert mode ends
  EXPECT_FALSE(editor.has_pending());
  EXPECT_EQ(editor.answer(), std::string(15, 'x') + "yzwabcdef");
  // The group "zw" moved the index from 16 to 18, and Left then took it back one.
  EXPECT_EQ(editor.index(), 17U);
  EXPECT_FALSE(editor.insert_mode());
}

// A group goes in whole or not at all. If it would take the answer past 255 bytes it is dropped
// with a single beep. At 250 bytes a group of 5 fits exactly and one of 6 is lost entirely. Bytes
// typed slowly are groups of one, so each refused byte beeps by itself. Tab's blanks follow the
// same rule.
TEST(LineEditor, AnswerLimit) {
  struct LimitCase {
    const char* name;
    std::string typed_slowly;     // one key at a time, each put in at once
    std::vector<KeyPress> ahead;  // then typed ahead, until the input stops
    std::string answer;
    std::size_t index;
    int beeps;
  };
  const std::string k250(250, 'a');
  const std::string k255(255, 'a');
  // Sixteen bytes fill a group, so Feed sends them in by itself and whatever follows starts a
  // second group. That is how one typed-ahead run can be dropped twice and beep twice.
  const std::vector<KeyPress> k16 = Script({std::string(16, 'b')});
  const LimitCase kCases[] = {
      {"255 bytes fit", k255, {}, k255, 255, 0},
      {"each refused byte beeps", k255 + "bcd", {}, k255, 255, 3},
      {"the 256th byte ahead", k255, Script({"b"}), k255, 255, 1},
      {"a group of 16 crossing 255 goes whole", k250, k16, k250, 250, 1},
      {"a group of 6 at 250", k250, Script({"bbbbbb"}), k250, 250, 1},
      {"a group of 5 at 250", k250, Script({"bbbbb"}), k250 + "bbbbb", 255, 0},
      {"one beep per dropped group", k250, k16 + Script({"bbbbbb"}), k250, 250, 2},
      {"a dropped group, then one that fits", k250, k16 + Script({"ccccc"}), k250 + "ccccc", 255,
       1},
      {"overwriting a full answer", k255, Script({Key::kHome}) + k16,
       std::string(16, 'b') + std::string(239, 'a'), 16, 0},
      {"inserting into a full answer", k255, Script({Key::kHome, Key::kInsert, "b"}), k255, 0, 1},
      {"Right at the end of a full answer", k255, Script({Key::kRight}), k255, 255, 1},
      // 248 and 250 need 8 and 6 blanks; 247 needs 1.
      {"Tab at 248", std::string(248, 'a'), Script({Key::kTab}), std::string(248, 'a'), 248, 1},
      {"Tab at 250", k250, Script({Key::kTab}), k250, 250, 1},
      {"Tab at 247", std::string(247, 'a'), Script({Key::kTab}), std::string(247, 'a') + " ", 248,
       0},
  };
  for (const LimitCase& c : kCases) {
    SCOPED_TRACE(c.name);
    LineEditor editor;
    FeedAll(editor, Script({c.typed_slowly}));
    FeedAll(editor, c.ahead, /*typed_ahead=*/true);
    EXPECT_EQ(editor.answer(), c.answer);
    EXPECT_EQ(editor.index(), c.index);
    // Covers both runs, as the change is not taken between them.
    EXPECT_EQ(editor.TakeChange().beeps, c.beeps);
  }
}

// A change tells the screen where to start rewriting and how many columns to blank behind the new
// end. The loss is the shown length minus the present one, or 0 if the answer is not shorter: four
// bytes shown, then Esc and "x", lose 3. Switches pressed twice cancel out, while beeps add up.
// Cursor moves are not reported, so the caller has to read the index itself.
TEST(LineEditor, ChangeReporting) {
  struct ChangeCase {
    const char* name;
    std::vector<KeyPress> before;  // shown on the screen at the start
    std::vector<KeyPress> keys;
    LineEditor::Change expected;
  };
  using Change = LineEditor::Change;
  const ChangeCase kCases[] = {
      {"typing at the end", Script({"ab"}), Script({"c"}), Change{true, 2, 0}},
      {"nothing", Script({"ab"}), {}, Change{}},
      {"moves only", Script({"abc"}), Script({Key::kLeft, Key::kHome, Key::kCtrlRight}), Change{}},
      {"overwrite with the same byte", Script({"abc", Key::kHome}), Script({"a"}),
       Change{true, 0, 0}},
      {"insert", Script({"abc", Key::kLeft, Key::kInsert}), Script({"x"}), Change{true, 2, 0}},
      {"Backspace", Script({"abcd", Key::kLeft, Key::kLeft}), Script({Key::kBackspace}),
       Change{true, 1, 1}},
      {"Backspace at 0", Script({"abcd", Key::kHome}), Script({Key::kBackspace}),
       Change{true, 0, 1}},
      {"Del at the end", Script({"abcd"}), Script({Key::kDelete}), Change{}},
      {"Esc", Script({"abcd"}), Script({Key::kEscape}), Change{true, 0, 4}},
      {"Esc on nothing", {}, Script({Key::kEscape}), Change{}},
      {"Ctrl-End", Script({"abcd", Key::kHome, Key::kRight}), Script({Key::kCtrlEnd}),
       Change{true, 1, 3}},
      // Merged: the smallest index touched, and the loss against what was shown.
      {"two deletions", Script({"abcdef"}),
       Script({Key::kLeft, Key::kLeft, Key::kDelete, Key::kHome, Key::kRight, Key::kDelete}),
       Change{true, 1, 2}},
      {"grown, then shrunk", Script({"abc"}),
       Script({"de", Key::kBackspace, Key::kBackspace, Key::kBackspace}), Change{true, 2, 1}},
      {"grown past what was lost", Script({"abcd"}), Script({Key::kEscape, "xyz12"}),
       Change{true, 0, 0}},
      {"Esc, then one byte", Script({"abcd"}), Script({Key::kEscape, "x"}), Change{true, 0, 3}},
      {"beeps add up", Script({"ab"}), Script({Key::kBeep, Key::kBeep}), Change{false, 0, 0, 2}},
      {"a dropped group", Script({std::string(255, 'a')}), Script({"b"}), Change{false, 0, 0, 1}},
      {"Ctrl-T", {}, Script({Key::kFunctionKeyLine}), Change{false, 0, 0, 0, true}},
      {"Ctrl-T twice", {}, Script({Key::kFunctionKeyLine, Key::kFunctionKeyLine}), Change{}},
      {"Ins", {}, Script({Key::kInsert}), Change{false, 0, 0, 0, false, true}},
      {"Ins twice", {}, Script({Key::kInsert, Key::kInsert}), Change{}},
      {"insert mode ended by Left", Script({"a", Key::kInsert}), Script({Key::kLeft}),
       Change{false, 0, 0, 0, false, true}},
  };
  for (const ChangeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    LineEditor editor;
    FeedAll(editor, c.before);
    // Makes the state so far the one the screen shows. Without it, Ins in the setup and Left in
    // the keys would cancel out, and the case "insert mode ended by Left" would report no change
    // of mode.
    editor.TakeChange();
    FeedAll(editor, c.keys);
    const Change change = editor.TakeChange();
    EXPECT_EQ(change.answer_changed, c.expected.answer_changed);
    EXPECT_EQ(change.redraw_from, c.expected.redraw_from);
    EXPECT_EQ(change.lost, c.expected.lost);
    EXPECT_EQ(change.beeps, c.expected.beeps);
    EXPECT_EQ(change.toggle_function_key_line, c.expected.toggle_function_key_line);
    EXPECT_EQ(change.insert_mode_changed, c.expected.insert_mode_changed);
    EXPECT_EQ(editor.TakeChange(), Change{});  // taken: nothing is left
  }
}

// A screen that only applies the reported changes always shows the answer, followed by blanks
// where longer answers stood: checked over a long stream of mixed keys.
TEST(LineEditor, ChangesKeepAScreenInStep) {
  // Enter and Break are left out because the editor ignores all keys after them, and the rest of
  // the run would check nothing.
  const Key kKeys[] = {Key::kBackspace, Key::kDelete,    Key::kEscape,  Key::kCtrlEnd,
                       Key::kLeft,      Key::kRight,     Key::kHome,    Key::kEnd,
                       Key::kCtrlLeft,  Key::kCtrlRight, Key::kTab,     Key::kInsert,
                       Key::kLineFeed,  Key::kBeep,      Key::kIgnored, Key::kFunctionKey};
  // A fixed seed makes a failure repeatable. It lives outside the loop, so the twenty runs
  // continue one stream instead of repeating the same keys.
  std::uint32_t seed = 12345;
  // A linear congruential generator whose unsigned overflow wraps by definition. It uses the upper
  // 16 bits, since the low bits of such generators repeat quickly. The bound must not be 0.
  const auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1103515245U + 12345U;
    return (seed >> 16) % bound;
  };
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    LineEditor editor;
    // Models the screen as one long line, without rows or wrapping. It never gets shorter, because
    // columns once written stay there.
    std::string screen;
    for (int step = 0; step < 2000; ++step) {
      // Mostly characters, so that the answer reaches the limit now and then.
      if (next(10) < 7) {
        // The bound of 7 covers the seven characters and leaves out the literal's closing zero.
        // They mix letters, a digit and separators so that the word moves find boundaries.
        editor.Feed(KeyPress{Key::kCharacter, static_cast<std::uint8_t>("ab .,Z9"[next(7)])});
      } else {
        editor.Feed(KeyPress{kKeys[next(std::size(kKeys))], 0});
      }
      ASSERT_LT(editor.answer().size(), LineEditor::kMaxAnswer + 1);
      ASSERT_LE(editor.index(), editor.answer().size());
      // About two steps in three end here, so groups grow and several edits merge into one change
      // before it is drawn.
      if (next(3) != 0) continue;  // more keys waiting: no drawing yet
      // Has to come before TakeChange, or the waiting bytes would be missing from both the change
      // and the answer read below.
      editor.CommitPending();
      const LineEditor::Change change = editor.TakeChange();
      if (change.answer_changed) {
        const std::string& answer = editor.answer();
        // A start behind the end would make substr throw.
        ASSERT_LE(change.redraw_from, answer.size());
        // The new tail followed by blanks over the lost columns: "abcd" shown, then Esc and "x",
        // writes "x" and three blanks from column 0.
        std::string written = answer.substr(change.redraw_from) + std::string(change.lost, ' ');
        if (screen.size() < change.redraw_from + written.size()) {
          screen.resize(change.redraw_from + written.size(), ' ');
        }
        screen.replace(change.redraw_from, written.size(), written);
      } else {
        // The branch above draws only when the answer has changed, so a loss reported without a
        // change would never be blanked.
        ASSERT_EQ(change.lost, 0U);
      }
      std::string expected = editor.answer();
      // The answer is padded to the width of the screen, so leftovers of a longer answer count as
      // errors. The maximum keeps an answer longer than the screen from being cut to fit, which
      // would hide missing bytes.
      expected.resize(std::max(expected.size(), screen.size()), ' ');
      ASSERT_EQ(screen, expected);
    }
  }
}

}  // namespace
}  // namespace kelmar
