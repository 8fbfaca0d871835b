/*
 * Prints a fixed block of text from a set row down; it does not clear the screen, so the caller
 * has to do that first.
 */
#include "screens/failure_screen.h"

namespace kelmar {
namespace {

constexpr int kFailureRow = 10;
constexpr const char* kFailureLines[] = {
    "Something isn't right. ",
    "",
    "Perhaps you misspelled the file name, or there aren't any",
    ".SIT files in this directory.  Correct the problem and try again.",
};

}  // namespace

void DrawFailureLines(ConsoleOutput& output) {
  output.LocateCursor(kFailureRow, 1);
  for (const char* line : kFailureLines) output.PrintLine(line);
}

}  // namespace kelmar
