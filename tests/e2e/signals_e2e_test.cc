#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "scenario.h"
#include "support/unnamed_output.h"

namespace kelmar::testing {
namespace {

// No core file of a signal that dumps one lands in the test's directory.
void NoCoreFiles() {
  struct rlimit none {};
  setrlimit(RLIMIT_CORE, &none);
}

// Every signal whose default action ends the process, but SIGKILL, which
// nothing can catch, and SIGPIPE and SIGXFSZ, which the run ignores.
std::vector<int> TerminatingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                              SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT,
                              SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
  return signals;
}

std::string SignalName(const ::testing::TestParamInfo<int>& info) {
  const char* abbrev = sigabbrev_np(info.param);
  std::string name =
      "SIG" + std::string(abbrev != nullptr ? abbrev : "") + "_" + std::to_string(info.param);
  for (char& c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
  }
  return name;
}

// The terminal as it was before the run: settings, cursor shown.
void ExpectTerminalBack(const PtySession& session) {
  EXPECT_TRUE(SameSettings(session.Settings(), session.settings_before())) << "still raw";
  EXPECT_TRUE(session.screen().cursor_visible()) << session.Dump();
}

class SignalAtThePromptE2e : public ::testing::TestWithParam<int> {};

TEST_P(SignalAtThePromptE2e, GivesTheTerminalBackAndEndsOfTheSignal) {
  const int signal_number = GetParam();
  FiveArchives run([](PtyOptions& options) { options.in_child = NoCoreFiles; });
  PtySession& session = run.session;
  ASSERT_TRUE(WaitForPrompt(session, 8)) << session.Dump();
  session.Send("se");
  ASSERT_TRUE(session.WaitForText(8, ".SIT to Convert: se")) << session.Dump();
  ASSERT_FALSE(SameSettings(session.Settings(), session.settings_before())) << "not in raw mode";

  session.Kill(signal_number);
  const ExitStatus status = session.WaitExit();
  // A shell reports this as exit code 128 + the signal's number.
  EXPECT_FALSE(status.exited);
  EXPECT_EQ(status.signal, signal_number);
  ExpectTerminalBack(session);
  EXPECT_EQ(session.cursor_row(), 8);
  EXPECT_EQ(session.cursor_column(), 20);
}

INSTANTIATE_TEST_SUITE_P(Every, SignalAtThePromptE2e, ::testing::ValuesIn(TerminatingSignals()),
                         SignalName);

// An archive whose copy takes long enough to be caught in the middle.
constexpr std::uintmax_t kBigArchive = std::uintmax_t{1} << 30;

// The size of the first file in `dir` other than `input`, or 0.
class SignalMidCopyE2e : public ::testing::TestWithParam<int> {};

TEST_P(SignalMidCopyE2e, GivesTheTerminalBackAndEndsOfTheSignal) {
  const int signal_number = GetParam();
  TempDir dir;
  std::filesystem::resize_file(
      [&] {
        WriteBytes(dir / "BIG.SIT", PatternBytes(2500));
        return dir / "BIG.SIT";
      }(),
      kBigArchive);
  PtyOptions options = InDirectory(dir.path(), {"BIG"});
  options.in_child = NoCoreFiles;
  PtySession session(options);
  // Held still once the copy has begun, so that the signal comes in its middle.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (OutputBeingWrittenSize(dir.path()).value_or(0) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  session.Kill(SIGSTOP);
  ASSERT_TRUE(session.WaitStopped()) << session.Dump();
  const std::uintmax_t copied = OutputBeingWrittenSize(dir.path()).value_or(0);
  ASSERT_GT(copied, 0u);
  ASSERT_LT(copied, kBigArchive) << "the copy was over";
  ASSERT_FALSE(SameSettings(session.Settings(), session.settings_before())) << "not in raw mode";

  session.Kill(signal_number);
  session.Kill(SIGCONT);
  const ExitStatus status = session.WaitExit();
  EXPECT_FALSE(status.exited);
  EXPECT_EQ(status.signal, signal_number);
  ExpectTerminalBack(session);
}

INSTANTIATE_TEST_SUITE_P(Every, SignalMidCopyE2e, ::testing::ValuesIn(TerminatingSignals()),
                         SignalName);

TEST(SignalsE2e, AWriteOverTheFileSizeLimitIsAFailedWrite) {
  TempDir dir;
  FiveArchivesAndADirectory(dir);
  PtyOptions options = InDirectory(dir.path(), {"SERIF"});
  options.in_child = [] {
    struct rlimit none {};
    setrlimit(RLIMIT_FSIZE, &none);
  };
  PtySession session(options);
  // Not killed by SIGXFSZ: the write failed (Disk full), the failure screen.
  ExpectEnded(session, 1);
  ExpectFailureScreen(session);
  EXPECT_FALSE(std::filesystem::exists(dir / "fixed.sit"));
}

class SignalsAtThePromptE2e : public AtThePrompt {};

TEST_F(SignalsAtThePromptE2e, SigtermEndsARunWhoseTerminalNobodyReads) {
  // From here on nobody reads the terminal. Each Ctrl-T redraws the last
  // row, until the terminal's buffers are full and the run is held in a write.
  const std::string toggles(200, '\x14');
  int input = -1;
  int output = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    session.Send(toggles);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int input_now = session.PendingInput();
    const int output_now = session.PendingOutput();
    if (input_now > 0 && input_now == input && output_now == output) break;
    input = input_now;
    output = output_now;
  }
  ASSERT_GT(input, 0) << "the run still reads its keys";
  ASSERT_FALSE(session.WaitExitUnread(std::chrono::milliseconds(0)).exited);

  const auto killed = std::chrono::steady_clock::now();
  session.Kill(SIGTERM);
  const ExitStatus status = session.WaitExitUnread(std::chrono::seconds(5));
  EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(1));
  EXPECT_EQ(status.signal, SIGTERM);
  EXPECT_TRUE(SameSettings(session.Settings(), session.settings_before()));
}

// Keys typed while the run was stopped went through cooked mode: their Enter
// came as a line feed, and the terminal echoed them.
TEST_F(SignalsAtThePromptE2e, AnAnswerTypedWhileStoppedIsTakenAfterTheContinue) {
  session.Send("se");
  ASSERT_TRUE(session.WaitForText(8, ".SIT to Convert: se")) << session.Dump();
  session.Kill(SIGTSTP);
  ASSERT_TRUE(session.WaitStopped()) << session.Dump();
  session.Send("rif\r");
  session.Kill(SIGCONT);
  ExpectEnded(session, 0);
  ExpectTitleScreen(session);
  EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == RepairedBytes(PatternBytes(2500)));
}

TEST_F(SignalsAtThePromptE2e, KeysTypedWhileStoppedLeaveNoEchoAfterTheContinue) {
  session.Send("se");
  ASSERT_TRUE(session.WaitForText(8, ".SIT to Convert: se")) << session.Dump();
  const struct termios running = session.Settings();
  session.Kill(SIGTSTP);
  ASSERT_TRUE(session.WaitStopped()) << session.Dump();
  // Ctrl-X: cooked mode echoes each as two cells, "^X", past the row's end;
  // the run shows its glyph in one.
  const std::string ctrl_x(40, '\x18');
  session.Send(ctrl_x);
  ASSERT_TRUE(session.WaitForText(9, "^X^X")) << session.Dump();
  session.Kill(SIGCONT);
  ASSERT_TRUE(session.WaitUntil([&] {
    return SameSettings(session.Settings(), running) &&
           session.RowBytes(8) == Padded(".SIT to Convert: se" + ctrl_x) &&
           session.cursor_column() == 60;
  })) << session.Dump();
  EXPECT_EQ(session.RowBytes(9), Padded("")) << session.Dump();
  session.Send("\x15serif\r");  // Ctrl-U erases the answer
  ExpectEnded(session, 0);
  EXPECT_TRUE(ReadBytes(dir / "fixed.sit") == RepairedBytes(PatternBytes(2500)));
}

TEST(SignalsE2e, NoWakePipeIsAStartUpFailure) {
  TempDir dir;
  FiveArchivesAndADirectory(dir);
  PtyOptions options = InDirectory(dir.path());
  // The screen is /dev/tty, which the run opens itself.
  options.stdout_path = dir / "out.txt";
  options.in_child = [] {
    // Room for two more descriptors: /dev/tty takes one, and the wake pipe
    // finds no room. (A sanitizer's checks pass through a pipe of their own
    // before that, so the room cannot be smaller.)
    int free_seen = 0;
    rlim_t limit = 0;
    for (int fd = 0; fd < 1024 && limit == 0; ++fd) {
      if (fcntl(fd, F_GETFD) == -1 && ++free_seen == 2) limit = static_cast<rlim_t>(fd) + 1;
    }
    struct rlimit room {};
    room.rlim_cur = room.rlim_max = limit;
    setrlimit(RLIMIT_NOFILE, &room);
  };
  PtySession session(options);
  const ExitStatus status = session.WaitExit();
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 255);
  // One line on standard error, nothing else on the terminal.
  EXPECT_EQ(session.output().rfind("kelmar: no pipe for the terminal's signals: ", 0), 0u)
      << session.output();
  EXPECT_EQ(std::count(session.output().begin(), session.output().end(), '\n'), 1)
      << session.output();
  EXPECT_TRUE(SameSettings(session.Settings(), session.settings_before()));
  EXPECT_EQ(ReadBytes(dir / "out.txt"), "");
}

}  // namespace
}  // namespace kelmar::testing
