/*
 * Drives whole runs of the program on a pseudo-terminal, from the file prompt to the exit status,
 * the final screen and the repaired output in fixed.sit. Most tests send keys, wait until the
 * emulated screen shows their effect, and only then compare rows or send more, because the program
 * answers in its own time. Others take the answer from a redirected file, where no key is read.
 * Rows and columns count from 1.
 */
#include <sys/stat.h>

#include <filesystem>

#include "scenario.h"
#include "screens/title_screen.h"
#include "support/temp_dir.h"

namespace kelmar::testing {
namespace {

// Tests on this fixture start with the listing of five archives and a directory shown and the
// prompt waiting on row 8, so they send keys without waiting first.
class InteractiveE2e : public AtThePrompt {};

TEST_F(InteractiveE2e, ListingThenATypedBaseNameIsRepaired) {
  EXPECT_EQ(session.RowBytes(1), Padded("$ kelmar"));
  // Each entry takes 18 columns, so four fill 72 of the 80 and a fifth name goes to the next row.
  EXPECT_EQ(session.RowBytes(3),
            Padded("A       .SIT      ARCHIVE1.SIT      OLD     .SIT<DIR> SANS    .SIT"));
  EXPECT_EQ(session.RowBytes(4), Padded("SERIF   .SIT      ZAPF    .SIT"));
  // The number of free bytes depends on the disk, so only the leading blank and the fixed words
  // are compared.
  EXPECT_EQ(session.RowUtf8(5).rfind(' ', 0), 0u);
  EXPECT_NE(session.RowUtf8(5).find(" Bytes free"), std::string::npos);
  EXPECT_EQ(session.RowBytes(6), Padded(""));
  EXPECT_EQ(session.RowBytes(7), Padded(""));
  EXPECT_EQ(session.cursor_row(), 8);
  // The prompt takes 17 columns, its last a blank, so the answer begins in column 18.
  EXPECT_EQ(session.cursor_column(), 18);
  EXPECT_TRUE(session.screen().cursor_visible());
  // The directory line is the working directory in DOS form.
  std::string dos_dir = "C:" + dir.path();
  // For example, /tmp/ab is expected as C:\TMP\AB.
  for (char& c : dos_dir) c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
  EXPECT_EQ(session.RowBytes(2), Padded(dos_dir));

  session.Send("serif\r");
  ExpectEnded(session, 0);
  ExpectTitleScreen(session);
  EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == RepairedBytes(PatternBytes(2500)));
}

// A subdirectory alone doesn't count as an archive, so the notice appears although OTHER exists.
// The answer other/fonts must still find OTHER/FONTS.SIT: letter case is ignored and the extension
// is added.
TEST(EmptyDirectoryE2e, ShowsTheNoticeOnRow5AndThePromptOnRow10) {
  TempDir dir;
  std::filesystem::create_directory(dir / "OTHER");
  const std::string input = PatternBytes(700);
  WriteBytes(dir / "OTHER/FONTS.SIT", input);
  PtySession session(InDirectory(dir.path()));
  ASSERT_TRUE(WaitForPrompt(session, 10)) << session.Dump();
  EXPECT_EQ(session.RowBytes(5), Padded("No .SIT files in this directory!"));
  // Rows 5 and 10 are left out because they hold the notice and the prompt.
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
  // The new length of 2600 tells this archive from the 2500-byte ones beside it, so a repair of
  // the wrong file would fail the last check.
  WriteBytes(dir / "SANS.SIT", sans);
  session.Send("zzz");
  ASSERT_TRUE(session.WaitForText(8, ".SIT to Convert: zzz")) << session.Dump();
  // Esc alone (what follows at once would make it Alt with that key): the
  // answer is erased.
  session.Send("\x1b");
  // This wait also keeps the next key from following Esc at once, which would turn the two into an
  // Alt combination.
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
  // The prompt's own blank and the four inserted ones make five before the name. Had End left
  // insert mode on, the text would be the same here, since ns goes after the last character.
  ASSERT_TRUE(session.WaitForText(8, ".SIT to Convert:     sans")) << session.Dump();
  session.Send("\r");
  ExpectEnded(session, 0);
  EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == RepairedBytes(sans));
}

// The comma makes the answer invalid. The refused line stays on row 8, the message comes two rows
// below it, and a new prompt on row 11 takes the next answer.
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

// An empty answer is a normal end with status 0, but it must not create an output file.
TEST_F(InteractiveE2e, EnterAloneEndsOnTheTitleScreen) {
  session.Send("\r");
  ExpectEnded(session, 0);
  ExpectTitleScreen(session);
  EXPECT_FALSE(std::filesystem::exists(dir / "fixed.sit"));
}

TEST_F(InteractiveE2e, CtrlCAfterThreeCharactersBreaksWithTheWaitPrompt) {
  session.Send("abc");
  // *Break* must still follow the whole answer; written at the cursor, it would overwrite the b
  // and c.
  session.Send("\x1b[D\x1b[D");  // the cursor back inside the answer
  session.Send("\x03");
  ASSERT_TRUE(session.WaitForText(9, "Hit any key to return to system")) << session.Dump();
  EXPECT_EQ(session.RowBytes(8), Padded(".SIT to Convert: abc*Break*"));
  // Besides showing that the program waits, these 600 ms outlast the pause in which typed keys are
  // dropped, so the x sent next is the key that ends the run.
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
  // Ten labels of 8 columns each fill the row's 80.
  EXPECT_EQ(session.RowBytes(25),
            "1       2       3       4       5       6       7       8       9       10      ");
  // Drawing row 25 must leave the cursor at the answer.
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

TEST_F(InteractiveE2e, AfterABreakTheWaitDropsKeysTypedDuringItsPauseWithTheCursorHidden) {
  session.Send("abc");
  session.Send("\x03");
  ASSERT_TRUE(session.WaitForText(9, "Hit any key to return to system")) << session.Dump();
  // Typed at once, within the pause: dropped, so the wait goes on.
  session.Send("x");
  EXPECT_FALSE(session.screen().cursor_visible());
  // The run would have ended within this time had the x been kept. Once the time is over the pause
  // is too, and the q below counts.
  EXPECT_FALSE(session.WaitExit(std::chrono::milliseconds(600)).exited)
      << "a key typed during the pause ended the wait";
  EXPECT_FALSE(session.screen().cursor_visible()) << "the cursor is shown during the wait";
  session.Send("q");
  ExpectEnded(session, 0);
}

TEST_F(InteractiveE2e, ControlAndLoneHighBytesAreShownAsTheirGlyphs) {
  // Ctrl-A is the smiling face; lone bytes 128 and 254, which begin no UTF-8 character, are
  // Ç and the small square.
  session.Send(
      "A\x01"
      "B");
  session.Send("\x80");
  session.Send("\xFE");
  ASSERT_TRUE(session.WaitForText(8,
                                  ".SIT to Convert: A\u263A"
                                  "B\u00C7\u25A0"))
      << session.Dump();
  // Five bytes make five glyphs of one column each: 18 + 5 = 23.
  EXPECT_EQ(session.cursor_column(), 23);
}

TEST_F(InteractiveE2e, HomeThenEndOnAnAnswerThatFillsItsRowKeepsEveryCharacter) {
  // 63 bytes after the 17 of the prompt reach column 80.
  const std::string answer = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_";
  session.Send(answer);
  // The 80th character moves the cursor to column 1 of the next row, although nothing is written
  // there.
  ASSERT_TRUE(session.WaitUntil([&] { return session.cursor_row() == 9; })) << session.Dump();
  session.Send("\x1b[H");
  ASSERT_TRUE(session.WaitUntil([&] { return session.cursor_column() == 18; })) << session.Dump();
  EXPECT_EQ(session.cursor_row(), 8);
  session.Send("\x1b[F");
  ASSERT_TRUE(session.WaitUntil([&] { return session.cursor_row() == 9; })) << session.Dump();
  EXPECT_EQ(session.cursor_column(), 1);
  // Whatever comes late is in by now.
  session.WaitUntil([] { return false; }, std::chrono::milliseconds(100));
  // Prompt and answer fill all 80 columns, so the expected row needs no padding.
  EXPECT_EQ(session.RowBytes(8), kPrompt + answer) << session.Dump();
  EXPECT_EQ(session.RowBytes(9), Padded(""));
}

TEST(SilentTerminalE2e, CtrlJAsTheFirstKeyIsNoEnter) {
  // A terminal that never answers where its cursor is, so that the first byte the run reads is
  // the key: only a line feed typed before the run is Enter.
  FiveArchives run([](PtyOptions& options) { options.hold_answers = true; });
  PtySession& session = run.session;
  // Without a cursor report the prompt is expected on row 24, not on row 8 as in the fixture's
  // tests.
  ASSERT_TRUE(WaitForPrompt(session, 24)) << session.Dump();
  session.Send("\n");
  EXPECT_FALSE(session.WaitExit(std::chrono::milliseconds(400)).exited) << session.Dump();
  // The run still takes a full answer after the line feed, which shows that it neither ended the
  // input nor spoiled the name.
  session.Send("sans\r");
  ExpectEnded(session, 0);
  EXPECT_TRUE(ReadBytes(run.dir / "fixed.sit") == RepairedBytes(PatternBytes(2500)));
}

// In a file, unlike at the keyboard, a line feed ends the answer.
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

// Input that ends before any line is a failure with status 1, whereas an empty line ends with
// status 0.
TEST(RedirectedInputE2e, DevNullEndsOnTheFailureScreen) {
  FiveArchives run([](PtyOptions& options) { options.stdin_path = "/dev/null"; });
  PtySession& session = run.session;
  const TempDir& dir = run.dir;
  ExpectEnded(session, 1);
  ExpectFailureScreen(session);
  EXPECT_FALSE(std::filesystem::exists(dir / "fixed.sit"));
}

}  // namespace
TEST(RedirectedInputE2e, EnterAloneWritesNoFileNameEnteredToRedirectedOutput) {
  FiveArchives run([](PtyOptions& options) {
    WriteBytes(options.cwd + "/answer.txt", "\n");
    options.stdin_path = options.cwd + "/answer.txt";
    options.stdout_path = options.cwd + "/out.txt";
  });
  ExpectEnded(run.session, 0);
  std::string title;
  for (const std::string& row : TitleScreenRows()) title += row + "\r\n";
  const std::string out = ReadBytes(run.dir / "out.txt");
  const std::string expected = ".SIT to Convert: \r\n\r\nNo file name entered.\r\n" + title;
  // Only the end of the output is compared, as the listing before it varies with directory and
  // disk. This check must come first: with a shorter output the unsigned subtraction below would
  // wrap around and substr would throw.
  ASSERT_GE(out.size(), expected.size()) << out;
  EXPECT_EQ(out.substr(out.size() - expected.size()), expected) << out;
  EXPECT_FALSE(std::filesystem::exists(run.dir / "fixed.sit"));
}

}  // namespace kelmar::testing
