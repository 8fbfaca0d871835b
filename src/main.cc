// kelmar: repairs the header of a .SIT archive into fixed.sit.
#include "app/command_tail.h"
#include "app/run_program.h"
#include "services/console.h"
#include "services/end_program.h"
#include "services/failure_trap.h"
#include "services/terminal.h"

int main(int argc, char** argv) {
  using namespace kelmar;
  PosixTerminal terminal;
  Console console(terminal.Start(), terminal);
  FailureTrap trap;
  Termination termination(console, terminal, trap, [] {});
  Program program(console, trap, termination);

  int exit_code = kExitFailure;
  try {
    try {
      program.RunProgram(CommandTail(argc, argv));
    } catch (const Failure& failure) {
      termination.ReportUntrappedFailure(failure);
    }
  } catch (const ProgramEnd& end) {
    exit_code = end.exit_code;
  }
  terminal.Restore(console);
  return exit_code;
}
