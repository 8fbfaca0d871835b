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
std::uintmax_t OutputSize(const TempDir& dir, const std::string& input) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path(), error)) {
    if (entry.path().filename() == input) continue;
    std::uintmax_t size = entry.file_size(error);
    if (!error && size > 0) return size;
  }
  return 0;
}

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
  while (OutputSize(dir, "BIG.SIT") == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  session.Kill(SIGSTOP);
  ASSERT_TRUE(session.WaitStopped()) << session.Dump();
  const std::uintmax_t copied = OutputSize(dir, "BIG.SIT");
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

}  // namespace
}  // namespace kelmar::testing
