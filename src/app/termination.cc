#include "app/termination.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

namespace kelmar {
namespace {

constexpr char kModuleName[] = "KELMAR  ";
// Long enough that a key still held down does not answer the wait prompt.
constexpr auto kPauseBeforeWait = std::chrono::milliseconds(250);

std::string Hex4(std::uint16_t value) {
  char text[5];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

Termination::Termination(ConsoleOutput& output, KeyReader& keys, FailureTrap& trap,
                         std::function<void()> close_all_files)
    : output_(output), keys_(keys), trap_(trap), close_all_files_(std::move(close_all_files)) {}

void Termination::EndProgram(int exit_code) { EndStep(0, exit_code); }

void Termination::ReportUntrappedFailure(const Failure& failure) {
  WriteReport(failure.code(), failure.place());
  EndStep(failure.code(), kExitFailure);
}

void Termination::BreakNotice() {
  keys_.DiscardTypeAhead();
  output_.WriteChars(FailureText(kBreakNotice));
  EndStep(kBreakNotice, kExitSuccess);
}

void Termination::WriteReport(std::uint16_t code, FailurePlace place) {
  std::string line = FailureText(code);
  // The program has no line numbers, so "line " is always followed by
  // "No line number in ".
  line += FailureText(kInText);
  line += FailureText(kLineText);
  line += FailureText(kNoLineNumberText);
  line += FailureText(kModuleText);
  line += kModuleName;
  line += FailureText(kAtAddressText);
  line += Hex4(place.segment) + ":" + Hex4(place.offset);
  output_.EndLine();
  output_.WriteChars(line);
  output_.EndLine();
}

void Termination::EndStep(std::uint16_t code, int exit_code) {
  trap_.BeginEndStep();
  for (;;) {
    try {
      close_all_files_();
      break;
    } catch (const Failure& failure) {
      // Files closed so far stay closed; the rest are tried again.
      WriteReport(failure.code(), failure.place());
      code = failure.code();
      exit_code = kExitFailure;
    }
  }
  if (code != 0 && !keys_.input_redirected() && !output_.output_redirected()) {
    output_.EndLine();
    output_.WriteChars(FailureText(kHitAnyKeyText));
    keys_.WaitForOneKey(kPauseBeforeWait);
    output_.EndLine();
  }
  // Every ending hides a shown function-key line.
  output_.screen().ShowFunctionKeyLine(false);
  throw ProgramEnd{exit_code};
}

}  // namespace kelmar
