#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/build_platform.h"

namespace kelmar::testing {

/// The size of the output that some run is writing in `dir`, or nullopt while there is none.
/// An unnamed file has no entry, only a descriptor that shows as "DIR/#inode (deleted)"; in
/// the portable build it is the run's hidden name.
std::optional<std::uintmax_t> OutputBeingWrittenSize(const std::string& dir);

}  // namespace kelmar::testing
