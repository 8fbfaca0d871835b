#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console_output.h"
#include "files/dos_drive.h"
#include "files/file_names.h"

namespace kelmar {

/// What a directory search takes: ordinary files (read-only ones included) and, for the
/// listing, directories too. Hidden and system entries are never found.
enum class SearchAttributes { kFilesAndDirectories, kFilesOnly };

/// One entry a search found.
struct SearchMatch {
  std::string dos_name;
  std::string linux_path;  // empty for "." and "..", which no deletion takes
  std::string real_name;   // in the directory searched; empty for "." and ".."
  /// The attribute set is the directory attribute alone: a directory the user may write, or
  /// "." and "..".
  bool plain_directory = false;
  /// The user may not write it; asked of directories, and of files when only files are.
  bool read_only = false;
};

/// The matches of a search with the directory they were found in.
struct SearchResult {
  std::string directory;            // the Linux path
  DosDirectory* listing = nullptr;  // the run's listing of it
  std::vector<SearchMatch> matches;
};

/// The wildcard search of one directory: the entries of the directory of `full` whose DOS
/// names match `pattern`, in the byte order of their real names, after "." and ".." of a
/// subdirectory when directories are asked for. Failure 53 when nothing matches or the
/// directory cannot be reached.
SearchResult SearchDirectory(const FullName& full, std::string_view pattern,
                             SearchAttributes attributes, const DosDrive& drive);

/// Writes the current directory of the pattern's drive, the matching files and directories
/// four to a line, and the free space. Failures 64 and 68 before anything is written; 53 after
/// the directory line when nothing matches.
void ListFiles(std::string_view pattern, DosDrive& drive, ConsoleOutput& output);

/// Deletes every ordinary file matching `pattern`, in search order; writes nothing. Failures
/// 64, 68; 53 when nothing matches or a deletion is refused; 75 for a read-only match.
void DeleteFiles(std::string_view pattern, DosDrive& drive);

}  // namespace kelmar
