#include "failures/failure.h"

#include <string_view>

namespace kelmar {
namespace {

struct Message {
  std::uint16_t code;
  const char* text;
};

constexpr Message kMessages[] = {
    {kTextClass | kIllegalFunctionCall, "Illegal function call"},
    {kTextClass | kOverflow, "Overflow"},
    {kTextClass | kOutOfMemory, "Out of memory"},
    {kTextClass | kDivisionByZero, "Division by zero"},
    {kTextClass | kOutOfStringSpace, "Out of string space"},
    {kTextClass | kDeviceTimeout, "Device timeout"},
    {kTextClass | kDeviceFault, "Device fault"},
    {kTextClass | kOutOfPaper, "Out of paper"},
    {kTextClass | kBadFileNameOrNumber, "Bad file name or number"},
    {kTextClass | kFileNotFound, "File not found"},
    {kTextClass | kBadFileMode, "Bad file mode"},
    {kTextClass | kFileAlreadyOpen, "File already open"},
    {kTextClass | kDeviceIoError, "Device I/O error"},
    {kTextClass | kDiskFull, "Disk full"},
    {kTextClass | kInputPastEndOfFile, "Input past end of file"},
    {kTextClass | kBadRecordNumber, "Bad record number"},
    {kTextClass | kBadFileName, "Bad file name"},
    {kTextClass | kTooManyFiles, "Too many files"},
    {kTextClass | kDeviceUnavailable, "Device unavailable"},
    {kTextClass | kPermissionDenied, "Permission denied"},
    {kTextClass | kDiskNotReady, "Disk not ready"},
    {kTextClass | kDiskMediaError, "Disk-media error"},
    {kTextClass | kPathFileAccessError, "Path/File access error"},
    {kTextClass | kPathNotFound, "Path not found"},
    {kTextClass | 0xFF, "Unprintable error"},
    {kRedoFromStartText, "Redo from start"},
    {kBytesFreeText, "Bytes free\r"},
    {kHitAnyKeyText, "Hit any key to return to system"},
    {kInText, " in "},
    {kLineText, "line "},
    {kModuleText, "module "},
    {kAtAddressText, " at address "},
    {kBreakNotice, "*Break*"},
    {kNoLineNumberText, "No line number in "},
    // Nothing raises these two (no stack check, no system version to test);
    // they stay because they belong to the message table.
    {0x9007, "Out of stack space"},
    {0x9800, "Requires DOS 2.10 or later"},
};

const char* Lookup(std::uint16_t code) {
  for (const Message& message : kMessages) {
    if (message.code == code) return message.text;
  }
  return nullptr;
}

// FNV-1a of the file's base name folded to 16 bits: the same file gives the
// same number in every build made from the same tree.
std::uint16_t FileNumber(std::string_view path) {
  // npos + 1 is 0: a name without a directory stays whole.
  path.remove_prefix(path.find_last_of('/') + 1);
  std::uint32_t hash = 2166136261u;
  for (char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF));
}

}  // namespace

FailurePlace PlaceOf(const SourceLocation& where) {
  return {FileNumber(where.file_name()), static_cast<std::uint16_t>(where.line())};
}

Failure::Failure(std::uint16_t code, FailurePlace place)
    : code_(code), place_(place), text_(FailureText(code)) {}

void RaiseFailure(int number, SourceLocation where) {
  throw Failure(static_cast<std::uint16_t>(kNumberedClass | (number & 0xFF)), PlaceOf(where));
}

void RaiseFailure(const Failure& failure) { throw Failure(failure.code(), failure.place()); }

std::string FailureText(std::uint16_t code) {
  // Numbered failures are raised under class 0x00 and filed under 0x10.
  std::uint16_t filed = (code & 0xFF00) == kNumberedClass ? (kTextClass | code) : code;
  const char* text = Lookup(filed);
  return text != nullptr ? text : Lookup(kTextClass | 0xFF);
}

}  // namespace kelmar
