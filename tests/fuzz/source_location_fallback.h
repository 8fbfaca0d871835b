#pragma once

// Clang 14 with libstdc++ 12 has <source_location> but not std::source_location: libstdc++
// builds it on __builtin_source_location, which Clang gained only in version 15. The fuzz
// build forces this header in until the sources carry a fallback of their own. Default
// arguments of __builtin_FILE and __builtin_LINE give the caller's place, as current() does.
#include <source_location>

#ifndef __cpp_lib_source_location
namespace std {
struct source_location {
  static constexpr source_location current(const char* file = __builtin_FILE(),
                                           unsigned line = __builtin_LINE()) noexcept {
    source_location here;
    here.file_ = file;
    here.line_ = line;
    return here;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr unsigned line() const noexcept { return line_; }

  const char* file_ = "";
  unsigned line_ = 0;
};
}  // namespace std
#endif
