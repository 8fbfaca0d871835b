#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelmar {

/// `name` in the Linux directory `directory`: "/tmp" and "a.sit" give "/tmp/a.sit".
std::string JoinPath(std::string_view directory, std::string_view name);

/// The Linux directory that holds `path`: "/tmp/kacc" gives "/tmp"; the root is its own.
std::string ParentPath(std::string_view path);

/// The parts of a path, any of `separators` between them, empty parts left out:
/// "/tmp//kacc" with "/" gives {"tmp", "kacc"}, "TMP\KACC" with "\" the same.
std::vector<std::string> SplitPath(std::string_view path, std::string_view separators);

}  // namespace kelmar
