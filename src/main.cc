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
  // Before the terminal is touched: --version and --help draw nothing and change no setting.
  const kelmar::LinuxOption option = kelmar::ReadLinuxOption(argc, argv);
  if (option != kelmar::LinuxOption::kNone) {
    const std::string text =
        option == kelmar::LinuxOption::kVersion ? kelmar::VersionLine() : kelmar::UsageText();
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
  }
  const std::string tail = kelmar::CommandTail(argc, argv);
  kelmar::InstallSignalHandlers();
  kelmar::PosixTerminal terminal;
  if (!terminal.start_failure().empty()) {
    std::fprintf(stderr, "kelmar: %s\n", terminal.start_failure().c_str());
    return kelmar::kExitStartUpFailure;
  }
  const kelmar::TerminalSignals terminal_signals(terminal);
  kelmar::PosixFileSystem file_system;
  kelmar::Runtime runtime(terminal, file_system);
  return runtime.Run(tail, kelmar::GivenCommandTail(argc, argv));
}
