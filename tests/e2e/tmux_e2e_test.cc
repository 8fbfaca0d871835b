// The program inside tmux: a terminal emulator of its own, with its own scrollback.
#include "scenario.h"
#include "support/tmux_session.h"

namespace kelmar::testing {
namespace {

// The program in `dir` on a terminal of `rows`, below the shell's output of `shell_before`.
TmuxOptions InTmux(const TempDir& dir, int rows, std::string shell_before = "echo '$ kelmar'") {
  TmuxOptions options;
  options.cwd = dir.path();
  options.rows = rows;
  options.shell_before = std::move(shell_before);
  return options;
}

std::string RowsName(const ::testing::TestParamInfo<int>& param) {
  return std::to_string(param.param) + "Rows";
}

class TmuxE2e : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(TmuxE2e, AnAnswerTypedAtThePromptIsRepaired) {
  TempDir dir;
  FiveArchivesAndADirectory(dir);
  TmuxSession tmux(InTmux(dir, GetParam()));
  ASSERT_EQ(tmux.WaitForRowStarting(".SIT to Convert:"), 8) << tmux.Dump();
  EXPECT_EQ(tmux.Row(1), "$ kelmar");
  EXPECT_EQ(tmux.Row(4), "SERIF   .SIT      ZAPF    .SIT");
  EXPECT_EQ(tmux.cursor_row(), 8);
  EXPECT_EQ(tmux.cursor_column(), 18);
  tmux.Type("serif");
  tmux.SendKeys({"Enter"});
  EXPECT_EQ(tmux.WaitExit(), 0) << tmux.Dump();
  EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == RepairedBytes(PatternBytes(2500)));
  EXPECT_EQ(tmux.Row(1).rfind("\u2554", 0), 0u) << tmux.Dump();  // the title screen's frame
}

INSTANTIATE_TEST_SUITE_P(Rows, TmuxE2e, ::testing::Values(24, 25), RowsName);

}  // namespace
}  // namespace kelmar::testing
