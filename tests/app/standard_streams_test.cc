/*
 * Checks that standard streams found closed are opened on /dev/null, for reading on 0 and for
 * writing on 1 and 2, while open ones stay as they are. Each case runs in a forked child, which
 * can close its own streams without harming the test process and reports the outcome in its exit
 * code.
 */
#include "app/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace kelmar {
namespace {

// Whether `fd` is open on /dev/null with the access `mode`.
bool OnDevNull(int fd, int mode) {
  struct stat null_device {};
  struct stat opened {};
  if (stat("/dev/null", &null_device) != 0 || fstat(fd, &opened) != 0) return false;
  int flags = fcntl(fd, F_GETFL);
  return S_ISCHR(opened.st_mode) && opened.st_rdev == null_device.st_rdev &&
         (flags & O_ACCMODE) == mode;
}

// The directory iterator holds a descriptor of its own, which is counted as well. That happens in
// both counts of a case, so their difference is right.
std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

TEST(OpenClosedStandardStreams, EachClosedOneIsOpenedOnDevNull) {
  struct Case {
    std::vector<int> closed;
  };
  // The last case closes nothing, so the call must then change nothing.
  const Case kCases[] = {{{0}}, {{1}}, {{2}}, {{0, 1}}, {{0, 1, 2}}, {{}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.closed));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A pipe stands for the streams that stay open: they must stay as they are.
      int keep[2];
      if (pipe(keep) != 0) _exit(10);
      for (int fd = 0; fd <= 2; ++fd) dup2(fd == 0 ? keep[0] : keep[1], fd);
      close(keep[0]);
      close(keep[1]);
      for (int fd : c.closed) close(fd);
      std::size_t open_before = OpenDescriptors();
      OpenClosedStandardStreams();
      for (int fd = 0; fd <= 2; ++fd) {
        bool was_closed = false;
        for (int closed : c.closed) was_closed = was_closed || closed == fd;
        // The exit code tells which check failed: 20 plus the stream for a wrong /dev/null, 30
        // plus the stream for a pipe that was replaced, so 21 points at standard output.
        if (was_closed && !OnDevNull(fd, fd == 0 ? O_RDONLY : O_WRONLY)) _exit(20 + fd);
        struct stat s {};
        if (!was_closed && (fstat(fd, &s) != 0 || !S_ISFIFO(s.st_mode))) _exit(30 + fd);
      }
      // Nothing else was left open.
      _exit(OpenDescriptors() == open_before + c.closed.size() ? 0 : 40);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
}  // namespace kelmar
