// The whole-or-absent copy at its simplest: "write_rename FROM TO" reads FROM and writes a new
// file beside TO in 2000-byte requests, then renames it over TO.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  char temporary[4096];
  snprintf(temporary, sizeof temporary, "%s.new-%d", argv[2], (int)getpid());
  const int from = open(argv[1], O_RDONLY | O_CLOEXEC);
  const int to = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (from < 0 || to < 0) return 1;
  char chunk[2000];
  for (ssize_t count; (count = read(from, chunk, sizeof chunk)) != 0;) {
    if (count < 0 || write(to, chunk, (size_t)count) != count) return 1;
  }
  if (close(to) != 0 || rename(temporary, argv[2]) != 0) return 1;
  close(from);
  return 0;
}
