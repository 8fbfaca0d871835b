// A run ended by a signal removes the output it has begun, from the very moment the output
// exists, and never an earlier output that it has not touched yet.

#include "files/partial_output.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/runtime.h"
#include "app/signals.h"
#include "support/fake_file_system.h"
#include "support/fake_terminal.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace kelmar {
namespace {

using testing::Call;
using testing::FakeFileSystem;
using testing::FakeTerminal;

constexpr char kEarlierOutput[] = "an earlier run's output";
constexpr char kOthers[] = "another program's file";

class PartialOutputDeathTest : public testing::TempDirTest {
 protected:
  // Repairs FONTS on a fake disk laid over the test's folder, and raises SIGTERM right after
  // the `nth` call of `call`. The handler deletes through the real disk, so the real folder
  // holds a fixed.sit wherever the fake one does.
  [[noreturn]] void RepairUntilSignal(bool earlier_output, Call call, int nth,
                                      const std::function<void(FakeFileSystem&)>& plan = {}) {
    ClearPartialOutput();
    InstallSignalHandlers();
    FakeFileSystem file_system;
    file_system.SetWorkingDirectory(dir_.path());
    file_system.AddFile(dir_ / "FONTS.sit", testing::PatternBytes(4500));
    if (earlier_output) file_system.AddFile(dir_ / "fixed.sit", kEarlierOutput);
    const auto make_real_output = [this] { WriteFile("fixed.sit", ""); };
    file_system.AfterCall(Call::kCreateExclusive, 1, make_real_output);
    file_system.AfterCall(Call::kTruncate, 1, make_real_output);
    if (plan) plan(file_system);
    file_system.AfterCall(call, nth, [] { std::raise(SIGTERM); });
    FakeTerminal terminal(ConsoleStart{.rows = 25, .cursor_row = 1, .cursor_column = 1});
    Runtime runtime(terminal, file_system);
    runtime.Run("FONTS");
    std::exit(0);  // the signal never came
  }
};

TEST_F(PartialOutputDeathTest, ASignalLeavesNoBegunOutputBehind) {
  struct Case {
    const char* when;
    bool earlier_output;
    Call call;  // the signal comes right after this call
    int nth;
    bool earlier_output_kept;
  };
  const Case kCases[] = {
      {"right after the output open created fixed.sit", false, Call::kCreateExclusive, 1, false},
      // Open 1 is the input's.
      {"once the output open has opened an earlier fixed.sit", true, Call::kOpen, 2, true},
      {"right after the earlier fixed.sit was emptied", true, Call::kTruncate, 1, false},
      {"during the copy", false, Call::kWriteAt, 1, false},
      {"during the copy over an earlier output", true, Call::kWriteAt, 2, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.when);
    std::remove((dir_ / "fixed.sit").c_str());
    if (c.earlier_output) WriteFile("fixed.sit", kEarlierOutput);
    EXPECT_EXIT(RepairUntilSignal(c.earlier_output, c.call, c.nth),
                ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(ReadFile("fixed.sit"), c.earlier_output_kept ? kEarlierOutput : "<missing>");
  }
}

TEST_F(PartialOutputDeathTest, AFailedCreateForgetsTheOutput) {
  // Another program makes fixed.sit between the run's look at the folder and its create.
  EXPECT_EXIT(RepairUntilSignal(false, Call::kClose, 1,
                                [this](FakeFileSystem& file_system) {
                                  file_system.FailCall(Call::kCreateExclusive, 1, EEXIST);
                                  file_system.AfterCall(Call::kCreateExclusive, 1, [&] {
                                    file_system.AddFile(dir_ / "fixed.sit", kOthers);
                                    WriteFile("fixed.sit", kOthers);
                                  });
                                }),
              ::testing::KilledBySignal(SIGTERM), "");
  // The signal came as the end step closed the input, after the failure screen.
  EXPECT_EQ(ReadFile("fixed.sit"), kOthers);
}

}  // namespace
}  // namespace kelmar
