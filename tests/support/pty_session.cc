#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kelmar::testing {
namespace {

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Whether a user other than the owner may run `path`: each folder on the way searchable by
// others, and the file executable by them.
bool OthersMayRun(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
  for (std::filesystem::path folder = path.parent_path();; folder = folder.parent_path()) {
    if (stat(folder.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
    if (folder == folder.root_path()) return true;
  }
}

// The program as any user may run it. A build folder below a private home (as /root is) is
// out of another user's reach, so the tests that run as one get a copy in a folder of its own
// below the temporary folder, named by the build's size and time so that it is made once.
std::string ReachableProgram() {
  const std::filesystem::path built = KELMAR_BINARY_PATH;
  if (OthersMayRun(built)) return built;
  struct stat info {};
  if (stat(built.c_str(), &info) != 0) return built;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("kelmar-test-program-" + std::to_string(info.st_size) + "-" +
       std::to_string(info.st_mtim.tv_sec) + "-" + std::to_string(info.st_mtim.tv_nsec));
  const std::filesystem::path copy = folder / "kelmar";
  if (OthersMayRun(copy)) return copy;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::filesystem::permissions(folder, std::filesystem::perms(0755), error);
  // Copied beside, then renamed: two test processes making it at once both end with it whole.
  const std::filesystem::path part = folder / ("kelmar." + std::to_string(getpid()));
  std::filesystem::copy_file(built, part, std::filesystem::copy_options::overwrite_existing, error);
  std::filesystem::permissions(part, std::filesystem::perms(0755), error);
  std::filesystem::rename(part, copy, error);
  return OthersMayRun(copy) ? copy.string() : built.string();
}

}  // namespace

const std::string& ProgramPath() {
  static const std::string path = ReachableProgram();
  return path;
}

// Worked out when the tests load, in the process that runs them, and not first in a child
// that has already given up root.
[[maybe_unused]] const std::string& kProgramAtLoad = ProgramPath();

PtySession::PtySession(const PtyOptions& options) : emulator_(options.rows, options.columns) {
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  // A terminal as a shell leaves it: cooked, echoing, with signals.
  struct termios cooked {};
  cfmakeraw(&cooked);
  cooked.c_iflag = ICRNL | IXON | BRKINT | IUTF8;
  cooked.c_oflag = OPOST | ONLCR;
  cooked.c_cflag = CS8 | CREAD | B38400;
  cooked.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
  cooked.c_cc[VINTR] = 3;
  cooked.c_cc[VQUIT] = 28;
  cooked.c_cc[VERASE] = options.erase;
  cooked.c_cc[VKILL] = 21;
  cooked.c_cc[VEOF] = 4;
  cooked.c_cc[VMIN] = 1;
  cooked.c_cc[VSUSP] = 26;
  if (options.adjust_settings) options.adjust_settings(cooked);
  if (openpty(&master_, &slave_, nullptr, &cooked, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  tcgetattr(slave_, &before_);

  hold_answers_ = options.hold_answers;
  prints_device_control_strings_ = options.prints_device_control_strings;
  emulator_.set_on_answer([this](std::string_view answer) {
    if (hold_answers_) {
      held_answers_ += answer;
    } else {
      WriteAll(master_, answer);
    }
  });
  emulator_.Feed(options.start_text);

  // Typed ahead: the terminal's line discipline takes it in cooked mode, and
  // echoes it, before the program has started.
  WriteAll(master_, options.typed_ahead);

  std::vector<std::string> argv_storage = {ProgramPath()};
  argv_storage.insert(argv_storage.end(), options.args.begin(), options.args.end());
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    int in = slave_;
    int out = slave_;
    if (options.stdin_path) in = open(options.stdin_path->c_str(), O_RDONLY);
    if (options.stdout_path)
      out = open(options.stdout_path->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(slave_, STDERR_FILENO);
    close(master_);
    for (int fd : options.closed) close(fd);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    setenv("TERM", options.term.c_str(), 1);
    setenv("LC_ALL", options.locale.c_str(), 1);
    if (options.in_child) options.in_child();
    std::vector<char*> argv;
    for (std::string& arg : argv_storage) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void PtySession::Send(std::string_view bytes) { WriteAll(master_, bytes); }

bool PtySession::Pump(int timeout_ms) {
  struct pollfd p {};
  p.fd = master_;
  p.events = POLLIN;
  bool any = false;
  if (poll(&p, 1, timeout_ms) > 0) {
    char buffer[4096];
    for (;;) {
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      Show(std::string_view(buffer, static_cast<std::size_t>(n)));
      output_.append(buffer, static_cast<std::size_t>(n));
      any = true;
    }
  }
  Reap();
  return any;
}

void PtySession::Show(std::string_view bytes) {
  if (!prints_device_control_strings_) {
    emulator_.Feed(bytes);
    return;
  }
  // ESC P opens a device control string and ESC \ ends it; an ESC at the end of one read is
  // held until the next says what it begins.
  std::string shown;
  for (char c : bytes) {
    switch (control_) {
      case Control::kText:
        if (c == '\x1b') {
          control_ = Control::kEscape;
        } else {
          shown += c;
        }
        break;
      case Control::kEscape:
        control_ = c == 'P' ? Control::kString : Control::kText;
        if (c != 'P') shown += std::string("\x1b") + c;
        break;
      case Control::kString:
        if (c == '\x1b') {
          control_ = Control::kStringEscape;
        } else {
          shown += c;
        }
        break;
      case Control::kStringEscape:
        control_ = c == '\\' ? Control::kText : Control::kString;
        if (c != '\\') shown += std::string("\x1b") + c;
        break;
    }
  }
  emulator_.Feed(shown);
}

void PtySession::Reap() {
  if (status_) return;
  int raw = 0;
  if (waitpid(pid_, &raw, WNOHANG) == pid_) {
    ExitStatus status;
    status.exited = WIFEXITED(raw);
    status.code = status.exited ? WEXITSTATUS(raw) : -1;
    status.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    status_ = status;
  }
}

ExitStatus PtySession::WaitExitUnread(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_ && std::chrono::steady_clock::now() < deadline) {
    Reap();
    if (!status_) usleep(5000);
  }
  return status_.value_or(ExitStatus{});
}

void PtySession::DrainSlowly(std::size_t chunk, std::chrono::microseconds pause,
                             std::chrono::milliseconds timeout) {
  std::vector<char> buffer(chunk);
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    struct pollfd p {};
    p.fd = master_;
    p.events = POLLIN;
    ssize_t n = poll(&p, 1, 50) > 0 ? read(master_, buffer.data(), buffer.size()) : 0;
    if (n > 0) {
      Show(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      output_.append(buffer.data(), static_cast<std::size_t>(n));
      std::this_thread::sleep_for(pause);
    }
    Reap();
    if (n <= 0 && status_) return;
  }
}

int PtySession::PendingOutput() const {
  int bytes = 0;
  ioctl(master_, FIONREAD, &bytes);
  return bytes;
}

bool PtySession::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Pump(20);
  }
}

bool PtySession::WaitForText(int row, std::string_view text, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return RowUtf8(row).find(text) != std::string::npos; }, timeout);
}

ExitStatus PtySession::WaitExit(std::chrono::milliseconds timeout) {
  WaitUntil([&] { return status_.has_value(); }, timeout);
  // Whatever it wrote last is still in the pipe.
  while (Pump(50)) {
  }
  return status_.value_or(ExitStatus{});
}

void PtySession::Kill(int signal_number) { kill(pid_, signal_number); }

bool PtySession::WaitStopped(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG | WUNTRACED) == pid_ && WIFSTOPPED(raw)) {
      // What it wrote before it stopped is still in the pipe.
      while (Pump(50)) {
      }
      return true;
    }
    Pump(20);
  }
  return false;
}

void PtySession::Resize(int rows, int columns) {
  // Whatever the program drew at the old size goes to the emulator first.
  while (Pump(0)) {
  }
  emulator_.Resize(rows, columns);
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The kernel sends SIGWINCH to the terminal's foreground process group.
  ioctl(master_, TIOCSWINSZ, &size);
}

int PtySession::PendingInput() const {
  int bytes = 0;
  ioctl(slave_, FIONREAD, &bytes);
  return bytes;
}

void PtySession::ReleaseAnswers(std::size_t bytes) {
  std::string part = held_answers_.substr(0, bytes);
  held_answers_.erase(0, part.size());
  WriteAll(master_, part);
}

struct termios PtySession::Settings() const {
  struct termios now {};
  tcgetattr(slave_, &now);
  return now;
}

pid_t StartWithoutTerminal(const std::vector<std::string>& args, const std::string& cwd,
                           const std::vector<int>& closed) {
  std::vector<std::string> argv_storage = {ProgramPath()};
  argv_storage.insert(argv_storage.end(), args.begin(), args.end());
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setsid();
    if (chdir(cwd.c_str()) != 0) _exit(126);
    for (int fd : closed) close(fd);
    std::vector<char*> argv;
    for (std::string& arg : argv_storage) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

ExitStatus WaitForExit(pid_t pid) {
  int raw = 0;
  waitpid(pid, &raw, 0);
  ExitStatus status;
  status.exited = WIFEXITED(raw);
  status.code = status.exited ? WEXITSTATUS(raw) : -1;
  status.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  return status;
}

bool WaitForStop(pid_t pid) {
  int raw = 0;
  while (waitpid(pid, &raw, WUNTRACED) == -1) {
    if (errno != EINTR) return false;
  }
  return WIFSTOPPED(raw);
}

ExitStatus RunWithoutTerminal(const std::vector<std::string>& args, const std::string& cwd,
                              const std::vector<int>& closed) {
  return WaitForExit(StartWithoutTerminal(args, cwd, closed));
}

bool SameSettings(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace kelmar::testing
