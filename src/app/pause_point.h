#pragma once

#if KELMAR_PAUSE_POINTS
#include <signal.h>

#include <cstdlib>
#include <cstring>
#endif

namespace kelmar {

/// A step where a test may stop the run to act at that exact point: with KELMAR_PAUSE_AT set
/// to `point`, the process stops itself (SIGSTOP, which nothing catches) and goes on when it
/// is continued. Compiled in only in test builds; elsewhere it is nothing.
inline void PausePoint([[maybe_unused]] const char* point) {
#if KELMAR_PAUSE_POINTS
  const char* wanted = std::getenv("KELMAR_PAUSE_AT");
  if (wanted != nullptr && std::strcmp(wanted, point) == 0) raise(SIGSTOP);
#endif
}

}  // namespace kelmar
