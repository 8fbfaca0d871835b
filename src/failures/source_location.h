#pragma once

#include <cstdint>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace kelmar {

/// Where a call was made, from the builtins that GCC and Clang both have: as a default
/// argument, current() gives the caller's file and line. It stands in for std::source_location
/// where the library lacks it (libstdc++ 12 under Clang 14), with the same two members.
class BuiltinSourceLocation {
 public:
  static constexpr BuiltinSourceLocation current(
      const char* file = __builtin_FILE(),
      std::uint_least32_t line = static_cast<std::uint_least32_t>(__builtin_LINE())) noexcept {
    BuiltinSourceLocation where;
    where.file_ = file;
    where.line_ = line;
    return where;
  }

  constexpr const char* file_name() const noexcept { return file_; }
  constexpr std::uint_least32_t line() const noexcept { return line_; }

 private:
  // current() sets both; these only give a default-made place a value.
  const char* file_ = "";
  std::uint_least32_t line_ = 0;
};

/// The caller's place, for the failure place of a report.
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
using SourceLocation = BuiltinSourceLocation;
#endif

}  // namespace kelmar
