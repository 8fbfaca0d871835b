#include "app/signals.h"

#include <signal.h>

#include <cerrno>

#include "app/run_output.h"
#include "kelmar_platform.h"

namespace kelmar {
namespace {

using SignalHandler = void (*)(int);

// Every signal whose default action ends the process and that comes from
// outside, not from a fault of the run's own code.
constexpr int kEndingSignals[] = {
    SIGTERM,   SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
// Not every system has these.
#if KELMAR_HAVE_SIGPWR
    SIGPWR,
#endif
#if KELMAR_HAVE_SIGSTKFLT
    SIGSTKFLT,
#endif
#if KELMAR_HAVE_SIGIO
    SIGIO,
#endif
};
// The faults: what the run's own code may cause, and what a debugger or the
// kernel sends for it.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// Held off while a handler of an ending or a stop runs, so that one ending
// is not cut short by another, nor a give-back by a stop. Made once: some
// seventy handlers share it.
const sigset_t& HeldDuringHandlers() {
  static const sigset_t held = [] {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEndingSignals) sigaddset(&set, s);
#if KELMAR_HAVE_SIGRTMIN
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
#endif
    sigaddset(&set, SIGTSTP);
    return set;
  }();
  return held;
}

void Apply(int signal_number, SignalHandler handler) {
  struct sigaction action {};
  action.sa_mask = HeldDuringHandlers();
  action.sa_handler = handler;
  sigaction(signal_number, &action, nullptr);
}

// Dies of the same signal, so that the exit status tells it (128 + its
// number): with its default action back, the signal is sent again and let
// through at once.
void DieOf(int signal_number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

void OnEndingSignal(int signal_number) {
  RemoveOutputNameNow();
  GiveTerminalBackNow();
  DieOf(signal_number);
}

void OnCrashSignal(int signal_number) {
  RemoveOutputNameNow();
  GiveTerminalBackNow();
  DieOf(signal_number);
}

void OnResize(int /*signal_number*/) { NoteTerminalResized(); }
void OnContinue(int /*signal_number*/) { NoteRunContinued(); }

// A stop from outside gives the terminal back as an ending does. SIGSTOP
// stops in an orphaned process group too, where SIGTSTP would not.
void OnStop(int /*signal_number*/) {
  int saved_errno = errno;
  GiveTerminalBackNow();
  raise(SIGSTOP);
  errno = saved_errno;
}

// While the run holds a screen; SIGTSTP only with the terminal in raw mode.
constexpr int kScreenSignals[] = {SIGWINCH, SIGCONT};

void RestoreDefault(int signal_number) { Apply(signal_number, SIG_DFL); }

}  // namespace

void InstallSignalHandlers() {
  for (int s : kEndingSignals) Apply(s, OnEndingSignal);
#if KELMAR_HAVE_SIGRTMIN
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) Apply(s, OnEndingSignal);
#endif
  for (int s : kCrashSignals) Apply(s, OnCrashSignal);
  // A refused write to the redirected output is passed over, and a file
  // over the size limit is a failed write (Disk full), not an ending.
  Apply(SIGPIPE, SIG_IGN);
  Apply(SIGXFSZ, SIG_IGN);
}

TerminalSignals::TerminalSignals(const PosixTerminal& terminal)
    : installed_(terminal.has_screen()) {
  if (!installed_) return;
  Apply(SIGWINCH, OnResize);
  Apply(SIGCONT, OnContinue);
  if (!terminal.raw_mode()) return;
  Apply(SIGTSTP, OnStop);
}

TerminalSignals::~TerminalSignals() {
  if (!installed_) return;
  for (int s : kScreenSignals) RestoreDefault(s);
  RestoreDefault(SIGTSTP);
}

}  // namespace kelmar
