// Standard output into a pipe whose reader has gone (`kelmar /H | true`, `kelmar | head -1`):
// the run ends by itself, never by SIGPIPE, and a terminal it used gets its settings back.

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "scenario.h"

namespace kelmar::testing {
namespace {

// In the child, right before the program: standard output becomes a pipe nobody reads.
void OutputToAClosedPipe() {
  int ends[2];
  if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) == -1) _exit(125);
  close(ends[0]);
  close(ends[1]);
  // Whatever the caller left, the default: a write to the pipe would kill the process.
  signal(SIGPIPE, SIG_DFL);
}

TEST(BrokenPipeE2e, OutputIntoAPipeWithNoReaderEndsTheRunByItself) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string keys;  // typed once the program waits
  };
  const Case kCases[] = {
      {"the help screen", {"/H"}, ""},
      {"the listing and the prompt", {}, "\r"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteBytes(dir / "FONTS.SIT", PatternBytes(3000));
    PtyOptions options = InDirectory(dir.path(), c.args);
    options.in_child = OutputToAClosedPipe;
    PtySession session(options);
    if (!c.keys.empty()) session.Send(c.keys);
    const ExitStatus status = session.WaitExit();
    EXPECT_NE(status.signal, SIGPIPE) << "killed by the broken pipe";
    EXPECT_TRUE(status.exited) << "signal " << status.signal;
    EXPECT_TRUE(SameSettings(session.Settings(), session.settings_before()))
        << "the terminal's settings are back";
  }
}

}  // namespace
}  // namespace kelmar::testing
