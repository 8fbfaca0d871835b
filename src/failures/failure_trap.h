#pragma once

#include <cstdint>
#include <functional>

#include "failures/failure.h"

namespace kelmar {

/// The one failure trap of a run. The main flow catches every Failure in one
/// place and offers it to Take(): an armed trap with no failure in hand takes
/// it and runs its handler, which ends the handling with
/// ContinueAfterFailure(). A failure while it is disarmed or handling one
/// passes on to the report.
class FailureTrap {
 public:
  using Handler = std::function<void()>;

  /// Arms the trap with `handler`, or disarms it with an empty one. Disarming
  /// while a failure is being handled raises that failure again, untrapped.
  void SetFailureTrap(Handler handler);

  /// Records `failure`; when the trap takes it, sets the handling flag, runs
  /// the handler and returns true. Returns false when the failure must pass.
  bool Take(const Failure& failure);

  /// Ends the handling: the failure code becomes 0 and the trap stays armed.
  void ContinueAfterFailure();

  /// The number of the failure being handled; 0 when none is.
  int ErrorNumber() const;

  /// The end step: from here on nothing is trapped.
  void BeginEndStep() { handling_ = true; }

  bool armed() const { return static_cast<bool>(handler_); }

 private:
  Handler handler_;
  bool handling_ = false;
  std::uint16_t code_ = 0;  // of the last failure offered; 0 once its handling ended
  FailurePlace place_;      // where it was raised
};

}  // namespace kelmar
