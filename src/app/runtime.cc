#include "app/runtime.h"

#include "app/run_program.h"

namespace kelmar {

Runtime::Runtime(Terminal& terminal, FileSystem& file_system)
    : terminal_(terminal),
      console_(terminal.Start(), terminal),
      drive_(file_system),
      files_(drive_,
             [this]() -> std::optional<bool> {
               if (!console_.input_redirected()) return std::nullopt;
               return terminal_.InputAtEnd();
             }),
      termination_(console_, terminal, trap_, [this] { files_.CloseFile({}); }),
      line_input_(console_, terminal, termination_) {}

int Runtime::Run(const std::string& tail) {
  Program program({console_, trap_, termination_, files_, drive_, line_input_});
  int exit_code = kExitFailure;
  try {
    try {
      program.RunProgram(tail);
    } catch (const Failure& failure) {
      // Nothing took it: the one-line report.
      termination_.ReportUntrappedFailure(failure);
    }
  } catch (const ProgramEnd& end) {
    exit_code = end.exit_code;
  }
  terminal_.Restore(console_);
  return exit_code;
}

}  // namespace kelmar
