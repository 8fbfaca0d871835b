#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "failures/source_location.h"

namespace kelmar {

/// Numbered failures (class 0x00): the reasons a service cannot do its work.
constexpr int kIllegalFunctionCall = 5;
constexpr int kOverflow = 6;
constexpr int kOutOfMemory = 7;
constexpr int kDivisionByZero = 11;
constexpr int kOutOfStringSpace = 14;
constexpr int kDeviceTimeout = 24;
constexpr int kDeviceFault = 25;
constexpr int kOutOfPaper = 27;
constexpr int kBadFileNameOrNumber = 52;
constexpr int kFileNotFound = 53;
constexpr int kBadFileMode = 54;
constexpr int kFileAlreadyOpen = 55;
constexpr int kDeviceIoError = 57;
constexpr int kDiskFull = 61;
constexpr int kInputPastEndOfFile = 62;
constexpr int kBadRecordNumber = 63;
constexpr int kBadFileName = 64;
constexpr int kTooManyFiles = 67;
constexpr int kDeviceUnavailable = 68;
constexpr int kPermissionDenied = 70;
constexpr int kDiskNotReady = 71;
constexpr int kDiskMediaError = 72;
constexpr int kPathFileAccessError = 75;
constexpr int kPathNotFound = 76;

/// Failure codes: the class in the high byte, the number in the low byte.
/// Every failure this program raises is numbered.
constexpr std::uint16_t kNumberedClass = 0x0000;
constexpr std::uint16_t kTextClass = 0x1000;  // where a numbered failure's text is filed

/// Texts of the message table that are not numbered failures.
constexpr std::uint16_t kRedoFromStartText = 0x8000;
constexpr std::uint16_t kBytesFreeText = 0x8001;
constexpr std::uint16_t kHitAnyKeyText = 0x8007;
constexpr std::uint16_t kInText = 0x8008;
constexpr std::uint16_t kLineText = 0x800A;
constexpr std::uint16_t kModuleText = 0x800B;
constexpr std::uint16_t kAtAddressText = 0x800C;
constexpr std::uint16_t kBreakNotice = 0x800D;
constexpr std::uint16_t kNoLineNumberText = 0x9400;

/// Where a failure was raised, printed by the report as SSSS:OOOO: the first
/// number names the source file, the second the line of the call within it.
struct FailurePlace {
  // Every place the program reports comes from PlaceOf; the zeros only fill an empty one.
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  bool operator==(const FailurePlace&) const = default;
};

/// The place of a source location; stable for a given build.
FailurePlace PlaceOf(const SourceLocation& where);

/// The one exception a service throws when it cannot do its work. It carries
/// the 16-bit failure code and where it was raised; what() is its text.
class Failure : public std::exception {
 public:
  Failure(std::uint16_t code, FailurePlace place);

  std::uint16_t code() const { return code_; }
  /// The number of a numbered failure (the low byte of the code).
  int number() const { return code_ & 0xFF; }
  FailurePlace place() const { return place_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::uint16_t code_;
  FailurePlace place_;
  std::string text_;
};

/// Raises numbered failure `number` (1 to 255); its place is the caller's.
[[noreturn]] void RaiseFailure(int number, SourceLocation where = SourceLocation::current());

/// Raises a failure again with its own code and place.
[[noreturn]] void RaiseFailure(const Failure& failure);

/// The message table: the text filed under `code`. A numbered failure's text
/// is filed under 0x10NN; a code with no entry gives "Unprintable error".
std::string FailureText(std::uint16_t code);

}  // namespace kelmar
