#include "failures/failure_trap.h"

#include <utility>

namespace kelmar {

void FailureTrap::SetFailureTrap(Handler handler) {
  handler_ = std::move(handler);
  if (!handler_ && handling_) {
    // Nothing can take it now: it ends in the report.
    RaiseFailure(Failure(code_, place_));
  }
}

bool FailureTrap::Take(const Failure& failure) {
  bool trapped = armed() && !handling_;
  code_ = failure.code();
  place_ = failure.place();
  if (!trapped) return false;
  handling_ = true;
  // Copied: the handler may re-arm the trap and so replace handler_.
  Handler handler = handler_;
  handler();
  return true;
}

void FailureTrap::ContinueAfterFailure() {
  code_ = 0;
  handling_ = false;
}

int FailureTrap::ErrorNumber() const {
  return handling_ ? static_cast<std::int16_t>(code_ & 0xFF) : 0;
}

}  // namespace kelmar
