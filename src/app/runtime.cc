#include "app/runtime.h"

#include <algorithm>

#include "app/run_program.h"

namespace kelmar {
namespace {

// The screen has the terminal's rows when it has 25 or more; the cursor is
// taken to stand on the last row until the terminal says otherwise.
ConsoleStart StartOf(const Terminal& terminal) {
  int rows = terminal.has_screen() ? std::max(terminal.Size().rows, kScreenRows) : kScreenRows;
  return {.rows = rows,
          .cursor_row = rows,
          .cursor_column = 1,
          .output_redirected = terminal.output_redirected(),
          .input_redirected = terminal.input_redirected()};
}

}  // namespace

Runtime::Runtime(Terminal& terminal, FileSystem& file_system)
    : terminal_(terminal),
      console_(StartOf(terminal)),
      output_(console_, terminal.output_redirected()),
      display_(output_, terminal),
      keys_(terminal, display_),
      drive_(file_system),
      files_(drive_,
             [this]() -> std::optional<bool> {
               if (!keys_.input_redirected()) return std::nullopt;
               return keys_.InputAtEnd();
             }),
      run_output_(file_system),
      // The output takes its name once every file is closed.
      termination_(output_, keys_, trap_,
                   [this] {
                     files_.CloseFile({});
                     run_output_.Finish();
                   }),
      line_input_(output_, keys_, terminal.echoes_answer()) {}

int Runtime::Run(const std::string& tail, const std::string& given_tail) {
  // Every path asks, the ones that clear the screen first as well: a clear pushes only the rows
  // above the cursor's into the scrollback, and an ending gives autowrap back as it was.
  if (std::optional<CursorPosition> at = keys_.AskCursorPosition()) {
    console_.StartAt(at->row, at->column);
  }
  Program program({output_, trap_, termination_, files_, run_output_, drive_, line_input_});
  int exit_code = kExitFailure;
  try {
    try {
      program.RunProgram(tail, given_tail.empty() ? tail : given_tail);
    } catch (const Failure& failure) {
      // Nothing took it: the one-line report.
      termination_.ReportUntrappedFailure(failure);
    }
  } catch (const ProgramEnd& end) {
    exit_code = end.exit_code;
  }
  keys_.CollectOwedReport();
  display_.Flush();
  terminal_.GiveBack();
  return exit_code;
}

}  // namespace kelmar
