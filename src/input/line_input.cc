#include "input/line_input.h"

#include "failures/failure.h"
#include "input/parse_answer.h"

namespace kelmar {
LineInput::LineInput(ConsoleOutput& output, KeyReader& keys, bool answer_echoed)
    : output_(output),
      screen_(output.screen()),
      keys_(keys),
      echo_(!(keys.input_redirected() && output.output_redirected())),
      answer_echoed_(answer_echoed) {}

std::optional<std::string> LineInput::InputLine(std::string_view prompt) {
  for (;;) {
    // Byte by byte: the prompt is not fitted to the row.
    output_.WriteChars(prompt);
    std::optional<std::string> answer = EditAnswer();
    if (!answer) return std::nullopt;
    if (std::optional<std::string> value = ParseAnswer(*answer)) return value;
    output_.EndLine();
    output_.WriteChars(FailureText(kRedoFromStartText));
    output_.EndLine();
  }
}

std::optional<std::string> LineInput::EditAnswer() {
  LineEditor editor;
  if (echo_) StartEcho();
  for (;;) {
    if (!keys_.input_redirected()) {
      screen_.SetCursorShown(true,
                             editor.insert_mode() ? CursorShape::kBlock : CursorShape::kUnderline);
    }
    std::optional<KeyPress> key = keys_.ReadKey();
    LineEditor::Outcome outcome = LineEditor::Outcome::kEditing;
    if (key) {
      outcome = editor.Feed(*key);
      if (outcome == LineEditor::Outcome::kEditing && editor.has_pending() && !keys_.KeyWaiting()) {
        editor.CommitPending();
      }
    } else {
      editor.CommitPending();
    }
    Apply(editor, editor.TakeChange());
    if (!key || outcome == LineEditor::Outcome::kBreak) {
      screen_.SetCursorShown(false);
      if (echo_) PlaceCursor(editor.answer(), editor.answer().size());
      if (!key) RaiseFailure(kInputPastEndOfFile);
      return std::nullopt;
    }
    if (outcome == LineEditor::Outcome::kEntered) break;
  }
  screen_.SetCursorShown(false);
  const std::string& answer = editor.answer();
  // The line end goes from where the cursor stood when Enter came.
  if (answer_echoed_) {
    output_.NoteLineEndShown();
  } else if (output_.output_redirected()) {
    output_.WriteChars(answer);
    output_.EndLine();
    // The echo's own line end, on the screen.
    if (echo_) screen_.WriteByte(13);
  } else {
    output_.EndLine();
  }
  return answer;
}

void LineInput::StartEcho() {
  if (screen_.cursor().column == kRowFullColumn) {
    // The cursor never rests in the row-full state: the first cell of the
    // next row is written, so that the row exists, and the cursor goes onto it.
    screen_.WriteGlyph(' ');
    screen_.MoveCursor(screen_.cursor().row, 1);
  }
  origin_row_ = screen_.cursor().row;
  origin_column_ = screen_.cursor().column;
  scrolls_seen_ = screen_.scroll_count();
}

void LineInput::Apply(const LineEditor& editor, const LineEditor::Change& change) {
  for (int beep = 0; beep < change.beeps; ++beep) screen_.Beep();
  if (change.toggle_function_key_line) {
    screen_.ShowFunctionKeyLine(!screen_.function_key_line_shown());
  }
  if (!echo_) return;
  if (change.answer_changed) Redraw(editor.answer(), change.redraw_from, change.lost);
  PlaceCursor(editor.answer(), editor.index());
}

void LineInput::Redraw(const std::string& answer, std::size_t from, std::size_t lost) {
  MoveToWrite(from);
  for (std::size_t i = from; i < answer.size(); ++i) {
    screen_.WriteGlyph(static_cast<std::uint8_t>(answer[i]));
  }
  for (std::size_t i = 0; i < lost; ++i) screen_.WriteGlyph(' ');
  FollowScrolls();
}

void LineInput::PlaceCursor(const std::string& answer, std::size_t index) {
  if (PlaceOf(index).column == 1 && index > 0) {
    // The cursor never rests in the row-full state: what stands under it (a
    // blank at the end) is written, so that its row exists, and the cursor
    // goes back onto it.
    MoveToWrite(index);
    screen_.WriteGlyph(index < answer.size() ? static_cast<std::uint8_t>(answer[index]) : ' ');
    FollowScrolls();
  }
  Place place = PlaceOf(index);
  screen_.MoveCursor(place.row, place.column);
}

void LineInput::MoveToWrite(std::size_t index) {
  Place place = PlaceOf(index);
  if (place.column == 1 && index > 0) {
    // From the row-full state of the row above, so that the glyph wraps and
    // scrolls the text area as any output does.
    screen_.MoveCursor(place.row - 1, kRowFullColumn);
  } else {
    screen_.MoveCursor(place.row, place.column);
  }
}

LineInput::Place LineInput::PlaceOf(std::size_t index) const {
  long cell = static_cast<long>(origin_row_ - 1) * kScreenColumns + (origin_column_ - 1) +
              static_cast<long>(index);
  return {static_cast<int>(cell / kScreenColumns) + 1, static_cast<int>(cell % kScreenColumns) + 1};
}

void LineInput::FollowScrolls() {
  origin_row_ -= static_cast<int>(screen_.scroll_count() - scrolls_seen_);
  scrolls_seen_ = screen_.scroll_count();
}

}  // namespace kelmar
