#pragma once

#include <string_view>

struct termios;

namespace kelmar {

/// What must be undone when the run is ended from outside (SIGTERM, SIGHUP,
/// SIGINT, SIGQUIT) or crashes: the terminal given back and a partial output
/// deleted. Signal handlers cannot reach the run's objects, so this is the
/// one process-wide state; everything here is safe to call from a handler's
/// point of view (fixed buffers, no allocation in the handler).

/// Installs the handlers. SIGPIPE is ignored: a refused write to the
/// redirected output is passed over, not fatal.
void InstallEmergencyHandlers();

/// The terminal to give back: the fd the screen is drawn on, and the fd whose
/// settings the run changed with those settings from before the run (null
/// when none were changed).
void SetEmergencyTerminal(int screen_fd, int settings_fd, const struct termios* saved);

/// The bytes that give the screen back as things stand now.
void SetEmergencyRestoreBytes(std::string_view bytes);

/// A file to delete if the run ends before ClearPartialOutput; an absolute path.
void SetPartialOutput(std::string_view path);
void ClearPartialOutput();

/// Gives the terminal back now (also used at the orderly end); safe to repeat.
void RestoreTerminalNow();

}  // namespace kelmar
