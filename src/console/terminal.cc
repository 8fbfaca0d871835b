#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>

#include "console/render.h"
#include "failures/emergency.h"

namespace kelmar {
namespace {

// How long the terminal has to answer where its cursor is.
constexpr int kCursorReportWaitMs = 200;

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a refused write is passed over
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Waits up to `timeout_ms` (forever when negative) for `fd` to be readable.
bool WaitReadable(int fd, int timeout_ms) {
  struct pollfd p {};
  p.fd = fd;
  p.events = POLLIN;
  for (;;) {
    int n = poll(&p, 1, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

// One byte; nothing at the end of input or on an error.
bool ReadOne(int fd, std::uint8_t& byte) {
  for (;;) {
    ssize_t n = read(fd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    return n == 1;
  }
}

// Parses "ESC [ row ; column R" at the end of `bytes`.
bool ParseCursorReport(const std::string& bytes, std::size_t& begin, int& row, int& column) {
  if (bytes.empty() || bytes.back() != 'R') return false;
  std::size_t esc = bytes.rfind('\x1b');
  if (esc == std::string::npos || esc + 1 >= bytes.size() || bytes[esc + 1] != '[') return false;
  int numbers[2] = {0, 0};
  int which = 0;
  for (std::size_t i = esc + 2; i + 1 < bytes.size(); ++i) {
    char c = bytes[i];
    if (c >= '0' && c <= '9' && numbers[which] < 10000) {
      numbers[which] = numbers[which] * 10 + (c - '0');
    } else if (c == ';' && which == 0) {
      which = 1;
    } else {
      return false;
    }
  }
  if (which != 1 || numbers[0] < 1 || numbers[1] < 1) return false;
  begin = esc;
  row = numbers[0];
  column = numbers[1];
  return true;
}

}  // namespace

struct PosixTerminal::State {
  bool input_is_terminal = false;
  bool output_is_terminal = false;
  int screen_fd = -1;
  int settings_fd = -1;  // the terminal put in raw mode
  bool own_fd = false;   // /dev/tty was opened for the run
  struct termios saved {};
  bool raw = false;
  std::uint8_t erase = 127;
  ConsoleStart start;
  std::deque<std::uint8_t> typed_ahead;  // keys that came in while the run asked the terminal
  std::unique_ptr<ScreenRenderer> renderer;
};

PosixTerminal::PosixTerminal() : state_(std::make_unique<State>()) {
  State& s = *state_;
  InstallEmergencyHandlers();
  s.input_is_terminal = isatty(STDIN_FILENO) != 0;
  s.output_is_terminal = isatty(STDOUT_FILENO) != 0;

  int tty = -1;
  if (!s.input_is_terminal || !s.output_is_terminal) {
    tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    s.own_fd = tty >= 0;
  }
  s.screen_fd = s.output_is_terminal ? STDOUT_FILENO : tty;
  s.settings_fd = s.input_is_terminal ? STDIN_FILENO : tty;

  if (s.settings_fd >= 0 && tcgetattr(s.settings_fd, &s.saved) == 0) {
    struct termios raw = s.saved;
    // No break signal, CR translation, parity check, stripping or flow control.
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | IXOFF);
    // The program places every byte itself: no output processing.
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    // No echo, no line editing, and Ctrl-C, Ctrl-\ and Ctrl-Z are plain keys.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (s.saved.c_cc[VERASE] != _POSIX_VDISABLE) s.erase = s.saved.c_cc[VERASE];
    SetEmergencyTerminal(s.screen_fd, s.settings_fd, &s.saved);
    s.raw = tcsetattr(s.settings_fd, TCSANOW, &raw) == 0;
  } else {
    SetEmergencyTerminal(s.screen_fd, -1, nullptr);
  }
  std::atexit(RestoreTerminalNow);

  s.start.input_redirected = !s.input_is_terminal;
  s.start.output_redirected = !s.output_is_terminal;
  s.start.rows = kScreenRows;
  if (s.screen_fd >= 0) {
    struct winsize size {};
    if (ioctl(s.screen_fd, TIOCGWINSZ, &size) == 0 && size.ws_row >= kScreenRows) {
      s.start.rows = size.ws_row;
    }
  }
  // Without a report the cursor is taken to stand on the last row.
  s.start.cursor_row = s.start.rows;
  s.start.cursor_column = 1;

  if (s.screen_fd >= 0 && s.raw) {
    WriteAll(s.screen_fd, "\x1b[6n");
    std::string seen;
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kCursorReportWaitMs);
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      std::uint8_t byte;
      if (left.count() <= 0 || !WaitReadable(s.settings_fd, static_cast<int>(left.count())) ||
          !ReadOne(s.settings_fd, byte)) {
        break;
      }
      seen += static_cast<char>(byte);
      std::size_t begin;
      int row;
      int column;
      if (ParseCursorReport(seen, begin, row, column)) {
        s.start.cursor_row = row;
        s.start.cursor_column = column;
        seen.erase(begin);
        break;
      }
    }
    // Keys typed meanwhile belong to line input.
    if (s.input_is_terminal) s.typed_ahead.assign(seen.begin(), seen.end());
  }

  if (s.screen_fd >= 0) {
    s.renderer = std::make_unique<ScreenRenderer>(s.start.rows);
    WriteAll(s.screen_fd, s.renderer->Begin());
    SetEmergencyRestoreBytes(s.renderer->End(s.start.cursor_row, s.start.cursor_column));
  }
}

PosixTerminal::~PosixTerminal() {
  RestoreTerminalNow();
  if (state_->own_fd) close(state_->screen_fd >= 0 ? state_->screen_fd : state_->settings_fd);
}

ConsoleStart PosixTerminal::Start() const { return state_->start; }

void PosixTerminal::ShowScreen(const Console& console) {
  State& s = *state_;
  if (!s.renderer) return;
  WriteAll(s.screen_fd, s.renderer->Update(console));
  SetEmergencyRestoreBytes(s.renderer->End(console.cursor_row(), console.cursor_column()));
}

void PosixTerminal::WriteOutput(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); }

void PosixTerminal::Bell() {
  if (state_->screen_fd >= 0) WriteAll(state_->screen_fd, "\a");
}

InputByte PosixTerminal::ReadInput(int timeout_ms) {
  State& s = *state_;
  if (!s.typed_ahead.empty()) {
    std::uint8_t byte = s.typed_ahead.front();
    s.typed_ahead.pop_front();
    return {InputByte::Status::kByte, byte};
  }
  if (timeout_ms >= 0 && !WaitReadable(STDIN_FILENO, timeout_ms)) {
    return {InputByte::Status::kTimeout, 0};
  }
  std::uint8_t byte = 0;
  if (!ReadOne(STDIN_FILENO, byte)) return {InputByte::Status::kEnd, 0};
  return {InputByte::Status::kByte, byte};
}

void PosixTerminal::DiscardTypeAhead() {
  state_->typed_ahead.clear();
  if (state_->input_is_terminal) tcflush(STDIN_FILENO, TCIFLUSH);
}

bool PosixTerminal::InputAtEnd() {
  State& s = *state_;
  if (!s.typed_ahead.empty()) return false;
  if (!WaitReadable(STDIN_FILENO, 0)) return false;
  std::uint8_t byte = 0;
  if (!ReadOne(STDIN_FILENO, byte)) return true;
  // Looked at, not taken: line input reads it next.
  s.typed_ahead.push_back(byte);
  return false;
}

std::uint8_t PosixTerminal::erase_byte() const { return state_->erase; }

void PosixTerminal::Restore(const Console& console) {
  State& s = *state_;
  if (s.renderer) {
    // Whatever the console still holds back reaches the screen first.
    WriteAll(s.screen_fd, s.renderer->Update(console));
    SetEmergencyRestoreBytes(s.renderer->End(console.cursor_row(), console.cursor_column()));
  }
  RestoreTerminalNow();
}

}  // namespace kelmar
