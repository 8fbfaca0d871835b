#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelmar::testing {

/// The size of the unnamed file (O_TMPFILE) that some process is writing in
/// `dir`, or nullopt while there is none: such a file has no entry, only a
/// descriptor that shows as "DIR/#inode (deleted)".
std::optional<std::uintmax_t> UnnamedOutputSize(const std::string& dir);

}  // namespace kelmar::testing
