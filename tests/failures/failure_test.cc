/*
 * Checks how failures are numbered, worded and placed: the text for a code, the exception that
 * RaiseFailure throws, and the segment and offset that PlaceOf makes of a source location. Some
 * expectations depend on the layout of this source. Four SourceLocation functions are declared
 * early but defined at the end, because the #line directives before them rename the file and
 * renumber its lines from there on. A line inserted between such a directive and its function
 * changes the offset that the tests see.
 */
#include "failures/failure.h"

#include <gtest/gtest.h>

#include <iterator>

#include "support/expect_failure.h"

namespace kelmar {
namespace {

TEST(FailureText, NumberedFailuresAndTexts) {
  struct Case {
    std::uint16_t code;
    const char* text;
  };
  // For 0x1035 the low byte decides: 0x35 is 53, hence the text of failure 53. The codes from
  // 0x8000 up have texts of their own, so 0x9007 is not failure 7, and 0x8003, which has none,
  // falls back to the unprintable text.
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
      {0x8008, " in "},
      {0x800A, "line "},
      {0x800B, "module "},
      {0x800C, " at address "},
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

TEST(FailureText, EveryNumberedFailureHasItsText) {
  struct Case {
    int number;
    const char* text;
  };
  const Case kCases[] = {
      {5, "Illegal function call"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {11, "Division by zero"},
      {14, "Out of string space"},
      {24, "Device timeout"},
      {25, "Device fault"},
      {27, "Out of paper"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {54, "Bad file mode"},
      {55, "File already open"},
      {57, "Device I/O error"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {63, "Bad record number"},
      {64, "Bad file name"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {72, "Disk-media error"},
      {75, "Path/File access error"},
      {76, "Path not found"},
  };
  int with_text = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(FailureText(static_cast<std::uint16_t>(c.number)), c.text);
    // Raised, it carries that number and text.
    try {
      RaiseFailure(c.number);
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), c.number);
      EXPECT_STREQ(failure.what(), c.text);
    }
  }
  // Every other number is unprintable.
  for (int number = 1; number <= 255; ++number) {
    // The table's own numbers were checked above, so a count equal to its 24 entries proves that
    // no other number from 1 to 255 has a text.
    if (FailureText(static_cast<std::uint16_t>(number)) != "Unprintable error") ++with_text;
  }
  EXPECT_EQ(with_text, static_cast<int>(std::size(kCases)));
}

SourceLocation InABuildDirectory();
SourceLocation InAnotherDirectory();
SourceLocation WithoutADirectory();
SourceLocation OneLetterApart();

TEST(PlaceOf, TheSegmentNamesTheFileWhateverItsDirectory) {
  const FailurePlace here = PlaceOf(InABuildDirectory());
  EXPECT_EQ(PlaceOf(InAnotherDirectory()), here);
  EXPECT_EQ(PlaceOf(WithoutADirectory()), here);
  EXPECT_NE(PlaceOf(OneLetterApart()).segment, here.segment);
  // FNV-1a of "failure_trap.cc", its two halves xor-ed: the same in every build.
  EXPECT_EQ(here.segment, 0x9427);
  // The offset is the line number, 1 here because of the #line directives.
  EXPECT_EQ(here.offset, 1);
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
    // The raise stands two lines below the capture of `here`, hence + 2. A line put between them
    // breaks this check.
    EXPECT_EQ(failure.place().offset, PlaceOf(here).offset + 2);
    // A caught failure ends the test here, so FAIL is reached only when nothing was thrown.
    return;
  }
  FAIL() << "nothing raised";
}

TEST(RaiseFailure, AgainKeepsCodeAndPlace) {
  // A place set by hand, unlike the caller's, so finding it again shows that raising a Failure
  // object keeps its place and takes no new one.
  Failure first(kDiskFull, {0x1234, 0x0042});
  try {
    RaiseFailure(first);
  } catch (const Failure& again) {
    EXPECT_EQ(again.code(), kDiskFull);
    EXPECT_EQ(again.place(), first.place());
  }
  EXPECT_FAILURE(RaiseFailure(first), kDiskFull);
}

// Under the names of other files, each on its line 1.
#line 1 "/build/kelmar/src/failures/failure_trap.cc"
SourceLocation InABuildDirectory() { return SourceLocation::current(); }
#line 1 "elsewhere/failure_trap.cc"
SourceLocation InAnotherDirectory() { return SourceLocation::current(); }
#line 1 "failure_trap.cc"
SourceLocation WithoutADirectory() { return SourceLocation::current(); }
#line 1 "failure_trbp.cc"
SourceLocation OneLetterApart() { return SourceLocation::current(); }

}  // namespace
}  // namespace kelmar
