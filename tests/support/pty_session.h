#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/emulator.h"

namespace kelmar::testing {

/// How to start the program under test.
struct PtyOptions {
  std::vector<std::string> args;  // after the program's name
  std::string cwd;                // working directory
  int rows = 25;
  int columns = 80;
  std::optional<std::string> stdin_path;   // standard input from this file
  std::optional<std::string> stdout_path;  // standard output to this file
  std::string start_text;                  // fed to the emulator first, to leave a cursor somewhere
  std::string typed_ahead;                 // typed before the program starts, under cooked mode
  bool hold_answers = false;               // the terminal's answers wait for ReleaseAnswers
  // As GNU screen: the terminal knows no device control string, answers none, and shows the
  // text of each ("$q q" for a question of the cursor's style).
  bool prints_device_control_strings = false;
  std::string locale = "C.UTF-8";  // LC_ALL of the program
  std::string term = "xterm";      // TERM in the program's environment
  std::function<void()> in_child;  // runs in the child right before the program: limits
  std::function<void(struct termios&)> adjust_settings;  // the terminal's settings before the start
  std::uint8_t erase = 127;                              // the terminal's erase byte (stty erase)
  std::vector<int> closed;  // standard descriptors the program starts without
};

/// How the program ended.
struct ExitStatus {
  bool exited = false;
  int code = -1;   // when exited
  int signal = 0;  // when killed by a signal
};

/// The real binary on a pseudo-terminal, mirrored by a terminal emulator
/// (libvterm) that answers its queries as a terminal would. The harness
/// keeps the slave open, so the terminal's settings can be compared before
/// and after the run.
class PtySession {
 public:
  explicit PtySession(const PtyOptions& options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  /// Types bytes as the keyboard would.
  void Send(std::string_view bytes);
  /// Pumps output until `done` holds; false when `timeout` passes first.
  bool WaitUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
  /// Waits until `row` (from 1) contains `text` (UTF-8).
  bool WaitForText(int row, std::string_view text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
  /// Waits for the program to end; the status says how.
  ExitStatus WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  /// Whether the program has ended (as far as output pumped so far tells).
  bool exited() const { return status_.has_value(); }
  /// Sends a signal to the program.
  void Kill(int signal_number);
  /// Waits for the program to end without reading what it writes, as a
  /// terminal that nobody reads.
  ExitStatus WaitExitUnread(std::chrono::milliseconds timeout);
  /// Reads what the program writes `chunk` bytes at a time, pausing `pause` after each read, as
  /// a slow link drains a full buffer, until the program has ended and nothing is left.
  void DrainSlowly(std::size_t chunk, std::chrono::microseconds pause,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));
  /// How many bytes the program wrote that the terminal has not read yet.
  int PendingOutput() const;
  /// Waits until the program is stopped by a signal.
  bool WaitStopped(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  /// Gives the terminal a new size, as its user would by resizing the window.
  void Resize(int rows, int columns);
  /// Sends the first `bytes` of the terminal's held answers (all by default).
  void ReleaseAnswers(std::size_t bytes = std::string::npos);
  /// How many bytes wait in the terminal's input, unread: what a shell
  /// would read next.
  int PendingInput() const;
  /// The program's process.
  pid_t pid() const { return pid_; }
  /// Every byte the program wrote to the terminal so far.
  const std::string& output() const { return output_; }

  /// The terminal the program drew on.
  const Emulator& screen() const { return emulator_; }
  std::string RowUtf8(int row) const { return emulator_.RowUtf8(row); }
  std::string RowBytes(int row) const { return emulator_.RowBytes(row); }
  int cursor_row() const { return emulator_.cursor_row(); }
  int cursor_column() const { return emulator_.cursor_column(); }
  std::string Dump() const { return emulator_.Dump(); }

  /// The settings of the terminal now, and as they were before the start.
  struct termios Settings() const;
  const struct termios& settings_before() const { return before_; }

 private:
  bool Pump(int timeout_ms);
  /// Feeds the program's bytes to the emulator, each device control string as its text where
  /// the terminal prints them.
  void Show(std::string_view bytes);
  void Reap();

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
  Emulator emulator_;
  std::string output_;
  bool hold_answers_ = false;
  std::string held_answers_;
  bool prints_device_control_strings_ = false;
  enum class Control { kText, kEscape, kString, kStringEscape } control_ = Control::kText;
  struct termios before_ {};
};

/// Runs the program with no terminal at all (a new session, as under
/// setsid) in `cwd`, with the standard descriptors in `closed` closed, and
/// waits for it to end.
ExitStatus RunWithoutTerminal(const std::vector<std::string>& args, const std::string& cwd,
                              const std::vector<int>& closed);

/// Starts the program as RunWithoutTerminal does, without waiting; gives its process id.
/// The program under test, where any user may run it.
const std::string& ProgramPath();

pid_t StartWithoutTerminal(const std::vector<std::string>& args, const std::string& cwd,
                           const std::vector<int>& closed = {});
/// Waits for a process that StartWithoutTerminal started.
ExitStatus WaitForExit(pid_t pid);
/// Waits until a process that StartWithoutTerminal started stops (true) or ends (false; its
/// status is then gone).
bool WaitForStop(pid_t pid);

/// True when the two settings agree in every field a program could change.
bool SameSettings(const struct termios& a, const struct termios& b);

}  // namespace kelmar::testing
