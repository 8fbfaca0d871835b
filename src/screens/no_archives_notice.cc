#include "screens/no_archives_notice.h"

namespace kelmar {
namespace {

constexpr char kNoArchives[] = "No .SIT files in this directory!";
constexpr int kNoticeRow = 5;

}  // namespace

void DrawNoArchivesNotice(Console& console) {
  console.ClearScreen();
  console.LocateCursor(kNoticeRow, 1);
  console.PrintLine(kNoArchives);
  console.PrintLine("");
  console.PrintLine("");
}

}  // namespace kelmar
