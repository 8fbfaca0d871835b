// The terminal's own settings come back as they were: the cursor's style and autowrap as the
// terminal said at the start, and nothing for a setting the run never changed.
#include <regex>

#include "scenario.h"
#include "support/tmux_session.h"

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

TEST(GivenBackE2e, AutowrapThatWasOffIsLeftOffByACommandLineRun) {
  for (const char* tail : {"/H", "serif", "FONTZ"}) {
    SCOPED_TRACE(tail);
    TempDir dir;
    FiveArchivesAndADirectory(dir);
    PtyOptions options = InDirectory(dir.path(), {tail});
    options.start_text += "\x1b[?7l";
    PtySession session(options);
    EXPECT_TRUE(session.WaitExit().exited);
    ASSERT_NE(session.output().find("\x1b[?7l"), std::string::npos);
    EXPECT_EQ(session.output().find("\x1b[?7h"), std::string::npos);
  }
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

// Under a locale whose set is not UTF-8: plain ASCII that reads well, no byte an 8-bit terminal
// could take for a control.
TEST(LocaleE2e, HelpUnderTheCLocaleIsPlainAscii) {
  for (int rows : {24, 25}) {
    SCOPED_TRACE(rows);
    TempDir dir;
    PtyOptions options = InDirectory(dir.path(), {"/H"});
    options.rows = rows;
    options.locale = "C";
    PtySession session(options);
    ExitStatus status = session.WaitExit();
    EXPECT_TRUE(status.exited && status.code == 0);
    for (char c : session.output()) EXPECT_LT(static_cast<unsigned char>(c), 128u);
    // Box lines as +, - and |, shades as #.
    EXPECT_EQ(session.RowBytes(1).rfind("++---------------+-----", 0), 0u) << session.Dump();
    EXPECT_NE(RowWith(session, "KELMAR  Header Fixer v1.0", rows), 0) << session.Dump();
    EXPECT_NE(RowWith(session, "|#| KELMAR.EXE is part of the Fontlark Kit family", rows), 0)
        << session.Dump();
  }
}

TEST(LocaleE2e, HelpUnderTheCLocaleReadsWellInTmux) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  for (int rows : {24, 25}) {
    SCOPED_TRACE(rows);
    TempDir dir;
    TmuxOptions options;
    options.cwd = dir.path();
    options.rows = rows;
    options.args = {"/H"};
    options.locale = "C";
    TmuxSession tmux(options);
    EXPECT_EQ(tmux.WaitExit(), 0);
    EXPECT_EQ(tmux.WaitForRowStarting("++---------------+-----"), 1) << tmux.Dump();
    EXPECT_NE(tmux.WaitForRowStarting("|#| KELMAR.EXE is part of the Fontlark Kit family"), 0)
        << tmux.Dump();
  }
}

}  // namespace
}  // namespace kelmar::testing
