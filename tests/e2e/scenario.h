#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/pty_session.h"
#include "support/screen_assertions.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace kelmar::testing {

inline constexpr char kPrompt[] = ".SIT to Convert: ";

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

/// The program in `dir` with `args`, on a 25 x 80 terminal with a shell's
/// line above the cursor.
inline PtyOptions InDirectory(const std::string& cwd, std::vector<std::string> args = {}) {
  PtyOptions options;
  options.args = std::move(args);
  options.cwd = cwd;
  options.start_text = "$ kelmar\r\n";
  return options;
}

/// Five archives of 2500 pattern bytes and a directory that "*.sit" lists.
inline void FiveArchivesAndADirectory(const TempDir& dir) {
  for (const char* name : {"ARCHIVE1.SIT", "SERIF.SIT", "A.SIT", "SANS.SIT", "ZAPF.SIT"}) {
    WriteBytes(dir / name, PatternBytes(2500));
  }
  std::filesystem::create_directory(dir / "OLD.SIT");
}

/// The prompt stands on `row` and the program waits for a key, with the cursor shown.
inline bool WaitForPrompt(PtySession& session, int row) {
  return session.WaitUntil([&] {
    return session.RowUtf8(row).rfind(kPrompt, 0) == 0 && session.screen().cursor_visible();
  });
}

/// An interactive run over five archives; the listing leaves the prompt on row 8.
struct FiveArchives {
  explicit FiveArchives(const std::function<void(PtyOptions&)>& adjust = {})
      : session(Start(dir, adjust)) {}

  static PtyOptions Start(const TempDir& dir, const std::function<void(PtyOptions&)>& adjust) {
    FiveArchivesAndADirectory(dir);
    PtyOptions options = InDirectory(dir.path());
    if (adjust) adjust(options);
    return options;
  }

  TempDir dir;
  PtySession session;
};

/// Interactive runs over five archives, each waiting at the prompt on row 8
/// when its test begins.
class AtThePrompt : public ::testing::Test {
 protected:
  AtThePrompt() : session(FiveArchives::Start(dir, {})) {}
  void SetUp() override { ASSERT_TRUE(WaitForPrompt(session, 8)) << session.Dump(); }

  TempDir dir;
  PtySession session;
};

/// The first row that contains `text` (UTF-8), or 0.
inline int RowWith(const PtySession& session, std::string_view text, int rows = 25) {
  for (int row = 1; row <= rows; ++row) {
    if (session.RowUtf8(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

inline ScreenView ViewOf(const PtySession& session) {
  return {[&session](int row) { return session.RowBytes(row); }, session.cursor_row(),
          session.cursor_column(), session.Dump()};
}

inline void ExpectTitleScreen(const PtySession& session) {
  kelmar::testing::ExpectTitleScreen(ViewOf(session));
}

inline void ExpectFailureScreen(const PtySession& session) {
  kelmar::testing::ExpectFailureScreen(ViewOf(session));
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
