#pragma once

#include <cstdint>
#include <functional>

#include "console/console_output.h"
#include "failures/failure.h"
#include "failures/failure_trap.h"
#include "input/key_reader.h"

namespace kelmar {

/// Exit codes of a run.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;           // the failure screen and the failure report
constexpr int kExitStartUpFailure = 255;  // the lowest layer could not be made ready

/// Thrown once the end step is done, so that main returns the code; it is
/// not a Failure and no trap ever takes it.
struct ProgramEnd {
  int exit_code;
};

/// Every way a run leaves: the orderly end, the report of a failure nothing
/// took, and the break key. Each does the end step (all files closed, the
/// wait prompt when one is due) and then throws ProgramEnd.
class Termination {
 public:
  /// `close_all_files` closes every open file; it may raise a failure.
  Termination(ConsoleOutput& output, KeyReader& keys, FailureTrap& trap,
              std::function<void()> close_all_files);

  /// The orderly end: no wait prompt.
  [[noreturn]] void EndProgram(int exit_code = kExitSuccess);
  /// The one-line report of a failure nothing took, then the end step with
  /// the wait prompt.
  [[noreturn]] void ReportUntrappedFailure(const Failure& failure);
  /// "*Break*" at the cursor, then the end step with the wait prompt.
  [[noreturn]] void BreakNotice();

 private:
  void WriteReport(std::uint16_t code, FailurePlace place);
  [[noreturn]] void EndStep(std::uint16_t code, int exit_code);

  ConsoleOutput& output_;                  // where the report and the wait prompt go
  KeyReader& keys_;                        // for the wait prompt's key
  FailureTrap& trap_;                      // made to trap nothing from the end step on
  std::function<void()> close_all_files_;  // the end step's first work
};

}  // namespace kelmar
