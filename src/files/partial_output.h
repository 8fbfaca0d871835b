#pragma once

#include <string_view>

namespace kelmar {

/// The output that a run ended from outside must not leave behind. Signal
/// handlers cannot reach the run's objects, so this is process-wide state,
/// held in fixed buffers.

/// A file to delete if the run ends before ClearPartialOutput; an absolute path.
void SetPartialOutput(std::string_view path);
void ClearPartialOutput();

/// Deletes the file registered last, if any. Safe in a signal handler.
void DeletePartialOutputNow();

}  // namespace kelmar
