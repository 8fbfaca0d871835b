#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console_output.h"
#include "input/key_reader.h"
#include "input/line_editor.h"

namespace kelmar {

/// Asks for one line: the prompt, the answer typed and edited with the
/// prompt's keys and echoed on the screen, and its value. An answer that
/// holds more than one value brings "Redo from start" and the prompt again.
class LineInput {
 public:
  /// `answer_echoed`: the terminal shows the typed answer and its Enter
  /// itself, so neither is written to the redirected output.
  LineInput(ConsoleOutput& output, KeyReader& keys, bool answer_echoed = false);

  /// The value of the answer; nullopt when the break key came, with the
  /// cursor at the end of the typed text, where the break notice goes.
  /// Failure 62 when standard input ends before a line end.
  std::optional<std::string> InputLine(std::string_view prompt);

 private:
  /// Where an index of the answer stands on the screen.
  struct Place {
    int row;
    int column;
  };

  /// The answer as typed; nullopt for the break key.
  std::optional<std::string> EditAnswer();
  void StartEcho();
  void Apply(const LineEditor& editor, const LineEditor::Change& change);
  void Redraw(const std::string& answer, std::size_t from, std::size_t lost);
  void PlaceCursor(const std::string& answer, std::size_t index);
  /// Puts the cursor so that the next echoed glyph lands on `index`.
  void MoveToWrite(std::size_t index);
  Place PlaceOf(std::size_t index) const;
  void FollowScrolls();

  ConsoleOutput& output_;  // the prompt, "Redo from start" and the line end
  Console& screen_;        // the echo of the answer and the cursor
  KeyReader& keys_;
  const bool echo_;           // nothing is echoed when both standard streams are redirected
  const bool answer_echoed_;  // the terminal shows the answer: it is not written again

  // The screen place of the answer's first byte; it moves up as the text
  // area scrolls.
  int origin_row_ = 1;
  int origin_column_ = 1;
  std::uint64_t scrolls_seen_ = 0;
};

}  // namespace kelmar
