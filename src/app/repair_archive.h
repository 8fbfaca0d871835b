#pragma once

#include <cstddef>
#include <string>

#include "app/run_output.h"
#include "files/file_table.h"

namespace kelmar {

/// The layout of the repaired file.
constexpr std::size_t kFrontBytes = 143;       // carried over...
constexpr std::size_t kForcedByte = 134;       // ...with this one (from 1) set to 255
constexpr std::size_t kDroppedBytes = 112;     // then dropped
constexpr std::size_t kCopyChunkBytes = 2000;  // the rest moves in chunks of this size
constexpr int kInputFile = 1;
constexpr int kOutputFile = 2;
/// The name the output takes.
constexpr char kOutputName[] = "fixed.sit";

/// Copies `base_name` + ".sit" into `output`, which takes the name fixed.sit when the run
/// ends, with the header repaired. Both files stay open. Every failure of the file services
/// passes on; an input under 255 bytes ends in failure 5, the base name fixed in failure 55,
/// and an input that comes up short of its length (it shrank meanwhile) in failure 62.
void RepairArchive(const std::string& base_name, FileTable& files, RunOutput& output);

}  // namespace kelmar
