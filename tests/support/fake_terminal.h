#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "console/terminal.h"

namespace kelmar::testing {

/// A terminal for unit tests: it replays scripted keys and records what the
/// program sent. Keys given with Type() are waiting already; a group given
/// with TypeLater() arrives only when the program blocks for a key.
class FakeTerminal : public Terminal {
 public:
  explicit FakeTerminal(ConsoleStart start = {}) : start_(start) {}

  ConsoleStart Start() const override { return start_; }
  void ShowScreen(const Console& /*console*/) override { ++screen_updates_; }
  void WriteOutput(std::string_view bytes) override { output_ += bytes; }
  void Bell() override { ++bells_; }
  InputByte ReadInput(int timeout_ms) override;
  void DiscardTypeAhead() override;
  bool InputAtEnd() override { return typed_.empty() && later_.empty(); }
  std::uint8_t erase_byte() const override { return 127; }
  void Restore(const Console& /*console*/) override { ++restores_; }

  void Type(std::string_view bytes) { typed_.insert(typed_.end(), bytes.begin(), bytes.end()); }
  void TypeLater(std::string_view bytes) { later_.emplace_back(bytes); }
  /// Called each time the program blocks for a key, with the count so far.
  void set_on_blocking_read(std::function<void(int)> hook) { on_blocking_read_ = std::move(hook); }

  const std::string& output() const { return output_; }
  int bells() const { return bells_; }
  int screen_updates() const { return screen_updates_; }
  /// Keys thrown away by DiscardTypeAhead.
  const std::string& discarded() const { return discarded_; }
  /// How often the program blocked for a key.
  int blocking_reads() const { return blocking_reads_; }

 private:
  ConsoleStart start_;
  std::deque<char> typed_;
  std::deque<std::string> later_;
  std::string output_;
  std::string discarded_;
  int bells_ = 0;
  int screen_updates_ = 0;
  int restores_ = 0;
  int blocking_reads_ = 0;
  std::function<void(int)> on_blocking_read_;
};

/// The console's screen as text, one line a row, for a failed assertion.
std::string DumpScreen(const Console& console);

}  // namespace kelmar::testing
