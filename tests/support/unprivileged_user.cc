#include "support/unprivileged_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace kelmar::testing {
namespace {

// The child's status when it could not give up root.
constexpr int kCouldNotDrop = 254;
constexpr int kThrew = 255;

}  // namespace

std::optional<int> RunAsUnprivilegedUser(const std::function<int()>& body) {
  if (geteuid() != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == -1) return std::nullopt;
  if (child == 0) {
    // Groups first: once the user is dropped, nothing else may be changed.
    if (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 ||
        setuid(kUnprivilegedId) != 0) {
      _exit(kCouldNotDrop);
    }
    int status = kThrew;
    try {
      status = body();
    } catch (...) {
      status = kThrew;
    }
    // No exit handlers: the parent's test framework lives on in this copy.
    _exit(status);
  }
  int status = 0;
  while (waitpid(child, &status, 0) == -1) {
    if (errno != EINTR) return kThrew;
  }
  // A crash must fail the test, not skip it.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  if (WEXITSTATUS(status) == kCouldNotDrop) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace kelmar::testing
