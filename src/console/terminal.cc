// The terminal's settings, and every sequence that gives the terminal back:
//   ESC [ r              scrolling region: the whole screen
//   ESC [ ? 7 h          autowrap on
//   ESC [ N SP q         the cursor shape found at the start (0: the terminal's own)
//   ESC [ R ; C H        the cursor where the program's cursor stood
//   ESC [ ? 25 h         cursor shown
// The run never sends a colour, so there is none to give back.
#include "console/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "console/line_device.h"
#include "kelmar_platform.h"

namespace kelmar {
namespace {

constexpr std::size_t kGiveBackCapacity = 96;

// What a signal handler needs to give the terminal back: process-wide,
// since handlers cannot reach the run's objects. Two buffers, so that a
// handler never reads one being written: `current` names the complete one.
struct GiveBackState {
  int screen_fd = -1;
  int settings_fd = -1;
  struct termios saved {};
  struct termios raw {};
  char bytes[2][kGiveBackCapacity] = {};
  std::size_t length[2] = {0, 0};
  std::atomic<int> current{-1};
  std::atomic<bool> given_back{true};
  std::atomic<int> wake_fd{-1};
};

GiveBackState give_back;

// How often, and how long each time, a give-back waits in vain for room in
// a terminal's buffer: a terminal nobody reads never holds an ending, and one
// that is only slow still takes every byte, since each wait that ends with
// room is not counted.
constexpr int kGiveBackTries = 5;
constexpr int kGiveBackWaitMs = 20;
constexpr int kGiveBackRefusals = 100;

// While the terminal is given back or taken again, every signal that could
// end or stop the run waits, so that the flag always tells the truth; SIGTTOU
// waits as well, so that a run in the background is not stopped by its own
// give-back. The faults of the run's own code cannot wait.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigfillset(&held);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&held, fault);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// Writes without ever blocking for long: the descriptor is non-blocking for
// this write, and a buffer that stays full is waited on a bounded number of
// times. The bytes are few, so a buffer that makes room a little at a time
// ends the write soon as well.
void WriteBounded(int fd, const char* bytes, std::size_t length) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return;
  if ((flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  // A terminal that says it has room and then takes nothing is a stall too.
  for (int tries = 0, refusals = 0;
       length > 0 && tries < kGiveBackTries && refusals < kGiveBackRefusals;) {
    ssize_t n = write(fd, bytes, length);
    if (n > 0) {
      bytes += n;
      length -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {  // n is 0 only for an empty write, never made here
      ++refusals;
      struct pollfd p {};
      p.fd = fd;
      p.events = POLLOUT;
      if (poll(&p, 1, kGiveBackWaitMs) == 0) ++tries;
    } else if (n < 0 && errno != EINTR) {
      break;  // a refused write is passed over
    }
  }
  // The descriptor is shared with the shell: its flags go back as they were.
  if ((flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags);
}

void WriteAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a refused write is passed over
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

void Wake(char why) {
  int saved_errno = errno;
  int fd = give_back.wake_fd.load();
  if (fd >= 0) {
    ssize_t ignored = write(fd, &why, 1);
    (void)ignored;
  }
  errno = saved_errno;
}

// Raw mode, as full-screen programs have it.
struct termios RawFrom(const struct termios& saved) {
  struct termios raw = saved;
  // No break signal, CR translation, parity check, stripping or flow control.
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | IXOFF);
  // The program places every byte itself: no output processing.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  // No echo, no line editing, and Ctrl-C, Ctrl-\ and Ctrl-Z are plain keys.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// Whether the locale that setlocale(LC_CTYPE, "") would take (LC_ALL, else LC_CTYPE, else LANG)
// says by its name that it speaks UTF-8.
bool LocaleNameSaysUtf8() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string name;
    for (const char* c = value; *c != '\0' && *c != '@'; ++c) {
      if (std::isalnum(static_cast<unsigned char>(*c))) {
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
      }
    }
    return name.size() >= 4 && name.compare(name.size() - 4, 4, "UTF8") == 0;
  }
  return false;
}

// The character set of the locale, as setlocale(LC_CTYPE, "") makes it, without keeping that
// locale (the rest of the run keeps the C locale's rules). A locale that is named but not
// installed still says what its user's terminal speaks when its name ends in UTF-8.
std::string LocaleCodeset() {
  // A locale named for UTF-8 speaks it whether or not it is installed; loading it would only
  // cost the start-up its files.
  if (LocaleNameSaysUtf8()) return "UTF-8";
  const char* now = setlocale(LC_CTYPE, nullptr);
  const std::string saved = now != nullptr ? now : "C";
  std::string codeset;
  if (setlocale(LC_CTYPE, "") != nullptr) codeset = nl_langinfo(CODESET);
  if (codeset.empty()) codeset = nl_langinfo(CODESET);
  setlocale(LC_CTYPE, saved.c_str());
  return codeset;
}

}  // namespace

void NoteTerminalResized() { Wake('w'); }
void NoteRunContinued() { Wake('c'); }

void GiveTerminalBackNow() {
  int saved_errno = errno;
  {
    const SignalsHeld held;
    if (!give_back.given_back.load()) {
      int current = give_back.current.load();
      if (give_back.screen_fd >= 0 && current >= 0) {
        WriteBounded(give_back.screen_fd, give_back.bytes[current], give_back.length[current]);
      }
      // At once: TCSADRAIN would wait for a terminal that nobody reads. Keys
      // typed meanwhile stay for whatever reads the terminal next.
      if (give_back.settings_fd >= 0) {
        tcsetattr(give_back.settings_fd, TCSANOW, &give_back.saved);
      }
      // Only now: a signal that came during the work would find it undone.
      give_back.given_back.store(true);
    }
  }
  errno = saved_errno;
}

namespace {

// A dumb terminal (an editor's shell buffer, an output pane) places no
// cursor and edits the line itself: a line device, not a screen.
bool TermIsDumb() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "dumb") == 0;
}

// A pipe whose ends are closed on exec and never block.
int OpenWakePipe(int fds[2]) {
#if KELMAR_HAVE_PIPE2
  return pipe2(fds, O_CLOEXEC | O_NONBLOCK);
#else
  // The program runs no other thread that could exec between these calls.
  if (pipe(fds) != 0) return -1;
  for (int i = 0; i < 2; ++i) {
    if (fcntl(fds[i], F_SETFD, FD_CLOEXEC) == -1 ||
        fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK) == -1) {
      const int error = errno;
      close(fds[0]);
      close(fds[1]);
      errno = error;
      return -1;
    }
  }
  return 0;
#endif
}

}  // namespace

PosixTerminal::PosixTerminal() {
  codeset_ = LocaleCodeset();
  charset_ = TerminalCharset(codeset_);
  input_is_terminal_ = isatty(STDIN_FILENO) != 0;
  output_is_terminal_ = isatty(STDOUT_FILENO) != 0;
  // A line device is read and written as redirected streams are, its
  // settings are left as they are, and /dev/tty is no screen either.
  if (TermIsDumb()) {
    line_device_ = true;
    return;
  }
  if (!output_is_terminal_) tty_fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  screen_fd_ = output_is_terminal_ ? STDOUT_FILENO : tty_fd_;
  if (screen_fd_ < 0) return;

  // Without its pipe a stop or a resize could not reach a wait for a key:
  // the run does not start, and nothing of the terminal has changed yet.
  int pipe_fds[2];
  if (OpenWakePipe(pipe_fds) != 0) {
    start_failure_ = std::string("no pipe for the terminal's signals: ") + std::strerror(errno);
    return;
  }
  wake_read_ = pipe_fds[0];
  wake_write_ = pipe_fds[1];
  give_back.wake_fd = wake_write_;

  // Keys come from standard input; with it redirected, the screen's terminal
  // is still kept from echoing what is typed on it.
  settings_fd_ = input_is_terminal_ ? STDIN_FILENO : screen_fd_;
  struct termios saved {};
  if (tcgetattr(settings_fd_, &saved) != 0) {
    settings_fd_ = -1;
    return;
  }
  if (saved.c_cc[VERASE] != _POSIX_VDISABLE) erase_ = saved.c_cc[VERASE];
  give_back.saved = saved;
  give_back.raw = RawFrom(saved);
  give_back.settings_fd = settings_fd_;
  give_back.screen_fd = screen_fd_;
  give_back.current = -1;
  std::atexit(GiveTerminalBackNow);
  const SignalsHeld held;
  give_back.given_back = false;
  if (tcsetattr(settings_fd_, TCSANOW, &give_back.raw) != 0) {
    give_back.settings_fd = -1;
    settings_fd_ = -1;
  }
  NoteCookedTypeAhead();
}

void PosixTerminal::NoteCookedTypeAhead() {
  // What cooked mode already took in: its Enter became a line feed.
  int queued = 0;
  if (input_is_terminal_ && (give_back.saved.c_iflag & ICRNL) != 0 &&
      ioctl(STDIN_FILENO, FIONREAD, &queued) == 0 && queued > 0) {
    cooked_type_ahead_ = bytes_read_ + static_cast<std::size_t>(queued);
  }
}

PosixTerminal::~PosixTerminal() {
  GiveBack();
  give_back.wake_fd = -1;
  give_back.screen_fd = -1;
  give_back.settings_fd = -1;
  // Each is -1 or above 2 (the standard descriptors are open from the start), so a test of
  // "> 0" would do as well: nothing to tell apart.
  if (wake_read_ >= 0) close(wake_read_);
  if (wake_write_ >= 0) close(wake_write_);
  if (tty_fd_ >= 0) close(tty_fd_);
}

TerminalSize PosixTerminal::Size() const {
  TerminalSize size;
  struct winsize window {};
  if (screen_fd_ >= 0 && ioctl(screen_fd_, TIOCGWINSZ, &window) == 0) {
    if (window.ws_row > 0) size.rows = window.ws_row;
    if (window.ws_col > 0) size.columns = window.ws_col;
  }
  return size;
}

void PosixTerminal::WriteScreen(std::string_view bytes) {
  if (screen_fd_ >= 0) WriteAll(screen_fd_, bytes.data(), bytes.size());
}

void PosixTerminal::WriteOutput(std::string_view bytes) {
  if (line_device_ && output_is_terminal_) {
    const std::string text = LineDeviceText(bytes, charset_);
    WriteAll(STDOUT_FILENO, text.data(), text.size());
  } else {
    WriteAll(STDOUT_FILENO, bytes.data(), bytes.size());
  }
}

long long PosixTerminal::NowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void PosixTerminal::Pause(long long ms) {
  // On the steady clock that NowMs reads; a signal does not cut the sleep short.
  std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

InputByte PosixTerminal::ReadInput(long long deadline_ms) {
  for (;;) {
    int timeout = -1;
    if (deadline_ms != kNoDeadline) {
      timeout = static_cast<int>(std::max(0LL, deadline_ms - NowMs()));
    }
    struct pollfd p[2] = {};
    p[0].fd = STDIN_FILENO;
    p[0].events = POLLIN;
    p[1].fd = wake_read_;
    p[1].events = POLLIN;
    // The pipe is -1 or above 2, as in the destructor: ">= 0" and "> 0" are the same test.
    int n = poll(p, wake_read_ >= 0 ? 2 : 1, timeout);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {InputByte::Status::kEnd, 0};
    // No byte goes with a signal: whatever stands there is never read.
    if (wake_read_ >= 0 && (p[1].revents & POLLIN) != 0) return {InputByte::Status::kSignal, 0};
    if (n == 0) return {InputByte::Status::kTimeout, 0};
    std::uint8_t byte = 0;
    ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) {
      ++bytes_read_;
      return {InputByte::Status::kByte, byte};
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return {InputByte::Status::kEnd, 0};
  }
}

void PosixTerminal::DiscardInput() {
  if (!input_is_terminal_) return;
  tcflush(STDIN_FILENO, TCIFLUSH);
  cooked_type_ahead_ = bytes_read_;  // what cooked mode took in is gone
}

TerminalEvents PosixTerminal::TakeEvents() {
  TerminalEvents events;
  char why[32];
  ssize_t n = 0;
  while (wake_read_ >= 0 && (n = read(wake_read_, why, sizeof why)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (why[i] == 'w') events.resized = true;
      if (why[i] == 'c') events.continued = true;
    }
  }
  return events;
}

void PosixTerminal::SetGiveBackCursor(int row, int column, int blank_row, bool shaped) {
  if (screen_fd_ < 0) return;
  give_back_at_ = {row, column, blank_row, shaped};
  int next = give_back.current.load() == 0 ? 1 : 0;
  // ESC [ 2 K erases the row. Autowrap and the cursor's shape go back as the terminal said they
  // were; unasked, autowrap is on and the shape the terminal's own (0). A shape the run never
  // set, and autowrap that was off already, are not touched.
  char blank[32] = "";
  if (blank_row > 0) std::snprintf(blank, sizeof blank, "\x1b[%dH\x1b[2K", blank_row);
  const char* autowrap = found_.autowrap.value_or(true) ? "\x1b[?7h" : "";
  char shape[16] = "";
  if (shaped) std::snprintf(shape, sizeof shape, "\x1b[%d q", found_.cursor_style.value_or(0));
  int length =
      std::snprintf(give_back.bytes[next], kGiveBackCapacity, "\x1b[r%s%s%s\x1b[%d;%dH\x1b[?25h",
                    autowrap, shape, blank, row, column);
  give_back.length[next] = static_cast<std::size_t>(std::max(0, length));
  give_back.current.store(next);
}

void PosixTerminal::SetFoundSettings(const FoundSettings& found) {
  found_ = found;
  if (give_back_at_.row > 0) {
    SetGiveBackCursor(give_back_at_.row, give_back_at_.column, give_back_at_.blank_row,
                      give_back_at_.shaped);
  }
}

void PosixTerminal::GiveBack() { GiveTerminalBackNow(); }

void PosixTerminal::TakeAgain() {
  if (settings_fd_ < 0) return;
  // The flag first: an ending that comes after raw mode is set must find
  // the terminal still to give back.
  const SignalsHeld held;
  give_back.given_back = false;
  tcsetattr(settings_fd_, TCSANOW, &give_back.raw);
  // Keys typed while the run was stopped went through cooked mode as well.
  NoteCookedTypeAhead();
}

}  // namespace kelmar
