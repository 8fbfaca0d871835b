#pragma once

// What this build of kelmar does where the platforms differ, for the tests that see it.

#include "kelmar_platform.h"

namespace kelmar::testing {

/// Whether the output is written as an unnamed file (O_TMPFILE, which only Linux has); the
/// portable build gives it its hidden name, .kelmar-PID-N, from the start.
inline constexpr bool kUnnamedOutput = KELMAR_HAVE_UNNAMED_FILES;

/// Whether birth times are asked for at all (statx, or a member of struct stat); where they
/// are not, a directory's names follow the byte order of its entries alone.
inline constexpr bool kBuildReadsBirthTimes =
    KELMAR_HAVE_STATX || KELMAR_HAVE_ST_BIRTHTIM || KELMAR_HAVE_ST_BIRTHTIMESPEC;

}  // namespace kelmar::testing
