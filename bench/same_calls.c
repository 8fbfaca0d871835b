// The system calls a repair makes, from a small C program: "same_calls FROM TO" sets the 53
// signal actions that a repair sets (13 endings, 31 real-time signals, 7 faults, 2 ignored),
// reads the folder's names, looks at FROM and at the folder, copies FROM into an unnamed new
// file of the folder in 2000-byte requests, links it to a name of its own and renames that
// over TO. What a repair costs beyond this is its own work, not the calls it makes.
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

static void on_signal(int number) { _exit(128 + number); }

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  static const int ending[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1,
                               SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU,
                               SIGPWR,  SIGSTKFLT, SIGIO,   SIGSEGV, SIGBUS,
                               SIGFPE,  SIGILL,    SIGABRT, SIGTRAP, SIGSYS};
  struct sigaction action = {0};
  action.sa_handler = on_signal;
  sigfillset(&action.sa_mask);
  for (unsigned i = 0; i < sizeof ending / sizeof ending[0]; ++i) sigaction(ending[i], &action, 0);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaction(s, &action, 0);
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, 0);
  sigaction(SIGXFSZ, &action, 0);

  DIR* folder = opendir(".");
  if (folder == NULL) return 1;
  while (readdir(folder) != NULL) {
  }
  closedir(folder);
  struct statx info;
  if (statx(AT_FDCWD, argv[1], AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &info) != 0 ||
      statx(AT_FDCWD, ".", 0, STATX_BASIC_STATS, &info) != 0) {
    return 1;
  }
  const int from = open(argv[1], O_RDONLY | O_CLOEXEC);
  const int to = open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (from < 0 || to < 0) return 1;
  char chunk[2000];
  off_t at = 0;
  for (ssize_t count; (count = pread(from, chunk, sizeof chunk, at)) != 0; at += count) {
    if (count < 0 || pwrite(to, chunk, (size_t)count, at) != count) return 1;
  }
  char own[64];
  snprintf(own, sizeof own, ".same-calls-%d", (int)getpid());
  // Without the capability an empty path needs, the descriptor's entry in /proc serves.
  char by_proc[64];
  snprintf(by_proc, sizeof by_proc, "/proc/self/fd/%d", to);
  if ((linkat(to, "", AT_FDCWD, own, AT_EMPTY_PATH) != 0 &&
       linkat(AT_FDCWD, by_proc, AT_FDCWD, own, AT_SYMLINK_FOLLOW) != 0) ||
      close(to) != 0 || rename(own, argv[2]) != 0) {
    return 1;
  }
  close(from);
  return 0;
}
