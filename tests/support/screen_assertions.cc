/*
 * Compares a captured screen with the two fixed screens the tests expect, row by row, each
 * expected text padded to 80 columns first. ASSERT_EQ leaves only the helper at the first wrong
 * row, not the calling test, while the EXPECT_EQ checks all get reported.
 */
#include "support/screen_assertions.h"

#include <gtest/gtest.h>

#include "screens/title_screen.h"
#include "support/test_data.h"

namespace kelmar::testing {

void ExpectTitleScreen(const ScreenView& screen) {
  const std::vector<std::string>& rows = TitleScreenRows();
  ASSERT_EQ(rows.size(), 23u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The vector counts from 0 and the screen from 1, so rows[0] is checked against row 1 and
    // rows[22] against row 23.
    ASSERT_EQ(screen.row(static_cast<int>(i) + 1), Padded(rows[i])) << "row " << i + 1 << "\n"
                                                                    << screen.dump;
  }
  EXPECT_EQ(screen.row(24), Padded("")) << screen.dump;
  EXPECT_EQ(screen.cursor_row, 24);
  EXPECT_EQ(screen.cursor_column, 1);
}

void ExpectFailureScreen(const ScreenView& screen) {
  for (int row = 1; row <= 9; ++row) {
    ASSERT_EQ(screen.row(row), Padded("")) << "row " << row << "\n" << screen.dump;
  }
  EXPECT_EQ(screen.row(10), Padded("Something isn't right. ")) << screen.dump;
  EXPECT_EQ(screen.row(11), Padded(""));
  EXPECT_EQ(screen.row(12), Padded("Perhaps you misspelled the file name, or there aren't any"));
  EXPECT_EQ(screen.row(13),
            Padded(".SIT files in this directory.  Correct the problem and try again."));
  EXPECT_EQ(screen.cursor_row, 14);
  EXPECT_EQ(screen.cursor_column, 1);
}

}  // namespace kelmar::testing
