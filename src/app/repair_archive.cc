#include "app/repair_archive.h"

#include <cstdint>

#include "failures/failure.h"
#include "files/partial_output.h"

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

void RepairArchive(const std::string& base_name, FileTable& files, bool& conversion_started) {
  files.OpenFile(base_name + ".sit", kInputFile, OpenMode::kBinaryRead);
  // Opened and closed in output mode, the output is there and empty.
  files.OpenFile(kOutputName, kOutputFile, OpenMode::kOutput);
  // The output is this run's from here on, about to be emptied: what there is of it goes when
  // the run fails or is ended by a signal. (The open registered a file it created itself.)
  conversion_started = true;
  if (std::optional<std::string> path = files.LinuxPathOf(kOutputFile)) SetPartialOutput(*path);
  files.CloseFile({kOutputFile});
  files.OpenFile(kOutputName, kOutputFile, OpenMode::kBinary);

  // Exact: every size copies every byte.
  std::int64_t remaining = files.FileLength(kInputFile);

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
  ClearPartialOutput();
}

}  // namespace kelmar
