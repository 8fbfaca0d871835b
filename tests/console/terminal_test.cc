#include "console/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace kelmar {
namespace {

TEST(PosixTerminal, AWriteCutShortByASignalGoesOnWhereItStopped) {
  // A resize or a continue interrupts a long write after part of it went; the rest must follow.
  // The pattern's period of 23 bytes does not divide the pipe's size, so bytes sent again from
  // the start would show.
  std::string bytes;
  for (int i = 0; i < (1 << 20); ++i) bytes += static_cast<char>('a' + i % 23);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // No controlling terminal, so the run has no screen to take; standard output is the pipe.
    setsid();
    close(pipe_fds[0]);
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[1]);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    struct sigaction interrupt {};
    interrupt.sa_handler = +[](int) {};  // without SA_RESTART: a blocked write returns early
    sigemptyset(&interrupt.sa_mask);
    sigaction(SIGALRM, &interrupt, nullptr);
    const itimerval often{{0, 200}, {0, 200}};
    setitimer(ITIMER_REAL, &often, nullptr);
    {
      PosixTerminal terminal;
      terminal.WriteOutput(bytes);
    }
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string got;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
    usleep(50);  // a slow reader, so that the writer blocks often
  }
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  ASSERT_EQ(got.size(), bytes.size());
  EXPECT_TRUE(got == bytes) << "the bytes differ first at " << [&] {
    std::size_t i = 0;
    while (got[i] == bytes[i]) ++i;
    return i;
  }();
}

// Runs `body` in a child of its own, in a new session whose standard input and output are a new
// pseudo-terminal of `size` (the system's default when null), and gives what it returned, or
// `failed` when the child could not tell.
int SeenOnNewTerminal(const struct winsize* size, int failed, const std::function<int()>& body) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return failed;
  const pid_t child = fork();
  if (child < 0) return failed;
  if (child == 0) {
    setsid();
    close(pipe_fds[0]);
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, size) != 0) _exit(1);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    const int seen = body();
    if (write(pipe_fds[1], &seen, sizeof seen) != sizeof seen) _exit(1);
    _exit(0);
  }
  close(pipe_fds[1]);
  int seen = failed;
  if (read(pipe_fds[0], &seen, sizeof seen) != sizeof seen) seen = failed;
  close(pipe_fds[0]);
  waitpid(child, nullptr, 0);
  return seen;
}

// The size PosixTerminal reads from a pseudo-terminal of `rows` x `columns` on standard output,
// as rows * 1000 + columns; -2 when the run closed the standard input.
int SizeSeenOn(unsigned short rows, unsigned short columns) {
  struct winsize size {};
  size.ws_row = rows;
  size.ws_col = columns;
  return SeenOnNewTerminal(&size, -1, [] {
    int seen = 0;
    {
      PosixTerminal terminal;
      const TerminalSize got = terminal.Size();
      seen = got.rows * 1000 + got.columns;
    }
    // The run closes only what it opened: the standard input stays open.
    if (fcntl(STDIN_FILENO, F_GETFD) == -1) seen = -2;
    return seen;
  });
}

TEST(PosixTerminal, TakesTheTerminalsSizeDownToOneCell) {
  EXPECT_EQ(SizeSeenOn(30, 100), 30100);
  EXPECT_EQ(SizeSeenOn(24, 80), 24080);
  EXPECT_EQ(SizeSeenOn(1, 1), 1001);
  // A terminal that reports no size is taken as the screen's.
  EXPECT_EQ(SizeSeenOn(0, 0), 25080);
}

// The pipes open in this process, by descriptor.
std::vector<int> OpenPipes() {
  std::vector<int> pipes;
  for (int fd = 0; fd < 256; ++fd) {
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) pipes.push_back(fd);
  }
  return pipes;
}

TEST(PosixTerminal, ItsSignalPipeNeverBlocksAndIsClosedOnExec) {
  // A handler that wrote to a full pipe would hang the run, and a program it started would
  // inherit the ends. 2 for two such ends; the count of new pipes, negative, otherwise.
  const int seen = SeenOnNewTerminal(nullptr, -100, [] {
    const std::vector<int> before = OpenPipes();
    PosixTerminal terminal;
    int right = 0;
    int added = 0;
    for (int fd : OpenPipes()) {
      if (std::find(before.begin(), before.end(), fd) != before.end()) continue;
      ++added;
      if ((fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0 && (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0) {
        ++right;
      }
    }
    return right == added ? right : -added;
  });
  EXPECT_EQ(seen, 2);
}

// The codeset PosixTerminal takes with LANG set to `lang` and no other locale variable, from a
// child of its own.
std::string CodesetSeenWith(const char* lang) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child < 0) return "no child";
  if (child == 0) {
    setsid();  // no screen to take
    close(pipe_fds[0]);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    setenv("LANG", lang, 1);
    std::string codeset;
    {
      PosixTerminal terminal;
      codeset = terminal.codeset();
    }
    if (write(pipe_fds[1], codeset.data(), codeset.size()) < 0) _exit(1);
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string seen;
  char buffer[256];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_fds[0]);
  waitpid(child, nullptr, 0);
  return seen;
}

TEST(PosixTerminal, ALocaleNamedButNotInstalledStillSaysUtf8ByItsName) {
  EXPECT_EQ(CodesetSeenWith("xx_YY.UTF-8"), "UTF-8");
  EXPECT_EQ(CodesetSeenWith("xx_YY.utf8"), "UTF-8");
  EXPECT_EQ(CodesetSeenWith("xx_YY.ISO-8859-1"), "ANSI_X3.4-1968");
}

// Whether a PosixTerminal on a pseudo-terminal (standard input and output) with TERM set to
// `term` leaves that terminal's settings raw, or as they were, after a TakeAgain: 1 for raw, 0
// for as they were, -1 for neither.
int SettingsSeenWith(const char* term) {
  return SeenOnNewTerminal(nullptr, -2, [term] {
    setenv("TERM", term, 1);
    int seen = -1;
    PosixTerminal terminal;
    terminal.TakeAgain();
    struct termios now {};
    tcgetattr(STDIN_FILENO, &now);
    const bool raw = (now.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) == 0 &&
                     (now.c_iflag & (ICRNL | IXON)) == 0 && (now.c_oflag & OPOST) == 0 &&
                     (now.c_cflag & CSIZE) == CS8 && now.c_cc[VMIN] == 1 && now.c_cc[VTIME] == 0;
    const bool cooked = (now.c_lflag & (ECHO | ICANON | ISIG)) == (ECHO | ICANON | ISIG) &&
                        (now.c_oflag & OPOST) != 0;
    if (raw) seen = 1;
    if (cooked) seen = 0;
    return seen;
  });
}

TEST(PosixTerminal, ATerminalIsRawWhileTakenAndALineDeviceIsLeftAsItWas) {
  EXPECT_EQ(SettingsSeenWith("xterm"), 1);
  EXPECT_EQ(SettingsSeenWith("dumb"), 0);
}

TEST(PosixTerminal, AWaitForAKeyEndsAtItsDeadlineOrWithTheKey) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();
    close(pipe_fds[0]);
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) _exit(1);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    int seen[3] = {-1, -1, -1};
    {
      PosixTerminal terminal;
      seen[0] = static_cast<int>(terminal.ReadInput(terminal.NowMs() + 20).status);
      if (write(master, "a", 1) != 1) _exit(1);
      const InputByte key = terminal.ReadInput(terminal.NowMs() + 5000);
      seen[1] = static_cast<int>(key.status);
      seen[2] = key.byte;
    }
    if (write(pipe_fds[1], seen, sizeof seen) != sizeof seen) _exit(1);
    _exit(0);
  }
  close(pipe_fds[1]);
  int seen[3] = {-2, -2, -2};
  ASSERT_EQ(read(pipe_fds[0], seen, sizeof seen), static_cast<ssize_t>(sizeof seen));
  close(pipe_fds[0]);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(seen[0], static_cast<int>(InputByte::Status::kTimeout));
  EXPECT_EQ(seen[1], static_cast<int>(InputByte::Status::kByte));
  EXPECT_EQ(seen[2], 'a');
}

}  // namespace
}  // namespace kelmar
