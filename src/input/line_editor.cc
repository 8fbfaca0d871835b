/*
 * Turns keys into edits of an answer string, a cursor index and a record of what to redraw. Feed
 * sends a character through Type into the pending group; another known key flushes that group
 * first and, unless it ends the input, reaches Act, which tries Erase, then MoveCursor, then its
 * own cases. Edits of the answer are reported through NoteEdit and collected by TakeChange. While
 * a group is pending, answer() and index() lag behind the typing, so the caller commits it once no
 * key is waiting.
 */
#include "input/line_editor.h"

#include <algorithm>

namespace kelmar {
namespace {

constexpr std::size_t kTabWidth = 8;

// An underscore or a byte above 127 fails all three ranges, whether char is signed or not, so word
// moves treat it as a gap.
bool IsWordCharacter(char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z');
}

// The keys that end insert mode before they act.
bool SwitchesInsertOff(Key key) {
  switch (key) {
    case Key::kEnter:
    case Key::kEscape:
    case Key::kCtrlEnd:
    case Key::kLeft:
    case Key::kRight:
    case Key::kHome:
    case Key::kEnd:
    case Key::kCtrlLeft:
    case Key::kCtrlRight:
    case Key::kLineFeed:
    case Key::kBreak:
      return true;
    default:
      return false;
  }
}

}  // namespace

LineEditor::Outcome LineEditor::Feed(const KeyPress& key) {
  if (outcome_ != Outcome::kEditing) return outcome_;
  if (key.key == Key::kCharacter) {
    Type(static_cast<char>(key.byte));
    return outcome_;
  }
  // A key the prompt does not know is no editing key: the pending group keeps waiting.
  if (key.key == Key::kIgnored) return outcome_;

  // Characters typed in insert mode are inserted, even when the key after them ends the mode.
  CommitPending();
  if (SwitchesInsertOff(key.key)) insert_mode_ = false;
  if (key.key == Key::kEnter) {
    outcome_ = Outcome::kEntered;
  } else if (key.key == Key::kBreak) {
    // The pending group went in above, so the screen shows everything typed before the break.
    outcome_ = Outcome::kBreak;
  } else {
    Act(key.key);
  }
  return outcome_;
}

void LineEditor::CommitPending() {
  if (pending_.empty()) return;
  // Overtyping lengthens the answer only past its end: with 10 bytes, index 8 and 5 pending, it
  // grows to 13, while inserting gives 15.
  const std::size_t grown_length = insert_mode_
                                       ? answer_.size() + pending_.size()
                                       : std::max(answer_.size(), index_ + pending_.size());
  if (grown_length > kMaxAnswer) {
    ++change_.beeps;
  } else {
    if (insert_mode_) {
      answer_.insert(index_, pending_);
    } else {
      // replace clamps the count to the bytes left after index_, so a group that runs past the end
      // overwrites the tail and appends the rest.
      answer_.replace(index_, pending_.size(), pending_);
    }
    NoteEdit(index_);
    index_ += pending_.size();
  }
  pending_.clear();
}

LineEditor::Change LineEditor::TakeChange() {
  Change change = change_;
  // The lengths are unsigned, so a grown answer must be caught before subtracting or the count
  // would wrap. Shrinking from 12 to 9 gives 3.
  change.lost = shown_length_ > answer_.size() ? shown_length_ - answer_.size() : 0;
  change.insert_mode_changed = insert_mode_ != shown_insert_mode_;
  change_ = Change{};
  shown_length_ = answer_.size();
  shown_insert_mode_ = insert_mode_;
  return change;
}

void LineEditor::Type(char byte) {
  pending_.push_back(byte);
  if (pending_.size() == kMaxPending) CommitPending();
}

void LineEditor::NoteEdit(std::size_t from) {
  // The first edit sets the index outright: redraw_from starts at 0, and a plain minimum would
  // never leave it.
  if (!change_.answer_changed || from < change_.redraw_from) change_.redraw_from = from;
  change_.answer_changed = true;
}

void LineEditor::Act(Key key) {
  if (Erase(key) || MoveCursor(key)) return;
  switch (key) {
    case Key::kTab:
      // Index 5 gives 3 blanks, index 8 gives 8. Feed has just emptied the pending group, so these
      // few blanks trigger no commit and index_ stays put during the loop.
      for (std::size_t blanks = kTabWidth - index_ % kTabWidth; blanks > 0; --blanks) Type(' ');
      break;
    case Key::kInsert:
      insert_mode_ = !insert_mode_;
      break;
    case Key::kFunctionKeyLine:
      change_.toggle_function_key_line = !change_.toggle_function_key_line;
      break;
    case Key::kBeep:
      ++change_.beeps;
      break;
    default:
      // Line feed and the F keys do nothing beyond what Feed did.
      break;
  }
}

bool LineEditor::Erase(Key key) {
  const std::size_t length = answer_.size();
  switch (key) {
    case Key::kBackspace:
      if (index_ > 0) {
        --index_;
        answer_.erase(index_, 1);
        NoteEdit(index_);
      } else if (length > 0) {
        // At the start of the answer Backspace removes the byte under the cursor, as Delete does.
        answer_.erase(0, 1);
        NoteEdit(0);
      }
      return true;
    case Key::kDelete:
      if (index_ < length) {
        answer_.erase(index_, 1);
        NoteEdit(index_);
      }
      return true;
    case Key::kEscape:
      if (length > 0) {
        answer_.clear();
        NoteEdit(0);
      }
      index_ = 0;
      return true;
    case Key::kCtrlEnd:
      if (index_ < length) {
        answer_.resize(index_);
        NoteEdit(index_);
      }
      return true;
    default:
      return false;
  }
}

bool LineEditor::MoveCursor(Key key) {
  const std::size_t length = answer_.size();
  switch (key) {
    case Key::kLeft:
      if (index_ > 0) --index_;
      return true;
    case Key::kRight:
      if (index_ < length) {
        ++index_;
      } else {
        // The blank waits as pending, so index_ moves only on commit; with 255 bytes already
        // there, the commit beeps instead.
        Type(' ');
      }
      return true;
    case Key::kHome:
      index_ = 0;
      return true;
    case Key::kEnd:
      index_ = length;
      return true;
    // Gaps go first, then the word: in "AB CD" the cursor goes from 5 to 3, then to 0. Ctrl-Right
    // reverses the order to land on the next word's start.
    case Key::kCtrlLeft:
      while (index_ > 0 && !IsWordCharacter(answer_[index_ - 1])) --index_;
      while (index_ > 0 && IsWordCharacter(answer_[index_ - 1])) --index_;
      return true;
    case Key::kCtrlRight:
      while (index_ < length && IsWordCharacter(answer_[index_])) ++index_;
      while (index_ < length && !IsWordCharacter(answer_[index_])) ++index_;
      return true;
    default:
      return false;
  }
}

}  // namespace kelmar
