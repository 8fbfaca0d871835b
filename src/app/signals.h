#pragma once

#include "console/terminal.h"

namespace kelmar {

/// Every signal the run handles, and what it undoes before the process goes:
/// the one place of the run's sigaction calls. The handlers reach the run
/// only through the signal-safe entry points of the terminal and the run's
/// output.

/// For the whole process, before the terminal is taken: every signal whose
/// default ends the process (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1,
/// SIGALRM, the real-time ones and the rest) or a crash removes the output's
/// own hidden name, if it has one, and gives the terminal back; each then
/// dies of its signal, so that the exit status is 128 + its number. SIGPIPE
/// is ignored: a refused write to the redirected output is passed over.
/// SIGXFSZ is ignored: a write over the file-size limit fails as a full disk.
void InstallSignalHandlers();

/// While it lives, the signals of a run that holds a screen: a resize or a
/// continue after a stop wakes the run through the terminal, and a stop from
/// outside (SIGTSTP) gives a terminal in raw mode back and stops the process.
/// Their default actions come back when it goes.
class TerminalSignals {
 public:
  explicit TerminalSignals(const PosixTerminal& terminal);
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

 private:
  const bool installed_;  // the terminal has a screen, so the handlers were set
};

}  // namespace kelmar
