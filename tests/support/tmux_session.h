#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelmar::testing {

/// How to start the program inside tmux.
struct TmuxOptions {
  std::vector<std::string> args;  // after the program's name
  std::string cwd;                // working directory, also where tmux's files go
  int rows = 24;
  int columns = 80;
  std::string shell_before;        // shell commands run on the pane before the program
  std::string locale = "C.UTF-8";  // LC_ALL of the program
};

/// The real binary in a pane of its own tmux server (a private socket, so no
/// user's session is touched): tmux is a second, independent terminal
/// emulator, with a scrollback of its own. The server is killed on destruction.
class TmuxSession {
 public:
  /// Whether tmux can be run here.
  static bool Available();

  explicit TmuxSession(const TmuxOptions& options);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  /// Key names as send-keys takes them ("C-t", "Enter").
  void SendKeys(const std::vector<std::string>& keys);
  /// Literal text, as if typed.
  void Type(std::string_view text);

  /// The screen's rows (UTF-8, trailing blanks trimmed), from row 1.
  std::vector<std::string> Screen() const;
  /// The scrollback, oldest first, then the screen's rows.
  std::vector<std::string> ScrollbackAndScreen() const;
  /// Row `row` (from 1) of the screen.
  std::string Row(int row) const;
  /// The cursor, rows and columns from 1.
  int cursor_row() const;
  int cursor_column() const;

  /// Polls until `done` holds; false when `timeout` passes first.
  bool WaitUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  /// Waits until some row starts with `text`; gives that row, or 0.
  int WaitForRowStarting(std::string_view text,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  /// Waits for the program to end; its exit status, or nullopt when it does not end in time.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  /// Sends a signal to the program.
  void Kill(int signal_number) const;
  /// The screen, for a failed assertion's message.
  std::string Dump() const;

 private:
  /// Runs tmux on this session's socket; its standard output.
  std::string Tmux(const std::vector<std::string>& args) const;

  std::string socket_;
  std::string config_;
  std::string status_;
  std::string
      pid_file_;  // the program's process id  // the program's exit status, once it has ended
};

}  // namespace kelmar::testing
