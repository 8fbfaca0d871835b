#pragma once

#include <cstddef>
#include <string>

#include "input/keys.h"

namespace kelmar {

/// The answer being typed at a prompt: its bytes, the index of the cursor in it, insert mode and
/// the typed characters not yet put in. Fed one key at a time, it only changes its state and says
/// what the screen must redraw; drawing, reading keys and the cursor shape belong to the caller.
/// One editor serves one answer: make a new one for each prompt.
class LineEditor {
 public:
  static constexpr std::size_t kMaxAnswer = 255;
  static constexpr std::size_t kMaxPending = 16;

  enum class Outcome {
    kEditing,  // go on reading keys
    kEntered,  // Enter: the answer is complete
    kBreak,    // the break key: line input ends; answer() stays only to place the cursor at its end
  };

  /// What the screen must do since the last TakeChange. With `answer_changed`, write the answer
  /// from `redraw_from` to its end, then `lost` blanks; the cursor then goes to index() (after
  /// every step, since moves are not reported).
  struct Change {
    bool answer_changed = false;
    std::size_t redraw_from = 0;  // smallest index any edit touched; 0 when nothing changed
    std::size_t lost = 0;         // how much shorter the answer is than at the last TakeChange
    int beeps = 0;
    bool toggle_function_key_line = false;  // an odd number of Ctrl-T: flip the flag, draw the line
    bool insert_mode_changed = false;       // insert mode differs from the last TakeChange
    bool operator==(const Change&) const = default;
  };

  /// Feeds one key. Characters, and the blanks that Tab and Right at the end type, wait as pending
  /// and go in as a group once 16 are pending; any other key the prompt knows first puts the
  /// pending group in (before switching insert mode off), then acts; kIgnored does nothing at all.
  /// After Enter or the break key the editor is finished: further keys change nothing.
  Outcome Feed(const KeyPress& key);

  /// Puts the pending group into the answer; call it when no further key is waiting. A group that
  /// would make the answer longer than 255 bytes is dropped with one beep.
  void CommitPending();

  bool has_pending() const { return !pending_.empty(); }

  /// Gives the change accumulated since the last call and starts a new one.
  Change TakeChange();

  const std::string& answer() const { return answer_; }
  std::size_t index() const { return index_; }
  bool insert_mode() const { return insert_mode_; }

 private:
  void Type(char byte);
  void NoteEdit(std::size_t from);
  void Act(Key key);
  // The keys that take characters out of the answer; false for any other key.
  bool Erase(Key key);
  // The keys that move the cursor (Right at the end types a blank); false for any other key.
  bool MoveCursor(Key key);

  std::string answer_;
  std::size_t index_ = 0;  // 0 (before the first byte) to the answer's length
  bool insert_mode_ = false;
  std::string pending_;  // typed, not yet in the answer
  Outcome outcome_ = Outcome::kEditing;

  // The change being gathered, and what the screen showed at the last TakeChange.
  Change change_;
  std::size_t shown_length_ = 0;
  bool shown_insert_mode_ = false;
};

}  // namespace kelmar
