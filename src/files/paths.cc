/*
 * Builds and takes apart paths purely as text: the file system is never asked, and "." or ".."
 * stay as they are.
 */
#include "files/paths.h"

namespace kelmar {

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  // An empty directory counts as the root: "" and "a" give "/a".
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string ParentPath(std::string_view path) {
  // A name without a slash gives "/"; "/tmp/" gives "/tmp".
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string_view::npos ? std::string("/")
                                                       : std::string(path.substr(0, slash));
}

std::vector<std::string> SplitPath(std::string_view path, std::string_view separators) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find_first_of(separators, start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace kelmar
