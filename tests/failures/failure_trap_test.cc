#include "failures/failure_trap.h"

#include <gtest/gtest.h>

#include "support/expect_failure.h"

namespace kelmar {
namespace {

Failure Numbered(int number) {
  return Failure(static_cast<std::uint16_t>(number), FailurePlace{0x1111, 0x0022});
}

TEST(FailureTrap, DisarmedLetsEveryFailurePass) {
  FailureTrap trap;
  EXPECT_FALSE(trap.Take(Numbered(kFileNotFound)));
  EXPECT_EQ(trap.ErrorNumber(), 0);
  // The failure that passed is not in hand: arming and disarming raise nothing.
  trap.SetFailureTrap([&] { trap.ContinueAfterFailure(); });
  EXPECT_NO_THROW(trap.SetFailureTrap(nullptr));
}

TEST(FailureTrap, ArmedTakesANumberedFailureAndContinues) {
  FailureTrap trap;
  int seen = -1;
  trap.SetFailureTrap([&] {
    seen = trap.ErrorNumber();
    trap.ContinueAfterFailure();
  });
  EXPECT_EQ(trap.ErrorNumber(), 0);
  EXPECT_TRUE(trap.Take(Numbered(kFileNotFound)));
  EXPECT_EQ(seen, 53);
  EXPECT_EQ(trap.ErrorNumber(), 0);
  // No limit to how often it is taken.
  EXPECT_TRUE(trap.Take(Numbered(kBadFileName)));
  EXPECT_EQ(seen, 64);
  EXPECT_TRUE(trap.armed());
  // The handling ended: disarming now raises nothing.
  EXPECT_NO_THROW(trap.SetFailureTrap(nullptr));
}

TEST(FailureTrap, AFailureWhileHandlingPassesAndReplacesTheFirst) {
  FailureTrap trap;
  bool second_passed = false;
  trap.SetFailureTrap([&] {
    // The handler's own failure is offered to the trap and refused.
    second_passed = !trap.Take(Numbered(kDiskFull));
  });
  EXPECT_TRUE(trap.Take(Numbered(kFileNotFound)));
  EXPECT_TRUE(second_passed);
  EXPECT_EQ(trap.ErrorNumber(), kDiskFull);
  // The first failure is forgotten: disarming raises the second.
  EXPECT_FAILURE(trap.SetFailureTrap(nullptr), kDiskFull);
}

TEST(FailureTrap, DisarmingWhileHandlingRaisesTheHandledFailureAgain) {
  FailureTrap trap;
  trap.SetFailureTrap([&] { trap.SetFailureTrap(nullptr); });
  try {
    trap.Take(Numbered(kFileNotFound));
    FAIL() << "nothing raised";
  } catch (const Failure& again) {
    EXPECT_EQ(again.code(), kFileNotFound);
    EXPECT_EQ(again.place(), (FailurePlace{0x1111, 0x0022}));
    EXPECT_FALSE(trap.Take(again));  // and now nothing takes it
  }
}

TEST(FailureTrap, DisarmingAfterContinuingRaisesNothing) {
  FailureTrap trap;
  trap.SetFailureTrap([&] { trap.ContinueAfterFailure(); });
  EXPECT_TRUE(trap.Take(Numbered(kFileNotFound)));
  trap.SetFailureTrap(nullptr);
  EXPECT_FALSE(trap.armed());
  EXPECT_FALSE(trap.Take(Numbered(kFileNotFound)));
}

TEST(FailureTrap, ArmingWhileHandlingKeepsHandling) {
  FailureTrap trap;
  int second_target_runs = 0;
  trap.SetFailureTrap([&] {
    trap.SetFailureTrap([&] {
      ++second_target_runs;
      trap.ContinueAfterFailure();
    });
    // Still handling: the failure stays in hand and a further one passes.
    EXPECT_EQ(trap.ErrorNumber(), 5);
    EXPECT_FALSE(trap.Take(Numbered(6)));
    trap.ContinueAfterFailure();
  });
  EXPECT_TRUE(trap.Take(Numbered(5)));
  EXPECT_TRUE(trap.Take(Numbered(5)));
  EXPECT_EQ(second_target_runs, 1);
}

TEST(FailureTrap, AFailureHandledBeforeTheEndStepIsNotInHandDuringIt) {
  FailureTrap before_any;
  before_any.BeginEndStep();
  EXPECT_EQ(before_any.ErrorNumber(), 0);
  FailureTrap trap;
  trap.SetFailureTrap([&] { trap.ContinueAfterFailure(); });
  EXPECT_TRUE(trap.Take(Numbered(kFileNotFound)));
  trap.BeginEndStep();
  EXPECT_EQ(trap.ErrorNumber(), 0);
}

TEST(FailureTrap, NothingIsTrappedDuringTheEndStep) {
  FailureTrap trap;
  trap.SetFailureTrap([&] { trap.ContinueAfterFailure(); });
  trap.BeginEndStep();
  EXPECT_FALSE(trap.Take(Numbered(kFileNotFound)));
}

}  // namespace
}  // namespace kelmar
