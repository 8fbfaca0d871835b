#pragma once

#include <gtest/gtest.h>

#include "app/termination.h"

namespace kelmar::testing {

/// Runs `ending`, a step that must end the program, and gives the exit code it
/// ends with; -1, and a test failure, when it returns instead.
template <typename Ending>
int ExitCodeOf(Ending ending) {
  try {
    ending();
  } catch (const ProgramEnd& end) {
    return end.exit_code;
  }
  ADD_FAILURE() << "the program did not end";
  return -1;
}

}  // namespace kelmar::testing
