#pragma once

#include "console/console.h"

namespace kelmar {

/// Writes the failure screen's four lines from row 10 of a cleared screen.
void DrawFailureLines(Console& console);

}  // namespace kelmar
