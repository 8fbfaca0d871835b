#include "files/partial_output.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace kelmar {
namespace {

constexpr std::size_t kPathCapacity = 4096;

// Two buffers, so that a handler never reads one being written: `current`
// names the complete one.
struct PartialOutput {
  char path[2][kPathCapacity];   // the registered path and the one before it
  std::atomic<int> current{-1};  // the buffer that holds the path; -1 for none
};

PartialOutput partial;

}  // namespace

void SetPartialOutput(std::string_view path) {
  int next = partial.current.load() == 0 ? 1 : 0;
  std::size_t length = std::min(path.size(), kPathCapacity - 1);
  std::memcpy(partial.path[next], path.data(), length);
  partial.path[next][length] = '\0';
  partial.current.store(next);
}

void ClearPartialOutput() { partial.current.store(-1); }

void DeletePartialOutputNow() {
  int current = partial.current.load();
  if (current >= 0) unlink(partial.path[current]);
}

}  // namespace kelmar
