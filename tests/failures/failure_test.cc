#include "failures/failure.h"

#include <gtest/gtest.h>

#include "support/expect_failure.h"

namespace kelmar {
namespace {

TEST(FailureText, NumberedFailuresAndTexts) {
  struct Case {
    std::uint16_t code;
    const char* text;
  };
  const Case kCases[] = {
      {5, "Illegal function call"},
      {53, "File not found"},
      {64, "Bad file name"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {0x1035, "File not found"},  // filed under class 0x10
      {1, "Unprintable error"},
      {200, "Unprintable error"},
      {0x8000, "Redo from start"},
      {0x8001, "Bytes free\r"},
      {0x8007, "Hit any key to return to system"},
      {0x800D, "*Break*"},
      {0x9007, "Out of stack space"},
      {0x9400, "No line number in "},
      {0x9800, "Requires DOS 2.10 or later"},
      {0x8003, "Unprintable error"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(FailureText(c.code), c.text);
  }
}

TEST(RaiseFailure, CarriesNumberTextAndCallerPlace) {
  const SourceLocation here = SourceLocation::current();
  try {
    RaiseFailure(kFileNotFound);  // one line below `here`
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), 53);
    EXPECT_EQ(failure.number(), 53);
    EXPECT_STREQ(failure.what(), "File not found");
    EXPECT_EQ(failure.place().segment, PlaceOf(here).segment);
    EXPECT_EQ(failure.place().offset, PlaceOf(here).offset + 2);
    return;
  }
  FAIL() << "nothing raised";
}

TEST(RaiseFailure, AgainKeepsCodeAndPlace) {
  Failure first(kDiskFull, {0x1234, 0x0042});
  try {
    RaiseFailure(first);
  } catch (const Failure& again) {
    EXPECT_EQ(again.code(), kDiskFull);
    EXPECT_EQ(again.place(), first.place());
  }
  EXPECT_FAILURE(RaiseFailure(first), kDiskFull);
}

}  // namespace
}  // namespace kelmar
