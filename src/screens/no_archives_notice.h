#pragma once

#include "console/console_output.h"

namespace kelmar {

/// Clears the screen and writes "No .SIT files in this directory!" on row 5,
/// with the two blank lines below it.
void DrawNoArchivesNotice(ConsoleOutput& output);

}  // namespace kelmar
