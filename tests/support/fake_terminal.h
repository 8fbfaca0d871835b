#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/terminal.h"
#include "support/screen_assertions.h"

namespace kelmar::testing {

/// A terminal for unit tests, on a clock of its own: it replays scripted
/// keys and records what the program sent. Keys given with Type() are
/// waiting already; a group given with TypeLater() arrives only when the
/// program blocks for a key, one given with TypeAt() at that time on the
/// clock. It answers the cursor query with the start's cursor, unless told not to.
class FakeTerminal : public Terminal {
 public:
  explicit FakeTerminal(ConsoleStart start = {});

  bool input_redirected() const override { return start_.input_redirected; }
  bool input_typed() const override { return input_typed_.value_or(!start_.input_redirected); }
  /// Standard input typed on the terminal even where it is read as redirected: a dumb one.
  void set_input_typed(bool typed) { input_typed_ = typed; }
  bool output_redirected() const override { return start_.output_redirected; }
  bool has_screen() const override { return true; }
  TerminalSize Size() const override { return size_; }
  std::uint8_t erase_byte() const override { return 127; }
  const TerminalCharset& charset() const override { return charset_; }
  /// Before the renderer and the key reader are made, as a locale is taken at the start.
  void set_codeset(std::string_view codeset) { charset_ = TerminalCharset(codeset); }
  std::size_t cooked_type_ahead() const override { return cooked_type_ahead_; }
  bool echoes_answer() const override { return false; }
  void WriteScreen(std::string_view bytes) override;
  void WriteOutput(std::string_view bytes) override { output_ += bytes; }
  long long NowMs() const override { return now_ms_; }
  /// Moves the clock on at once; groups due by then are typed, waiting to be read.
  void Pause(long long ms) override;
  InputByte ReadInput(long long deadline_ms) override;
  void DiscardInput() override;
  TerminalEvents TakeEvents() override { return std::exchange(events_, {}); }
  void SetGiveBackCursor(int row, int column, int /*blank_row*/, bool shaped) override {
    give_back_ = {row, column};
    shaped_ = shaped;
  }
  void SetFoundSettings(const FoundSettings& found) override { found_ = found; }
  void GiveBack() override { ++give_backs_; }
  void TakeAgain() override { ++takes_; }

  void Type(std::string_view bytes) { typed_.insert(typed_.end(), bytes.begin(), bytes.end()); }
  void TypeLater(std::string_view bytes) { groups_.push_back({std::nullopt, std::string(bytes)}); }
  void TypeAt(long long ms, std::string_view bytes) { groups_.push_back({ms, std::string(bytes)}); }
  /// What the cursor query is answered with; nothing when `answer` is empty.
  void set_cursor_answer(std::string answer) { cursor_answer_ = std::move(answer); }
  void set_cooked_type_ahead(std::size_t bytes) { cooked_type_ahead_ = bytes; }
  /// The terminal takes `size`, and the run hears of it.
  void Resize(TerminalSize size);
  /// The run was stopped and goes on.
  void Continue() { events_.continued = true; }
  /// Called each time the program blocks for a key, with the count so far.
  void set_on_blocking_read(std::function<void(int)> hook) { on_blocking_read_ = std::move(hook); }

  /// Everything drawn on the screen, and each write of it.
  const std::string& screen() const { return screen_; }
  const std::vector<std::string>& screen_writes() const { return screen_writes_; }
  const std::string& output() const { return output_; }
  int bells() const;
  /// What is still there to read, typed or yet to come.
  std::string unread() const;
  /// Keys thrown away by DiscardInput.
  const std::string& discarded() const { return discarded_; }
  /// Each pause the program took, in milliseconds.
  const std::vector<long long>& pauses() const { return pauses_; }
  /// How often the program blocked for a key.
  int blocking_reads() const { return blocking_reads_; }
  int give_backs() const { return give_backs_; }
  int takes() const { return takes_; }
  std::pair<int, int> give_back_cursor() const { return give_back_; }
  /// Whether the give-back restores the cursor's shape, and what it restores.
  bool give_back_shaped() const { return shaped_; }
  const FoundSettings& found() const { return found_; }

 private:
  struct Group {
    std::optional<long long> at_ms;  // none: when the program blocks
    std::string bytes;
  };

  ConsoleStart start_;
  TerminalSize size_;
  std::string cursor_answer_;
  TerminalCharset charset_;
  std::optional<bool> input_typed_;  // unset: typed where not redirected
  std::size_t cooked_type_ahead_ = 0;
  long long now_ms_ = 0;
  std::deque<char> typed_;
  std::deque<Group> groups_;
  TerminalEvents events_;
  std::string screen_;
  std::vector<std::string> screen_writes_;
  std::string output_;
  std::string discarded_;
  std::vector<long long> pauses_;
  int blocking_reads_ = 0;
  int give_backs_ = 0;
  int takes_ = 0;
  std::pair<int, int> give_back_{0, 0};
  bool shaped_ = false;
  FoundSettings found_;
  std::function<void(int)> on_blocking_read_;
};

/// The console's screen as text, one line a row, for a failed assertion.
std::string DumpScreen(const Console& console);

/// The console's screen as the title and failure screen assertions see it.
ScreenView ViewOf(const Console& console);

}  // namespace kelmar::testing
