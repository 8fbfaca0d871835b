/*
 * Keeps the title screen as UTF-8 text and turns it into code page 437 bytes for the console.
 * TitleScreenRows does the conversion once and hands out the stored rows; DrawTitleScreen prints
 * them in order on a cleared screen. Rows edited here must keep their width in characters, not in
 * source bytes.
 */
#include "screens/title_screen.h"

#include "console/cp437.h"

namespace kelmar {
namespace {

// The screen as it shows; each row is 76 characters, so none reaches the
// last column and nothing wraps.
constexpr const char* kRows[] = {
    "╔╕───────────────╒═════════════════════════════════════════════════════════╗",
    "║│   ______      │░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░║",
    "║│  /          ▐ │░╓───────────────────────────────────────────────────╖░░░║",
    "║│ ▐  Revozeza ▐ │░║ ▄▄▄▄▄▄▄▄▄▄ KELMAR  Header Fixer v1.0  ▄▄▄▄▄▄▄▄▄▄▄ ║░░░║",
    "║│ ▐  Dade     ▐ │░╟───────────────────────────────────────────────────╢▐░░║",
    "║│ ▐  Software ▐ │░║                                                   ║▐░░║",
    "║│  \\______    ▐ │░║     Repairs .SIT files with incorrect headers     ║▐░░║",
    "║│             ▐ │░║                                                   ║▐░░║",
    "║│   ▀▀▀▀▀▀▀▀▀▀▀ │░╙───────────────────────────────────────────────────╜▐░░║",
    "║╘═══════════════╛░░░░░░▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀░░║",
    "║░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░║",
    "║░╒══════════════════════════════════════════════════════════════════════╕░║",
    "║░│ KELMAR.EXE is part of the Fontlark Kit family of font-conversion     │░║",
    "║░│ routines.  It was developed to repair .SIT files whose headers are   │░║",
    "║░│ incompatible with UNSIT.EXE.  If you find this utility useful, why   │░║",
    "║░│ not register your copy?  Each registration is a sign to me that      │░║",
    "║░│ there are enough serious IBM desktop publishers out there to make my │░║",
    "║░│ efforts worthwhile.                                                  │░║",
    "║░│                                                                      │░║",
    "║░│ Remit to:  Revozeza Dade, 1418 Quarry Lane, Eastvale, OH 43071       │░║",
    "║░╘══════════════════════════════════════════════════════════════════════╛░║",
    "║░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░║",
    "╚══════════════════════════════════════════════════════════════════════════╝",
};

}  // namespace

const std::vector<std::string>& TitleScreenRows() {
  // The lambda runs on the first call only, and the vector lives until the program ends, so the
  // returned reference stays valid and later calls convert nothing.
  static const std::vector<std::string> rows = [] {
    std::vector<std::string> converted;
    // A frame character such as "║" takes three bytes in UTF-8 but one in code page 437, so only
    // the converted row has one byte for each screen column.
    for (const char* row : kRows)
      converted.push_back(Utf8ToCp437(row, Cp437Fallback::kQuestionMark, Cp437Controls::kGlyphs));
    return converted;
  }();
  return rows;
}

void DrawTitleScreen(ConsoleOutput& output) {
  output.ClearScreen();
  // PrintLine ends each line itself, so the rows stack up from the top without any cursor
  // placement.
  for (const std::string& row : TitleScreenRows()) output.PrintLine(row);
}

}  // namespace kelmar
