#pragma once

#include <string_view>

namespace kelmar {

/// What must be undone when the run is ended from outside (SIGTERM, SIGHUP,
/// SIGINT, SIGQUIT) or crashes: the terminal given back and a partial output
/// deleted. Signal handlers cannot reach the run's objects, so this is the
/// one process-wide state; everything here is safe to call from a handler's
/// point of view (fixed buffers, no allocation in the handler).

/// Installs the handlers. SIGPIPE is ignored: a refused write to the
/// redirected output is passed over, not fatal.
void InstallEmergencyHandlers();

/// A file to delete if the run ends before ClearPartialOutput; an absolute path.
void SetPartialOutput(std::string_view path);
void ClearPartialOutput();

}  // namespace kelmar
