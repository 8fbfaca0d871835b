#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "screens/title_screen.h"
#include "support/pty_session.h"
#include "support/temp_dir.h"

namespace kelmar::testing {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(TitleScreenE2e, HelpRequestsDrawTheRowsAndGiveTheTerminalBack) {
  for (const char* request : {"/H", "-h", "--help", "?", "fonts /h"}) {
    SCOPED_TRACE(request);
    TempDir dir;
    // Something on the screen before the run, with the cursor below it.
    PtyOptions options;
    options.args = {request};
    options.cwd = dir.path();
    options.start_text = "$ kelmar\r\n";
    PtySession session(options);
    ExitStatus status = session.WaitExit();
    ASSERT_TRUE(status.exited) << session.Dump();
    EXPECT_EQ(status.code, 0);
    const std::vector<std::string>& rows = TitleScreenRows();
    ASSERT_EQ(rows.size(), 23u);
    for (int row = 1; row <= 23; ++row) {
      EXPECT_EQ(session.RowBytes(row), rows[static_cast<std::size_t>(row - 1)] + "    ")
          << "row " << row << "\n"
          << session.Dump();
    }
    EXPECT_EQ(session.RowBytes(24), std::string(80, ' '));
    EXPECT_EQ(session.RowBytes(25), std::string(80, ' '));
    EXPECT_EQ(session.cursor_row(), 24);
    EXPECT_EQ(session.cursor_column(), 1);
    EXPECT_TRUE(session.screen().cursor_visible());
    EXPECT_TRUE(SameSettings(session.Settings(), session.settings_before()));
  }
}

TEST(TitleScreenE2e, RedirectedOutputGetsTheRowsWithCrLfAndNothingWaits) {
  TempDir dir;
  std::string out = dir / "out.txt";
  PtyOptions options;
  options.args = {"/H"};
  options.cwd = dir.path();
  options.stdout_path = out;
  PtySession session(options);
  ExitStatus status = session.WaitExit(std::chrono::seconds(5));
  ASSERT_TRUE(status.exited) << "still running: did it wait for a key?\n" << session.Dump();
  EXPECT_EQ(status.code, 0);
  std::string expected;
  for (const std::string& row : TitleScreenRows()) expected += row + "\r\n";
  EXPECT_EQ(Slurp(out), expected);
  EXPECT_TRUE(SameSettings(session.Settings(), session.settings_before()));
}

}  // namespace
}  // namespace kelmar::testing
