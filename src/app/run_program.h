#pragma once

#include <string>

#include "app/run_output.h"
#include "app/termination.h"
#include "console/console_output.h"
#include "failures/failure_trap.h"
#include "files/dos_drive.h"
#include "files/file_table.h"
#include "input/line_input.h"

namespace kelmar {

/// The run's services, made once per run by the Runtime, which owns them.
struct Services {
  ConsoleOutput& output;
  FailureTrap& trap;
  Termination& termination;
  FileTable& files;
  RunOutput& run_output;  // whether the conversion has started, and what it has made
  DosDrive& drive;
  LineInput& line_input;
};

/// The program's own logic: from the command tail to one of its endings,
/// with the failure trap armed for the whole run.
class Program {
 public:
  explicit Program(const Services& services);

  /// Runs the program for `tail`; it never returns. `given_tail` holds the same characters
  /// before they were upper-cased: the base name is opened in the user's own spelling, which
  /// the DOS names ignore and a Linux name is looked for in.
  [[noreturn]] void RunProgram(const std::string& tail, const std::string& given_tail);

 private:
  /// Where the main flow goes on after a trapped failure.
  enum class Step { kStart, kNoArchivesMessage, kFailureScreen };

  [[noreturn]] void RunFrom(Step step);
  /// Lists the archives (unless `list` is false) and asks for a base name;
  /// an empty answer ends the run on the title screen, the break key with
  /// the break notice.
  std::string SelectInteractively(bool list);
  [[noreturn]] void RepairAndFinish(const std::string& base_name);
  /// The trap's target: picks where the run goes on.
  void HandleFailure();
  [[noreturn]] void ShowNoArchivesMessage();
  [[noreturn]] void ShowFailureScreen();
  /// Draws the title screen and ends the run: every file closed, exit code 0.
  [[noreturn]] void ShowTitleScreen();

  Services services_;
  std::string tail_;
  std::string given_tail_;
  bool listing_archives_ = false;  // failure 53 now means an empty directory
  Step resume_ = Step::kFailureScreen;
};

}  // namespace kelmar
