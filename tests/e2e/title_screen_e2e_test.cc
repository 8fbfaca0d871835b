/*
 * Checks the title screen that a help request draws: on a terminal, where the run then ends with
 * code 0, and in a file, where the same rows are plain lines.
 */
#include "scenario.h"
#include "screens/title_screen.h"

namespace kelmar::testing {
namespace {

TEST(TitleScreenE2e, HelpRequestsDrawTheRowsAndGiveTheTerminalBack) {
  for (const char* request : {"/H", "-h", "--HELP", "?", "fonts /h"}) {
    SCOPED_TRACE(request);
    TempDir dir;
    // Something on the screen before the run, with the cursor below it.
    PtySession session(InDirectory(dir.path(), {request}));
    ExpectEnded(session, 0);
    ExpectTitleScreen(session);
    EXPECT_EQ(session.RowBytes(25), Padded(""));
  }
}

TEST(TitleScreenE2e, RedirectedOutputGetsTheRowsWithCrLfAndNothingWaits) {
  TempDir dir;
  std::string out = dir / "out.txt";
  PtyOptions options = InDirectory(dir.path(), {"/H"});
  options.stdout_path = out;
  PtySession session(options);
  // A wait for a key would keep the process alive, so the short limit turns that into a failure
  // instead of a hang.
  ExitStatus status = session.WaitExit(std::chrono::seconds(5));
  ASSERT_TRUE(status.exited) << "still running: did it wait for a key?\n" << session.Dump();
  EXPECT_EQ(status.code, 0);
  std::string expected;
  for (const std::string& row : TitleScreenRows()) expected += row + "\r\n";
  EXPECT_EQ(ReadBytes(out), expected);
  EXPECT_TRUE(SameSettings(session.Settings(), session.settings_before()));
}

}  // namespace
}  // namespace kelmar::testing
