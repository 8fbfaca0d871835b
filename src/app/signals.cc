#include "app/signals.h"

#include <signal.h>

#include <cerrno>
#include <span>

#include "app/run_output.h"

namespace kelmar {
namespace {

using SignalHandler = void (*)(int);

// Dies of the same signal, so that the exit status tells it (128 + its number).
void DieOf(int signal_number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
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

struct SignalRule {
  int signal_number;
  SignalHandler handler;  // SIG_IGN for a signal passed over
};

// The process-wide rules, from start to end.
const SignalRule kRunRules[] = {
    {SIGTERM, OnEndingSignal}, {SIGHUP, OnEndingSignal}, {SIGINT, OnEndingSignal},
    {SIGQUIT, OnEndingSignal}, {SIGSEGV, OnCrashSignal}, {SIGBUS, OnCrashSignal},
    {SIGFPE, OnCrashSignal},   {SIGILL, OnCrashSignal},  {SIGABRT, OnCrashSignal},
    {SIGPIPE, SIG_IGN},
};

// Held off while a handler of kRunRules runs, so that one ending is not cut
// short by another.
constexpr int kBlockedDuringRunHandlers[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// While the run holds a screen; SIGTSTP only with the terminal in raw mode.
const SignalRule kScreenRules[] = {{SIGWINCH, OnResize}, {SIGCONT, OnContinue}};
const SignalRule kRawModeRules[] = {{SIGTSTP, OnStop}};

void Apply(const SignalRule& rule, std::span<const int> blocked = {}) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  for (int s : blocked) sigaddset(&action.sa_mask, s);
  action.sa_handler = rule.handler;
  sigaction(rule.signal_number, &action, nullptr);
}

void Restore(std::span<const SignalRule> rules) {
  for (const SignalRule& rule : rules) Apply({rule.signal_number, SIG_DFL});
}

}  // namespace

void InstallSignalHandlers() {
  for (const SignalRule& rule : kRunRules) Apply(rule, kBlockedDuringRunHandlers);
}

TerminalSignals::TerminalSignals(const PosixTerminal& terminal)
    : installed_(terminal.has_screen()) {
  if (!installed_) return;
  for (const SignalRule& rule : kScreenRules) Apply(rule);
  if (!terminal.raw_mode()) return;
  for (const SignalRule& rule : kRawModeRules) Apply(rule);
}

TerminalSignals::~TerminalSignals() {
  if (!installed_) return;
  Restore(kScreenRules);
  Restore(kRawModeRules);
}

}  // namespace kelmar
