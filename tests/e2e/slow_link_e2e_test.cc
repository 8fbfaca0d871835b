// A terminal at the end of a slow link: its cursor report comes late, or never.
#include <chrono>
#include <thread>

#include "scenario.h"

namespace kelmar::testing {
namespace {

bool Asked(PtySession& session) {
  return session.WaitUntil([&] { return session.output().find("\x1b[6n") != std::string::npos; });
}

TEST(SlowLinkE2e, AReportThatTakes600MsPlacesTheListingWhereTheCursorStood) {
  for (int rows : {24, 25}) {
    SCOPED_TRACE(rows);
    FiveArchives run([&](PtyOptions& options) {
      options.rows = rows;
      options.hold_answers = true;
    });
    PtySession& session = run.session;
    ASSERT_TRUE(Asked(session));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    session.ReleaseAnswers();
    ASSERT_TRUE(WaitForPrompt(session, 8)) << session.Dump();
    EXPECT_EQ(session.RowBytes(1), Padded("$ kelmar"));
    EXPECT_EQ(session.RowBytes(2).substr(0, 3), "C:\\") << session.Dump();
    session.Send("serif\r");
    ExpectEnded(session, 0);
    EXPECT_EQ(session.PendingInput(), 0) << "left for the shell";
  }
}

TEST(SlowLinkE2e, ATerminalThatNeverAnswersCostsNoWaitAtTheEnd) {
  FiveArchives run([](PtyOptions& options) {
    options.rows = 24;
    options.hold_answers = true;
  });
  PtySession& session = run.session;
  ASSERT_TRUE(Asked(session));
  // Taken to stand on the last row: the listing scrolls up from there.
  ASSERT_TRUE(WaitForPrompt(session, 24)) << session.Dump();
  const auto enter = std::chrono::steady_clock::now();
  session.Send("serif\r");
  ExpectEnded(session, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - enter, std::chrono::milliseconds(800));
  EXPECT_TRUE(ReadBytes(run.dir / "fixed.sit") == RepairedBytes(PatternBytes(2500)));
}

}  // namespace
}  // namespace kelmar::testing
