#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "screens/title_screen.h"
#include "support/pty_session.h"
#include "support/test_data.h"

namespace kelmar::testing {

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

/// The file's bytes, or "<missing>".
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

/// The first row that contains `text` (UTF-8), or 0.
inline int RowWith(const PtySession& session, std::string_view text, int rows = 25) {
  for (int row = 1; row <= rows; ++row) {
    if (session.RowUtf8(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

/// Cell by cell: the 23 title rows, the cursor at the start of row 24.
inline void ExpectTitleScreen(const PtySession& session) {
  const std::vector<std::string>& rows = TitleScreenRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(session.RowBytes(static_cast<int>(i) + 1), Padded(rows[i])) << "row " << i + 1 << "\n"
                                                                          << session.Dump();
  }
  EXPECT_EQ(session.RowBytes(24), Padded(""));
  EXPECT_EQ(session.cursor_row(), 24);
  EXPECT_EQ(session.cursor_column(), 1);
}

/// The four lines on rows 10 to 13 of a cleared screen, the cursor on row 14.
inline void ExpectFailureScreen(const PtySession& session) {
  for (int row = 1; row <= 9; ++row) {
    ASSERT_EQ(session.RowBytes(row), Padded("")) << "row " << row << "\n" << session.Dump();
  }
  EXPECT_EQ(session.RowBytes(10), Padded("Something isn't right. ")) << session.Dump();
  EXPECT_EQ(session.RowBytes(11), Padded(""));
  EXPECT_EQ(session.RowBytes(12),
            Padded("Perhaps you misspelled the file name, or there aren't any"));
  EXPECT_EQ(session.RowBytes(13),
            Padded(".SIT files in this directory.  Correct the problem and try again."));
  EXPECT_EQ(session.cursor_row(), 14);
  EXPECT_EQ(session.cursor_column(), 1);
}

/// The run ended by itself with `code`, and the terminal is as it was.
inline void ExpectEnded(PtySession& session, int code) {
  ExitStatus status = session.WaitExit();
  ASSERT_TRUE(status.exited) << "signal " << status.signal << "\n" << session.Dump();
  EXPECT_EQ(status.code, code) << session.Dump();
  EXPECT_TRUE(SameSettings(session.Settings(), session.settings_before()));
  EXPECT_TRUE(session.screen().cursor_visible());
}

}  // namespace kelmar::testing
