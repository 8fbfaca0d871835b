#pragma once

#include <string>
#include <vector>

#include "console/console_output.h"

namespace kelmar {

/// The 23 rows of the title and help screen, 76 code page 437 bytes each.
const std::vector<std::string>& TitleScreenRows();

/// Clears the screen and draws the title rows from the top left; the cursor is
/// left at the start of the row below them.
void DrawTitleScreen(ConsoleOutput& output);

}  // namespace kelmar
