/*
 * Takes a run from its command tail to an ending: the tail, or an answer typed at the prompt,
 * gives the base name to repair, and the output takes its name before the title screen ends the
 * run. Failures unwind to one loop, which goes on at the step the trap's handler left in resume_.
 * No step returns, so the loop turns again only after a trapped failure.
 */
#include "app/run_program.h"

#include "app/command_tail.h"
#include "app/repair_archive.h"
#include "files/directory_listing.h"
#include "screens/failure_screen.h"
#include "screens/no_archives_notice.h"
#include "screens/title_screen.h"

namespace kelmar {
namespace {

constexpr char kArchivePattern[] = "*.sit";
constexpr char kPrompt[] = ".SIT to Convert: ";
constexpr char kNoNameEntered[] = "No file name entered.";

}  // namespace

Program::Program(const Services& services) : services_(services) {}

void Program::RunProgram(const std::string& tail, const std::string& given_tail) {
  services_.trap.SetFailureTrap([this] { HandleFailure(); });
  tail_ = tail;
  given_tail_ = given_tail;
  Step step = Step::kStart;
  for (;;) {
    try {
      RunFrom(step);
    } catch (const Failure& failure) {
      // A failure the trap does not take goes on to the caller, which reports it in one line.
      if (!services_.trap.Take(failure)) throw;
      step = resume_;
    }
  }
}

void Program::RunFrom(Step step) {
  // Neither screen returns, so only kStart gets past these two tests.
  if (step == Step::kNoArchivesMessage) ShowNoArchivesMessage();
  if (step == Step::kFailureScreen) ShowFailureScreen();
  // The help tests come before the tail is used in any other way.
  if (WantsHelp(tail_)) ShowTitleScreen();
  RepairAndFinish(tail_.empty() ? SelectInteractively(true) : GivenBaseName(tail_, given_tail_));
}

std::string Program::SelectInteractively(bool list) {
  ConsoleOutput& output = services_.output;
  if (list) {
    // Stays true when the listing throws, so HandleFailure can tell an empty listing from a
    // missing archive.
    listing_archives_ = true;
    ListFiles(kArchivePattern, services_.drive, output);
    listing_archives_ = false;
  }
  output.PrintLine("");
  output.PrintLine("");
  std::optional<std::string> answer = services_.line_input.InputLine(kPrompt);
  if (!answer) services_.termination.BreakNotice();
  if (answer->empty()) {
    output.PrintLine("");
    output.PrintLine(kNoNameEntered);
    ShowTitleScreen();
  }
  return *answer;
}

void Program::RepairAndFinish(const std::string& base_name) {
  RepairArchive(base_name, services_.files, services_.run_output);
  // Named before the title screen tells of a success: a name that cannot be taken is a
  // failure of the repair, shown on the failure screen.
  services_.run_output.Finish();
  ShowTitleScreen();
}

void Program::HandleFailure() {
  resume_ = services_.trap.ErrorNumber() == kFileNotFound && listing_archives_
                ? Step::kNoArchivesMessage
                : Step::kFailureScreen;
  // The throw skipped the reset after the listing; left true, a later file-not-found from the
  // repair would bring back the notice instead of the failure screen.
  listing_archives_ = false;
  services_.trap.ContinueAfterFailure();
}

void Program::ShowNoArchivesMessage() {
  DrawNoArchivesNotice(services_.output);
  RepairAndFinish(SelectInteractively(false));
}

void Program::ShowFailureScreen() {
  // Disarmed first: a failure in the closing or deleting below would otherwise lead back to this
  // screen.
  services_.trap.SetFailureTrap(nullptr);
  ConsoleOutput& output = services_.output;
  output.ClearScreen();
  if (services_.run_output.started()) {
    services_.files.CloseFile({kInputFile, kOutputFile});
    // Only this run's own output goes: an earlier fixed.sit was never touched.
    services_.run_output.Discard();
  }
  DrawFailureLines(output);
  services_.termination.EndProgram(kExitFailure);
}

void Program::ShowTitleScreen() {
  DrawTitleScreen(services_.output);
  services_.termination.EndProgram();
}

}  // namespace kelmar
