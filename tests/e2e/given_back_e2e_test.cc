// The terminal's own settings come back as they were: the cursor's style and autowrap as the
// terminal said at the start, and nothing for a setting the run never changed.
#include <regex>

#include "scenario.h"

namespace kelmar::testing {
namespace {

// Each cursor-style number the run sent, in order.
std::vector<std::string> StylesSent(const std::string& output) {
  std::vector<std::string> styles;
  const std::regex style("\x1b\\[([0-9]*) q");
  for (auto it = std::sregex_iterator(output.begin(), output.end(), style);
       it != std::sregex_iterator(); ++it) {
    styles.push_back((*it)[1]);
  }
  return styles;
}

TEST(GivenBackE2e, ASteadyBlockCursorIsASteadyBlockAgain) {
  for (int rows : {24, 25}) {
    SCOPED_TRACE(rows);
    FiveArchives run([&](PtyOptions& options) {
      options.rows = rows;
      options.start_text += "\x1b[2 q";  // the user's steady block
    });
    PtySession& session = run.session;
    ASSERT_TRUE(WaitForPrompt(session, 8)) << session.Dump();
    EXPECT_NE(session.screen().cursor_shape(), 1) << "line input shows its own shape";
    session.Send("\x12serif\r");  // Ins as well: the block of insert mode
    ExpectEnded(session, 0);
    const std::vector<std::string> styles = StylesSent(session.output());
    ASSERT_FALSE(styles.empty());
    EXPECT_EQ(styles.back(), "2");
    EXPECT_EQ(session.screen().cursor_shape(), 1);  // libvterm's block
  }
}

TEST(GivenBackE2e, AutowrapThatWasOffIsLeftOff) {
  FiveArchives run([](PtyOptions& options) { options.start_text += "\x1b[?7l"; });
  PtySession& session = run.session;
  ASSERT_TRUE(WaitForPrompt(session, 8)) << session.Dump();
  session.Send("serif\r");
  ExpectEnded(session, 0);
  EXPECT_EQ(session.output().find("\x1b[?7h"), std::string::npos);
}

TEST(GivenBackE2e, AutowrapThatWasOnIsOnAgain) {
  FiveArchives run;
  PtySession& session = run.session;
  ASSERT_TRUE(WaitForPrompt(session, 8)) << session.Dump();
  session.Send("serif\r");
  ExpectEnded(session, 0);
  const std::size_t off = session.output().find("\x1b[?7l");
  ASSERT_NE(off, std::string::npos);
  EXPECT_NE(session.output().find("\x1b[?7h", off), std::string::npos);
}

TEST(GivenBackE2e, ARunThatNeverShowsTheCursorSendsNoStyle) {
  for (const char* tail : {"/H", "serif", "FONTZ"}) {
    SCOPED_TRACE(tail);
    TempDir dir;
    FiveArchivesAndADirectory(dir);
    PtySession session(InDirectory(dir.path(), {tail}));
    EXPECT_TRUE(session.WaitExit().exited);
    EXPECT_EQ(StylesSent(session.output()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace kelmar::testing
