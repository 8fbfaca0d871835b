#include <sys/stat.h>

#include <filesystem>

#include "scenario.h"
#include "support/temp_dir.h"

namespace kelmar::testing {
namespace {

class InteractiveE2e : public AtThePrompt {};

TEST_F(InteractiveE2e, ListingThenATypedBaseNameIsRepaired) {
  EXPECT_EQ(session.RowBytes(1), Padded("$ kelmar"));
  EXPECT_EQ(session.RowBytes(3),
            Padded("A       .SIT      ARCHIVE1.SIT      OLD     .SIT<DIR> SANS    .SIT"));
  EXPECT_EQ(session.RowBytes(4), Padded("SERIF   .SIT      ZAPF    .SIT"));
  EXPECT_EQ(session.RowUtf8(5).rfind(' ', 0), 0u);
  EXPECT_NE(session.RowUtf8(5).find(" Bytes free"), std::string::npos);
  EXPECT_EQ(session.RowBytes(6), Padded(""));
  EXPECT_EQ(session.RowBytes(7), Padded(""));
  EXPECT_EQ(session.cursor_row(), 8);
  EXPECT_EQ(session.cursor_column(), 18);
  EXPECT_TRUE(session.screen().cursor_visible());
  // The directory line is the working directory in DOS form.
  std::string dos_dir = "C:" + dir.path();
  for (char& c : dos_dir) c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
  EXPECT_EQ(session.RowBytes(2), Padded(dos_dir));

  session.Send("serif\r");
  ExpectEnded(session, 0);
  ExpectTitleScreen(session);
  EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == RepairedBytes(PatternBytes(2500)));
}

TEST(EmptyDirectoryE2e, ShowsTheNoticeOnRow5AndThePromptOnRow10) {
  TempDir dir;
  std::filesystem::create_directory(dir / "OTHER");
  const std::string input = PatternBytes(700);
  WriteBytes(dir / "OTHER/FONTS.SIT", input);
  PtySession session(InDirectory(dir.path()));
  ASSERT_TRUE(WaitForPrompt(session, 10)) << session.Dump();
  EXPECT_EQ(session.RowBytes(5), Padded("No .SIT files in this directory!"));
  for (int row : {1, 2, 3, 4, 6, 7, 8, 9, 11}) EXPECT_EQ(session.RowBytes(row), Padded("")) << row;
  EXPECT_EQ(session.cursor_column(), 18);
  // A path to an archive elsewhere; the output still lands here.
  session.Send("other/fonts\r");
  ExpectEnded(session, 0);
  ExpectTitleScreen(session);
  EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == RepairedBytes(input));
}

TEST_F(InteractiveE2e, EditedAnswerRepairsTheRightFile) {
  // The archive is read only once the answer is in.
  const std::string sans = PatternBytes(2600);
  WriteBytes(dir / "SANS.SIT", sans);
  session.Send("zzz");
  ASSERT_TRUE(session.WaitForText(8, ".SIT to Convert: zzz")) << session.Dump();
  // Esc alone (what follows at once would make it Alt with that key): the
  // answer is erased.
  session.Send("\x1b");
  ASSERT_TRUE(session.WaitUntil([&] { return session.RowBytes(8) == Padded(kPrompt); }))
      << session.Dump();
  EXPECT_EQ(session.cursor_column(), 18);
  session.Send("sxns");
  session.Send("\x7f\x7f");  // Backspace twice: "sx"
  session.Send("\x1b[D");    // Left: on the x
  session.Send("a");         // overwrites: "sa"
  session.Send("\x1b[H");    // Home
  session.Send("\x1b[2~");   // Ins
  session.Send("    ");      // four blanks in front, trimmed later
  session.Send("\x1b[F");    // End, and insert mode is off again
  session.Send("ns");
  ASSERT_TRUE(session.WaitForText(8, ".SIT to Convert:     sans")) << session.Dump();
  session.Send("\r");
  ExpectEnded(session, 0);
  EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == RepairedBytes(sans));
}

TEST_F(InteractiveE2e, RefusedAnswerBringsRedoFromStart) {
  session.Send("a,b\r");
  ASSERT_TRUE(WaitForPrompt(session, 11)) << session.Dump();
  EXPECT_EQ(session.RowBytes(8), Padded(".SIT to Convert: a,b"));
  EXPECT_EQ(session.RowBytes(9), Padded(""));
  EXPECT_EQ(session.RowBytes(10), Padded("Redo from start"));
  session.Send("a\r");
  ExpectEnded(session, 0);
  ExpectTitleScreen(session);
}

TEST_F(InteractiveE2e, EnterAloneEndsOnTheTitleScreen) {
  session.Send("\r");
  ExpectEnded(session, 0);
  ExpectTitleScreen(session);
  EXPECT_FALSE(std::filesystem::exists(dir / "fixed.sit"));
}

TEST_F(InteractiveE2e, CtrlCAfterThreeCharactersBreaksWithTheWaitPrompt) {
  session.Send("abc");
  session.Send("\x1b[D\x1b[D");  // the cursor back inside the answer
  session.Send("\x03");
  ASSERT_TRUE(session.WaitForText(9, "Hit any key to return to system")) << session.Dump();
  EXPECT_EQ(session.RowBytes(8), Padded(".SIT to Convert: abc*Break*"));
  EXPECT_FALSE(session.WaitExit(std::chrono::milliseconds(600)).exited) << "it did not wait";
  session.Send("x");
  ExpectEnded(session, 0);
  EXPECT_EQ(session.cursor_row(), 10);
  EXPECT_EQ(session.cursor_column(), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "fixed.sit"));
}

TEST_F(InteractiveE2e, CtrlTShowsAndHidesTheFunctionKeyLine) {
  session.Send("\x14");
  ASSERT_TRUE(session.WaitForText(25, "1       2       3")) << session.Dump();
  EXPECT_EQ(session.RowBytes(25),
            "1       2       3       4       5       6       7       8       9       10      ");
  EXPECT_EQ(session.cursor_row(), 8);
  EXPECT_EQ(session.cursor_column(), 18);
  session.Send("\x14");
  ASSERT_TRUE(session.WaitUntil([&] { return session.RowBytes(25) == Padded(""); }))
      << session.Dump();
  session.Send(
      "\x14"
      "a\r");  // shown again: the end hides it
  ExpectEnded(session, 0);
  EXPECT_EQ(session.RowBytes(25), Padded(""));
}

TEST(RedirectedInputE2e, AnswerFromAFileRepairs) {
  FiveArchives run([](PtyOptions& options) {
    WriteBytes(options.cwd + "/answer.txt", "zapf\n");
    options.stdin_path = options.cwd + "/answer.txt";
  });
  PtySession& session = run.session;
  const TempDir& dir = run.dir;
  ExpectEnded(session, 0);
  ExpectTitleScreen(session);
  EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == RepairedBytes(PatternBytes(2500)));
}

TEST(RedirectedInputE2e, DevNullEndsOnTheFailureScreen) {
  FiveArchives run([](PtyOptions& options) { options.stdin_path = "/dev/null"; });
  PtySession& session = run.session;
  const TempDir& dir = run.dir;
  ExpectEnded(session, 1);
  ExpectFailureScreen(session);
  EXPECT_FALSE(std::filesystem::exists(dir / "fixed.sit"));
}

}  // namespace
}  // namespace kelmar::testing
