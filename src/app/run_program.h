#pragma once

#include <string>

#include "services/console.h"
#include "services/end_program.h"
#include "services/failure_trap.h"

namespace kelmar {

/// The program's own logic: from the command tail to one of its endings.
class Program {
 public:
  Program(Console& console, FailureTrap& trap, Termination& termination);

  /// Runs the program for `tail`; it never returns.
  [[noreturn]] void RunProgram(const std::string& tail);

 private:
  Console& console_;
  FailureTrap& trap_;
  Termination& termination_;
};

}  // namespace kelmar
