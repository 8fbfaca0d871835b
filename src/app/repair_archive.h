#pragma once

#include <cstddef>
#include <string>

#include "files/file_table.h"

namespace kelmar {

/// The layout of the repaired file.
constexpr std::size_t kFrontBytes = 143;       // carried over...
constexpr std::size_t kForcedByte = 134;       // ...with this one (from 1) set to 255
constexpr std::size_t kDroppedBytes = 112;     // then dropped
constexpr std::size_t kCopyChunkBytes = 2000;  // the rest moves in chunks of this size
constexpr int kInputFile = 1;
constexpr int kOutputFile = 2;
/// The name the output is created with, and the one it is deleted by.
constexpr char kOutputName[] = "fixed.sit";
constexpr char kOutputDeleteName[] = "Fixed.Sit";

/// Copies `base_name` + ".sit" to fixed.sit with the header repaired. Both
/// files stay open. `conversion_started` is set once the output is open, as
/// it is then about to be emptied: from there a failure must delete it. Every
/// failure of the file services passes on; an input under 255 bytes ends in
/// failure 5, the base name fixed in failure 55.
void RepairArchive(const std::string& base_name, FileTable& files, bool& conversion_started);

}  // namespace kelmar
