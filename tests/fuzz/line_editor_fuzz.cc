// LineEditor fed any keys. A screen line that only ever learns of the answer through the
// editor's change records, redrawn the way line input redraws it, must show the answer and
// blanks after it each time a change is taken; the answer stays within 255 bytes and the index
// within the answer.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "input/keys.h"
#include "input/line_editor.h"

namespace kelmar {
namespace {

// Bytes of the input that are no key: 0xFF puts the pending group in, as line input does when
// no further key waits; 0xFE takes the change so far and redraws.
constexpr std::uint8_t kCommitPending = 0xFF;
constexpr std::uint8_t kTakeChange = 0xFE;

// The keys no byte gives.
KeyPress KeyOf(std::uint8_t byte) {
  switch (byte) {
    case 0xFD:
      return {Key::kDelete, 0};
    case 0xFC:
      return {Key::kFunctionKey, 0};
    case 0xFB:
      return {Key::kIgnored, 0};
    case 0xFA:
      return {Key::kBreak, 0};  // Ctrl-Break
    default:
      return KeyFromByte(byte);
  }
}

// The answer's cells on the screen, as far as redraws have written them.
class ScreenLine {
 public:
  void Apply(const LineEditor& editor, const LineEditor::Change& change) {
    FUZZ_CHECK(change.beeps >= 0);
    if (!change.answer_changed) return;
    // From the first changed place to the answer's end, then a blank for each byte it lost.
    std::size_t at = change.redraw_from;
    const std::string& answer = editor.answer();
    for (std::size_t i = change.redraw_from; i < answer.size(); ++i) Put(at++, answer[i]);
    for (std::size_t i = 0; i < change.lost; ++i) Put(at++, ' ');
  }

  void CheckShows(const std::string& answer) const {
    FUZZ_CHECK(cells_.size() >= answer.size());
    FUZZ_CHECK(cells_.compare(0, answer.size(), answer) == 0);
    FUZZ_CHECK(cells_.find_first_not_of(' ', answer.size()) == std::string::npos);
  }

 private:
  void Put(std::size_t at, char byte) {
    if (at >= cells_.size()) cells_.resize(at + 1, ' ');
    cells_[at] = byte;
  }

  std::string cells_;
};

void CheckState(const LineEditor& editor) {
  FUZZ_CHECK(editor.answer().size() <= LineEditor::kMaxAnswer);
  FUZZ_CHECK(editor.index() <= editor.answer().size());
}

}  // namespace
}  // namespace kelmar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kelmar::LineEditor;
  if (size == 0) return 0;
  // The first byte's low bit takes a change after every key, as line input does; otherwise
  // only at kTakeChange, so that changes pile up.
  const bool take_every_key = (data[0] & 1) != 0;

  LineEditor editor;
  kelmar::ScreenLine screen;
  LineEditor::Outcome outcome = LineEditor::Outcome::kEditing;
  const auto take = [&] {
    screen.Apply(editor, editor.TakeChange());
    screen.CheckShows(editor.answer());
  };

  for (std::size_t i = 1; i < size; ++i) {
    const std::uint8_t byte = data[i];
    const std::string answer_before = editor.answer();
    const std::size_t index_before = editor.index();
    if (byte == kelmar::kCommitPending) {
      editor.CommitPending();
    } else if (byte == kelmar::kTakeChange) {
      take();
      continue;
    } else {
      const LineEditor::Outcome fed = editor.Feed(kelmar::KeyOf(byte));
      // Once Enter or the break key came, the editor is finished and nothing changes.
      if (outcome != LineEditor::Outcome::kEditing) {
        FUZZ_CHECK(fed == outcome);
        FUZZ_CHECK(editor.answer() == answer_before && editor.index() == index_before);
      }
      outcome = fed;
    }
    kelmar::CheckState(editor);
    if (take_every_key) take();
  }
  // The end of the keys: what is pending goes in, and the screen catches up.
  editor.CommitPending();
  kelmar::CheckState(editor);
  take();
  return 0;
}
