/*
 * Drives the real binary inside a private tmux server and reads the results back. Keys, screen
 * text and cursor positions each go through a fresh tmux process run by Capture, so no screen is
 * cached here and waiting means polling. The program's process id and exit status take another
 * path: shell code in the pane writes them to files in the working directory, which Kill and
 * WaitExit poll.
 */
#include "support/tmux_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kelmar::testing {
namespace {

// The shell's single quotes around any text.
std::string Quoted(std::string_view text) {
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs `argv` and gives its standard output; its standard error goes to /dev/null.
std::string Capture(const std::vector<std::string>& argv) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails; the caller then sees empty output, which is how Available
    // finds that tmux is missing.
    _exit(127);
  }
  // The parent must drop its own write end, or read would never report end of file and the loop
  // below would hang.
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

bool TmuxSession::Available() { return Capture({"tmux", "-V"}).rfind("tmux", 0) == 0; }

TmuxSession::TmuxSession(const TmuxOptions& options) {
  static std::atomic<int> sessions{0};
  // The process id separates test processes running at once, and the counter separates sessions
  // within one process; the file names below build on the same string.
  socket_ = "kelmar-test-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
  config_ = options.cwd + "/.tmux-" + socket_ + ".conf";
  status_ = options.cwd + "/.tmux-" + socket_ + ".status";
  std::ofstream(config_) << "set -g history-limit 10000\n"
                            "set -g status off\n";
  pid_file_ = options.cwd + "/.tmux-" + socket_ + ".pid";
  // The inner sh writes its own process id and then execs the program, which keeps that id, so the
  // file names the program and not a shell. The binary's path arrives as $0 and the arguments
  // appended below as "$@".
  std::string script = options.shell_before + "\nLC_ALL=" + Quoted(options.locale) + " sh -c " +
                       Quoted("echo $$ >" + Quoted(pid_file_) + "; exec \"$0\" \"$@\"") + " " +
                       Quoted(KELMAR_BINARY_PATH);
  for (const std::string& arg : options.args) script += " " + Quoted(arg);
  // The pane stays as the program left it, with nothing more written, until the server goes.
  script += "\necho $? >" + Quoted(status_ + ".new") + " && mv " + Quoted(status_ + ".new") + " " +
            Quoted(status_) + "\nexec sleep 1000";
  // The script is quoted once more because tmux hands this last argument to a shell as one command
  // line.
  Tmux({"new-session", "-d", "-x", std::to_string(options.columns), "-y",
        std::to_string(options.rows), "-c", options.cwd, "sh -c " + Quoted(script)});
}

TmuxSession::~TmuxSession() {
  Tmux({"kill-server"});
  std::remove(config_.c_str());
  std::remove(status_.c_str());
  std::remove(pid_file_.c_str());
}

std::string TmuxSession::Tmux(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"tmux", "-u", "-L", socket_, "-f", config_};
  argv.insert(argv.end(), args.begin(), args.end());
  return Capture(argv);
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys"};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

void TmuxSession::Type(std::string_view text) { Tmux({"send-keys", "-l", std::string(text)}); }

std::vector<std::string> TmuxSession::Screen() const { return Lines(Tmux({"capture-pane", "-p"})); }

std::vector<std::string> TmuxSession::ScrollbackAndScreen() const {
  // A start line of "-" means the beginning of the history.
  return Lines(Tmux({"capture-pane", "-p", "-S", "-"}));
}

std::string TmuxSession::Row(int row) const {
  std::vector<std::string> rows = Screen();
  return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row - 1)]
                                                          : std::string();
}

int TmuxSession::cursor_row() const {
  // The leading "0" keeps stoi from throwing when tmux prints nothing, which then reads as row 1.
  // An answer of 12 becomes "012", parsed as decimal 12, and gives row 13.
  return std::stoi("0" + Tmux({"display-message", "-p", "#{cursor_y}"})) + 1;
}

int TmuxSession::cursor_column() const {
  return std::stoi("0" + Tmux({"display-message", "-p", "#{cursor_x}"})) + 1;
}

bool TmuxSession::WaitUntil(const std::function<bool()>& done,
                            std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The condition is tested before the deadline, so it runs at least once even with a zero
    // timeout.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int TmuxSession::WaitForRowStarting(std::string_view text,
                                    std::chrono::milliseconds timeout) const {
  int found = 0;
  WaitUntil(
      [&] {
        std::vector<std::string> rows = Screen();
        for (std::size_t i = 0; i < rows.size(); ++i) {
          // There is no break, so when several rows match, the lowest one on the screen wins.
          if (rows[i].rfind(text, 0) == 0) found = static_cast<int>(i) + 1;
        }
        return found != 0;
      },
      timeout);
  return found;
}

std::optional<int> TmuxSession::WaitExit(std::chrono::milliseconds timeout) const {
  std::optional<int> status;
  WaitUntil(
      [&] {
        std::ifstream in(status_);
        int code = 0;
        if (!(in >> code)) return false;
        status = code;
        return true;
      },
      timeout);
  return status;
}

void TmuxSession::Kill(int signal_number) const {
  int pid = 0;
  WaitUntil([&] { return static_cast<bool>(std::ifstream(pid_file_) >> pid); });
  // The pid stays 0 if the file never appears, and kill with 0 would signal the test's own process
  // group.
  if (pid > 0) kill(pid, signal_number);
}

std::string TmuxSession::Dump() const {
  std::string out = "tmux screen (cursor at row " + std::to_string(cursor_row()) + ", column " +
                    std::to_string(cursor_column()) + "):\n";
  int row = 0;
  for (const std::string& line : Screen()) out += std::to_string(++row) + "|" + line + "|\n";
  return out;
}

}  // namespace kelmar::testing
