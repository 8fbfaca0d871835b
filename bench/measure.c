// Runs a command once and prints its wall time in nanoseconds and its peak resident memory in
// KiB: "measure [-d DIR] [-i FILE] [-s] COMMAND ARGS...". -d runs it in DIR, -i gives it FILE
// as standard input (else /dev/null), -s runs it in a session of its own, with no controlling
// terminal. Standard output goes to /dev/null. The time is taken around fork and wait alone,
// so no shell or timer program is counted.
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  const char* dir = NULL;
  const char* input = "/dev/null";
  int session = 0;
  int opt;
  while ((opt = getopt(argc, argv, "+d:i:s")) != -1) {
    if (opt == 'd') dir = optarg;
    else if (opt == 'i') input = optarg;
    else if (opt == 's') session = 1;
    else return 2;
  }
  if (optind >= argc) return 2;
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child == 0) {
    if (dir != NULL && chdir(dir) != 0) _exit(126);
    const int in = open(input, O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    if (session) setsid();
    execvp(argv[optind], argv + optind);
    _exit(127);
  }
  int status;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) return 1;
  clock_gettime(CLOCK_MONOTONIC, &end);
  const long long ns =
      (end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec);
  printf("%lld %ld\n", ns, usage.ru_maxrss);
  return WIFEXITED(status) && WEXITSTATUS(status) >= 126 ? 1 : 0;
}
