// kelmar: repairs the header of a .SIT archive into fixed.sit.
#include "app/command_tail.h"
#include "app/runtime.h"
#include "app/standard_streams.h"
#include "console/terminal.h"
#include "failures/emergency.h"
#include "files/file_system.h"

int main(int argc, char** argv) {
  kelmar::OpenClosedStandardStreams();
  kelmar::InstallEmergencyHandlers();
  kelmar::PosixTerminal terminal;
  kelmar::PosixFileSystem file_system;
  kelmar::Runtime runtime(terminal, file_system);
  return runtime.Run(kelmar::CommandTail(argc, argv));
}
