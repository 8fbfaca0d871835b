#pragma once

#include "console/console_output.h"

namespace kelmar {

/// Writes the failure screen's four lines from row 10 of a cleared screen.
void DrawFailureLines(ConsoleOutput& output);

}  // namespace kelmar
