// kelmar: repairs the header of a .SIT archive into fixed.sit.
#include <cstdio>
#include <string>

#include "app/command_tail.h"
#include "app/runtime.h"
#include "app/signals.h"
#include "app/standard_streams.h"
#include "console/terminal.h"
#include "files/file_system.h"

int main(int argc, char** argv) {
  kelmar::OpenClosedStandardStreams();
  const std::string tail = kelmar::CommandTail(argc, argv);
  // Before the terminal is touched: --version draws nothing and changes no setting.
  if (kelmar::WantsVersion(tail)) {
    const std::string line = kelmar::VersionLine();
    const bool written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
  }
  kelmar::InstallSignalHandlers();
  kelmar::PosixTerminal terminal;
  if (!terminal.start_failure().empty()) {
    std::fprintf(stderr, "kelmar: %s\n", terminal.start_failure().c_str());
    return kelmar::kExitStartUpFailure;
  }
  const kelmar::TerminalSignals terminal_signals(terminal);
  kelmar::PosixFileSystem file_system;
  kelmar::Runtime runtime(terminal, file_system);
  return runtime.Run(tail);
}
