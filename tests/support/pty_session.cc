#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "services/cp437.h"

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

// The emulator's answers (the cursor-position report) go back to the program.
void OnOutput(const char* bytes, size_t length, void* user) {
  WriteAll(*static_cast<int*>(user), std::string_view(bytes, length));
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

// The callbacks reach the observed state through the emulator's user pointer.
struct PtySessionCallbacks {
  static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* observed = static_cast<PtySession::Observed*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) observed->cursor_visible = value->boolean != 0;
    return 1;
  }
  static int OnBell(void* user) {
    ++static_cast<PtySession::Observed*>(user)->bells;
    return 1;
  }
};

namespace {

const VTermScreenCallbacks kCallbacks = [] {
  VTermScreenCallbacks callbacks{};
  callbacks.settermprop = PtySessionCallbacks::OnTermProp;
  callbacks.bell = PtySessionCallbacks::OnBell;
  return callbacks;
}();

}  // namespace

PtySession::PtySession(const PtyOptions& options) : rows_(options.rows), columns_(options.columns) {
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  // A terminal as a shell leaves it: cooked, echoing, with signals.
  struct termios cooked {};
  cfmakeraw(&cooked);
  cooked.c_iflag = ICRNL | IXON | BRKINT | IUTF8;
  cooked.c_oflag = OPOST | ONLCR;
  cooked.c_cflag = CS8 | CREAD | B38400;
  cooked.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
  cooked.c_cc[VINTR] = 3;
  cooked.c_cc[VQUIT] = 28;
  cooked.c_cc[VERASE] = 127;
  cooked.c_cc[VKILL] = 21;
  cooked.c_cc[VEOF] = 4;
  cooked.c_cc[VMIN] = 1;
  cooked.c_cc[VSUSP] = 26;
  if (openpty(&master_, &slave_, nullptr, &cooked, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  tcgetattr(slave_, &before_);

  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_reset(screen_, 1);
  vterm_output_set_callback(vterm_, OnOutput, &master_);
  vterm_screen_set_callbacks(screen_, &kCallbacks, &observed_);
  if (!options.start_text.empty()) {
    vterm_input_write(vterm_, options.start_text.data(), options.start_text.size());
  }

  std::vector<std::string> argv_storage = {KELMAR_BINARY_PATH};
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
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm", 1);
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
  if (vterm_ != nullptr) vterm_free(vterm_);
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
      vterm_input_write(vterm_, buffer, static_cast<size_t>(n));
      any = true;
    }
  }
  if (!status_) {
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
      ExitStatus status;
      status.exited = WIFEXITED(raw);
      status.code = status.exited ? WEXITSTATUS(raw) : -1;
      status.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
      status_ = status;
    }
  }
  return any;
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

void PtySession::Settle(std::chrono::milliseconds quiet) {
  while (Pump(static_cast<int>(quiet.count()))) {
  }
}

void PtySession::Kill(int signal_number) { kill(pid_, signal_number); }

std::string PtySession::RowUtf8(int row) const {
  std::string out;
  for (int column = 0; column < columns_; ++column) {
    VTermScreenCell cell;
    VTermPos pos{row - 1, column};
    vterm_screen_get_cell(screen_, pos, &cell);
    AppendUtf8(cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]), out);
  }
  return out;
}

std::string PtySession::RowBytes(int row) const { return Utf8ToCp437(RowUtf8(row)); }

int PtySession::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row + 1;
}

int PtySession::cursor_column() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col + 1;
}

std::string PtySession::Dump() const {
  std::string out = "screen (cursor at row " + std::to_string(cursor_row()) + ", column " +
                    std::to_string(cursor_column()) + "):\n";
  for (int row = 1; row <= rows_; ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "%2d|", row);
    out += label + RowUtf8(row) + "|\n";
  }
  return out;
}

struct termios PtySession::Settings() const {
  struct termios now {};
  tcgetattr(slave_, &now);
  return now;
}

bool SameSettings(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace kelmar::testing
