#include "app/run_program.h"

#include "app/command_tail.h"
#include "screens/title_screen.h"

namespace kelmar {

Program::Program(Console& console, FailureTrap& trap, Termination& termination)
    : console_(console), trap_(trap), termination_(termination) {}

void Program::RunProgram(const std::string& tail) {
  if (WantsHelp(tail)) ShowTitleScreen(console_, termination_);
  RaiseFailure(kFileNotFound);
}

}  // namespace kelmar
