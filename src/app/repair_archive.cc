#include "app/repair_archive.h"

#include <cstdint>

#include "failures/failure.h"

namespace kelmar {
namespace {

constexpr char kBlank = ' ';
constexpr char kForcedValue = '\xFF';

// A string of `count` blanks; a negative count is an illegal call.
void MakeBlanks(std::string& buffer, std::int64_t count) {
  if (count < 0) RaiseFailure(kIllegalFunctionCall);
  buffer.assign(static_cast<std::size_t>(count), kBlank);
}

}  // namespace

void RepairArchive(const std::string& base_name, FileTable& files, RunOutput& output) {
  files.OpenFile(base_name + ".sit", kInputFile, OpenMode::kBinaryRead);
  // A new, empty file that has no name yet: the conversion has started, and an earlier
  // fixed.sit stays as it is until the output is complete.
  output.Open(files, kOutputName, kOutputFile);

  // Exact: every size copies every byte.
  const std::int64_t length = files.FileLength(kInputFile);
  std::int64_t remaining = length;

  std::string buffer;
  MakeBlanks(buffer, kFrontBytes);
  files.ReadInto(kInputFile, buffer);
  buffer[kForcedByte - 1] = kForcedValue;
  files.WriteFrom(kOutputFile, buffer);
  remaining -= static_cast<std::int64_t>(kFrontBytes);

  MakeBlanks(buffer, kDroppedBytes);
  files.ReadInto(kInputFile, buffer);
  remaining -= static_cast<std::int64_t>(kDroppedBytes);

  MakeBlanks(buffer, kCopyChunkBytes);
  for (;;) {
    bool resized = false;
    if (remaining < static_cast<std::int64_t>(kCopyChunkBytes)) {
      if (remaining == 0) break;
      // One byte more than remains, so that the read comes up short and
      // sets the end of file; the extra byte is dropped below.
      MakeBlanks(buffer, remaining + 1);
      resized = true;
    }
    files.ReadInto(kInputFile, buffer);
    if (resized) {
      if (buffer.empty()) RaiseFailure(kIllegalFunctionCall);
      buffer.pop_back();
    }
    files.WriteFrom(kOutputFile, buffer);
    remaining -= static_cast<std::int64_t>(kCopyChunkBytes);
    if (files.AtEndOfFile(kInputFile) != 0) break;
  }
  // The copy ended before the length the input had: it shrank meanwhile, and the zeros that
  // stand for its missing bytes are no repair.
  if (files.Position(kInputFile) < length) RaiseFailure(kInputPastEndOfFile);
  output.Complete();
}

}  // namespace kelmar
