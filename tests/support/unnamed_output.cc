/*
 * Finds a file that is still being written and gives its current size, taking the first match
 * either from a listing of `dir` or, when kUnnamedOutput is set, from the open descriptors of the
 * running processes.
 */
#include "support/unnamed_output.h"

#include <sys/stat.h>

#include <filesystem>

namespace kelmar::testing {

std::optional<std::uintmax_t> OutputBeingWrittenSize(const std::string& dir) {
  std::error_code error;
  if (!kUnnamedOutput) {
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
      std::error_code size_error;
      const std::uintmax_t size = entry.file_size(size_error);
      // An entry that vanishes before its size is read is passed over.
      if (entry.path().filename().string().rfind(".kelmar-", 0) == 0 && !size_error) return size;
    }
    return std::nullopt;
  }
  for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
    std::error_code fd_error;
    for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", fd_error)) {
      const std::string target = std::filesystem::read_symlink(fd.path(), fd_error).string();
      struct stat info {};
      // The prefix is compared as text, so `dir` must be spelled as the link shows it. stat()
      // follows the descriptor itself, which works without a directory entry.
      if (target.rfind(dir + "/#", 0) == 0 && stat(fd.path().c_str(), &info) == 0) {
        return static_cast<std::uintmax_t>(info.st_size);
      }
    }
  }
  return std::nullopt;
}

}  // namespace kelmar::testing
