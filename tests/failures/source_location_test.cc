#include "failures/source_location.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kelmar {
namespace {

// As the failure services take it: a default argument, filled in at the call.
BuiltinSourceLocation BuiltinCaller(
    BuiltinSourceLocation where = BuiltinSourceLocation::current()) {
  return where;
}

SourceLocation Caller(SourceLocation where = SourceLocation::current()) { return where; }

// The fallback is built under every compiler, so that GCC tests it as well as Clang.
TEST(SourceLocation, BuiltinFallbackGivesTheCallersFileAndLine) {
  const std::uint_least32_t line = __LINE__;
  const BuiltinSourceLocation direct = BuiltinSourceLocation::current();
  const BuiltinSourceLocation defaulted = BuiltinCaller();
  EXPECT_EQ(direct.line(), line + 1);
  EXPECT_EQ(defaulted.line(), line + 2);
  EXPECT_EQ(std::string_view(direct.file_name()), __FILE__);
  EXPECT_EQ(std::string_view(defaulted.file_name()), __FILE__);
}

TEST(SourceLocation, TheOneInUseGivesTheCallersFileAndLine) {
  const std::uint_least32_t line = __LINE__;
  const SourceLocation defaulted = Caller();
  EXPECT_EQ(defaulted.line(), line + 1);
  EXPECT_EQ(std::string_view(defaulted.file_name()), __FILE__);
}

}  // namespace
}  // namespace kelmar
