/*
 * Undoes, on a fatal signal, what would outlast the process. Normal code publishes a partial
 * file's path through an atomic index into fixed buffers, which the handler for terminating
 * signals reads without allocating. Both handlers give the terminal back, then raise their signal
 * again under its default action.
 */
#include "failures/emergency.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "console/terminal.h"

namespace kelmar {
namespace {

constexpr std::size_t kPathCapacity = 4096;

// Two buffers, so that a handler never reads one being written: `current`
// names the complete one.
struct Emergency {
  char partial[2][kPathCapacity];
  // -1 while no file is registered, else 0 or 1.
  std::atomic<int> partial_current{-1};
};

Emergency emergency;

void DeletePartialOutput() {
  int current = emergency.partial_current.load();
  if (current >= 0) unlink(emergency.partial[current]);
}

// Dies of the same signal, so that the exit status tells it (128 + its number).
void DieOf(int signal_number) {
  // A signal is blocked while its own handler runs, so the raise stays pending and kills the
  // process as the handler returns.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
}

void OnTerminatingSignal(int signal_number) {
  DeletePartialOutput();
  GiveTerminalBackNow();
  DieOf(signal_number);
}

void OnCrashSignal(int signal_number) {
  GiveTerminalBackNow();
  DieOf(signal_number);
}

}  // namespace

void InstallEmergencyHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  // Holds these four back during either handler: a SIGINT after a SIGTERM cannot cut the cleanup
  // short.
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

void SetPartialOutput(std::string_view path) {
  // From -1 or 1 the path goes to buffer 0, from 0 to buffer 1; it counts only once the store
  // below names it.
  int next = emergency.partial_current.load() == 0 ? 1 : 0;
  std::size_t length = std::min(path.size(), kPathCapacity - 1);
  std::memcpy(emergency.partial[next], path.data(), length);
  emergency.partial[next][length] = '\0';
  emergency.partial_current.store(next);
}

// Leaves the file on disk; a handler that sees -1 deletes nothing.
void ClearPartialOutput() { emergency.partial_current.store(-1); }

}  // namespace kelmar
