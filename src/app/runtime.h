#pragma once

#include <string>

#include "app/run_output.h"
#include "app/termination.h"
#include "console/console.h"
#include "console/console_output.h"
#include "console/display.h"
#include "console/terminal.h"
#include "failures/failure_trap.h"
#include "files/dos_drive.h"
#include "files/file_system.h"
#include "files/file_table.h"
#include "input/key_reader.h"
#include "input/line_input.h"

namespace kelmar {

/// Everything one run holds, made once and wired together: the console, its
/// print layer and its display on the terminal, the keyboard, the failure trap, the open
/// files, the drive, line input.
class Runtime {
 public:
  Runtime(Terminal& terminal, FileSystem& file_system);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  /// Runs the program for the command tail and gives the exit code; the
  /// terminal is given back before it returns. `given_tail` is the tail before it was
  /// upper-cased (the tail itself when empty).
  int Run(const std::string& tail, const std::string& given_tail = {});

  const Console& console() const { return console_; }

 private:
  Terminal& terminal_;
  Console console_;
  ConsoleOutput output_;
  Display display_;
  KeyReader keys_;
  FailureTrap trap_;
  DosDrive drive_;
  FileTable files_;
  RunOutput run_output_;
  Termination termination_;
  LineInput line_input_;
};

}  // namespace kelmar
