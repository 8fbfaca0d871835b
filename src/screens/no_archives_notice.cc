/*
 * Replaces the screen with a one-line notice; the empty lines printed after it move the cursor
 * further down.
 */
#include "screens/no_archives_notice.h"

namespace kelmar {
namespace {

constexpr char kNoArchives[] = "No .SIT files in this directory!";
constexpr int kNoticeRow = 5;

}  // namespace

void DrawNoArchivesNotice(ConsoleOutput& output) {
  output.ClearScreen();
  output.LocateCursor(kNoticeRow, 1);
  output.PrintLine(kNoArchives);
  output.PrintLine("");
  output.PrintLine("");
}

}  // namespace kelmar
