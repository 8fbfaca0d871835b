#include "failures/emergency.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace kelmar {
namespace {

constexpr std::size_t kRestoreCapacity = 256;
constexpr std::size_t kPathCapacity = 4096;

// Two buffers, so that a handler never reads one being written: `current`
// names the complete one.
struct RestoreBytes {
  char bytes[2][kRestoreCapacity];
  std::size_t length[2];
  std::atomic<int> current{-1};
};

struct Emergency {
  int screen_fd = -1;
  int settings_fd = -1;
  bool have_saved = false;
  struct termios saved {};
  RestoreBytes restore;
  char partial[2][kPathCapacity];
  std::atomic<int> partial_current{-1};
  std::atomic<bool> restored{false};
};

Emergency emergency;

void WriteAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n <= 0) return;  // too late to do anything about it
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

void DeletePartialOutput() {
  int current = emergency.partial_current.load();
  if (current >= 0) unlink(emergency.partial[current]);
}

// Dies of the same signal, so that the exit status tells it (128 + its number).
void DieOf(int signal_number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
}

void OnTerminatingSignal(int signal_number) {
  DeletePartialOutput();
  RestoreTerminalNow();
  DieOf(signal_number);
}

void OnCrashSignal(int signal_number) {
  RestoreTerminalNow();
  DieOf(signal_number);
}

}  // namespace

void InstallEmergencyHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&action.sa_mask, s);
  action.sa_handler = OnTerminatingSignal;
  for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaction(s, &action, nullptr);
  action.sa_handler = OnCrashSignal;
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(s, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

void SetEmergencyTerminal(int screen_fd, int settings_fd, const struct termios* saved) {
  emergency.screen_fd = screen_fd;
  emergency.settings_fd = settings_fd;
  emergency.have_saved = saved != nullptr;
  if (saved != nullptr) emergency.saved = *saved;
  emergency.restored = false;
}

void SetEmergencyRestoreBytes(std::string_view bytes) {
  int next = emergency.restore.current.load() == 0 ? 1 : 0;
  std::size_t length = std::min(bytes.size(), kRestoreCapacity);
  std::memcpy(emergency.restore.bytes[next], bytes.data(), length);
  emergency.restore.length[next] = length;
  emergency.restore.current.store(next);
}

void SetPartialOutput(std::string_view path) {
  int next = emergency.partial_current.load() == 0 ? 1 : 0;
  std::size_t length = std::min(path.size(), kPathCapacity - 1);
  std::memcpy(emergency.partial[next], path.data(), length);
  emergency.partial[next][length] = '\0';
  emergency.partial_current.store(next);
}

void ClearPartialOutput() { emergency.partial_current.store(-1); }

void RestoreTerminalNow() {
  if (emergency.restored.exchange(true)) return;
  int current = emergency.restore.current.load();
  if (emergency.screen_fd >= 0 && current >= 0) {
    WriteAll(emergency.screen_fd, emergency.restore.bytes[current],
             emergency.restore.length[current]);
  }
  // Keys typed meanwhile stay for whatever reads the terminal next.
  if (emergency.have_saved) tcsetattr(emergency.settings_fd, TCSADRAIN, &emergency.saved);
}

}  // namespace kelmar
