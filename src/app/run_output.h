#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "files/file_table.h"

namespace kelmar {

/// This run's output, from its open to the end of the run. It is written as a file of its
/// folder that has no name yet, and takes its name in one step once the repair is complete,
/// so that a reader of the name sees the whole earlier file or the whole new one, a link
/// planted under the name is replaced rather than followed, and a run that fails or is
/// killed leaves the earlier file as it was.
class RunOutput {
 public:
  explicit RunOutput(FileSystem& file_system);
  ~RunOutput();
  RunOutput(const RunOutput&) = delete;
  RunOutput& operator=(const RunOutput&) = delete;

  /// Opens the output `name`, a file of the run's working folder, under `number` in binary
  /// mode, after the checks of an output-mode open (55 for a file that is open already). It is
  /// an unnamed file (O_TMPFILE); where the file system makes none, or none that could be
  /// named, a hidden name of the run's own; where the folder takes no new file, the earlier
  /// file itself, emptied, never through a link nor under a second name (75). Failures as
  /// output mode, and 75 when the folder under the run's path is no longer the one it started
  /// in. First it clears the hidden names that dead runs left in the folder.
  void Open(FileTable& files, std::string_view name, int number);
  /// The conversion has started: there is an output of this run to name or to drop.
  bool started() const { return state_ != State::kNone; }
  /// The copy is complete: the end step names it.
  void Complete();
  /// Drops this run's output, as the failure screen does; an earlier file stays. One written
  /// in place is deleted, or emptied where the folder refuses that; a failed deletion is
  /// raised (70, 75, 57).
  void Discard();
  /// Done once, before the title screen or else by the end step: a complete output takes its
  /// name over the earlier file (61, 70, 75 or 57 when it cannot, with nothing of it left); any
  /// other is dropped.
  void Finish();

 private:
  enum class State { kNone, kWriting, kComplete, kDone };
  enum class Kind { kUnnamed, kHidden, kInPlace };

  // A new file under a hidden name of this run's own in the folder; the name is kept in
  // `hidden_` and registered for the signal handlers.
  SystemResult<int> CreateHidden();
  // Gives the unnamed output a private name next to its target, in `private_name`.
  SystemStatus LinkPrivately(std::string& private_name);
  /// Once the output's descriptor is closed (`closed` says how), its own name takes the
  /// target's place in one step; on a failure that name goes.
  void RenameOver(const std::string& own_name, const SystemStatus& closed);
  // Removes, of the output folder's `hidden_names`, those of runs whose process is gone: only
  // regular files of the running user.
  void RemoveNamesOfDeadRuns(const std::vector<std::string>& hidden_names);
  // Writes the complete output through to the disk; a failure drops it.
  void Flush();
  // Deletes the partly written earlier file, or empties it where the folder refuses that.
  void DiscardInPlace();
  // Takes away `name`, a name of this run's own in the folder, quietly.
  void Forget(const std::string& name);
  // The complete output takes its name.
  void Name();

  FileSystem& file_system_;
  FileHandle handle_;
  Kind kind_ = Kind::kUnnamed;
  FileHandle folder_;               // the run's working folder, held from the start
  FileIdentity folder_identity_;
  int folder_error_ = 0;            // why it could not be held
  std::string target_;              // the name it takes in the folder, or has (in place)
  std::string hidden_;              // its hidden name, for Kind::kHidden
  bool earlier_ = false;            // an earlier file stood under the target when it opened
  State state_ = State::kNone;
};

/// Removes the name of this run's output that is not fixed.sit (a hidden name, or the private
/// one it has while it takes its name), if it has one. Safe in a signal handler.
void RemoveOutputNameNow();

}  // namespace kelmar
