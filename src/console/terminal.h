#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"

namespace kelmar {

/// One byte of standard input, or why there is none.
struct InputByte {
  enum class Status { kByte, kTimeout, kEnd };
  Status status = Status::kEnd;
  std::uint8_t byte = 0;
};

/// The Linux side of the console and the keyboard: the screen the console is
/// mirrored on, standard output when redirected, and standard input. The real
/// one is PosixTerminal; tests use a fake that replays bytes and records.
class Terminal : public ConsoleDevice {
 public:
  /// What the console finds at the start: size, cursor, redirections.
  virtual ConsoleStart Start() const = 0;
  /// Reads the next byte of standard input, waiting at most `timeout_ms`
  /// milliseconds (forever when negative).
  virtual InputByte ReadInput(int timeout_ms) = 0;
  /// Drops every key typed ahead.
  virtual void DiscardTypeAhead() = 0;
  /// Whether nothing more can be read from a redirected standard input.
  virtual bool InputAtEnd() = 0;
  /// The terminal's erase byte: the Backspace key.
  virtual std::uint8_t erase_byte() const = 0;
  /// Gives the terminal back as the run found it, the cursor where the
  /// console's stands. Safe to repeat.
  virtual void Restore(const Console& console) = 0;
};

/// The real terminal. Standard input, when it is a terminal, is in raw mode
/// for the whole run. The screen is standard output when that is a
/// terminal, else /dev/tty when there is one, else nothing is drawn.
class PosixTerminal : public Terminal {
 public:
  PosixTerminal();
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  ConsoleStart Start() const override;
  void ShowScreen(const Console& console) override;
  void WriteOutput(std::string_view bytes) override;
  void Bell() override;
  InputByte ReadInput(int timeout_ms) override;
  void DiscardTypeAhead() override;
  bool InputAtEnd() override;
  std::uint8_t erase_byte() const override;
  void Restore(const Console& console) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kelmar
