#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/charset.h"
#include "console/window.h"

namespace kelmar {

/// One byte of standard input, or why there is none.
struct InputByte {
  enum class Status {
    kByte,
    kTimeout,
    kEnd,     // standard input has ended
    kSignal,  // the terminal was resized or the run continued after a stop
  };
  Status status = Status::kEnd;
  std::uint8_t byte = 0;
};

/// What happened to the terminal since the last TakeEvents.
struct TerminalEvents {
  bool resized = false;
  bool continued = false;  // the run was stopped and goes on
};

/// What the terminal said of its own settings when asked at the start; nothing where it did
/// not say.
struct FoundSettings {
  std::optional<int> cursor_style;  // the cursor-style number: 2 a steady block, and so on
  std::optional<bool> autowrap;
};

/// The run's edge to the Linux terminal: it moves bytes and nothing else.
/// The screen is standard output when that is a terminal, else /dev/tty
/// when there is one, else nothing. The real one is PosixTerminal; tests use
/// a fake that replays bytes and records.
class Terminal {
 public:
  /// A deadline for ReadInput that never passes.
  static constexpr long long kNoDeadline = -1;

  virtual ~Terminal() = default;

  virtual bool input_redirected() const = 0;
  /// Whether standard input is typed on a terminal, so its bytes are in the terminal's
  /// character set; a dumb terminal's too, though it is read as redirected input is.
  virtual bool input_typed() const = 0;
  virtual bool output_redirected() const = 0;
  /// Whether there is a screen to draw on.
  virtual bool has_screen() const = 0;
  /// The screen's size now; 25 x 80 when it has none.
  virtual TerminalSize Size() const = 0;
  /// The terminal's erase byte: the Backspace key.
  virtual std::uint8_t erase_byte() const = 0;
  /// The locale's character set, which the terminal is spoken to in (UTF-8 as a rule): built
  /// once at the start, and the one the renderer and the key reader use too.
  virtual const TerminalCharset& charset() const = 0;
  /// How many of the first bytes of standard input went through cooked mode,
  /// which turned each carriage return into a line feed: those typed before
  /// the run took the terminal, or before it took it again after a stop.
  virtual std::size_t cooked_type_ahead() const = 0;
  /// Whether the terminal itself shows the typed answer, as a line device
  /// does that is both standard streams: the answer is not written again.
  virtual bool echoes_answer() const = 0;

  /// Draws on the screen.
  virtual void WriteScreen(std::string_view bytes) = 0;
  /// Sends bytes to the redirected standard output; refused writes are ignored.
  virtual void WriteOutput(std::string_view bytes) = 0;

  /// Milliseconds on a clock that only goes forward.
  virtual long long NowMs() const = 0;
  /// Waits `ms` milliseconds on that clock; keys typed meanwhile wait to be read.
  virtual void Pause(long long ms) = 0;
  /// The next byte of standard input, waiting until `deadline_ms`.
  virtual InputByte ReadInput(long long deadline_ms) = 0;
  /// Drops every byte typed ahead.
  virtual void DiscardInput() = 0;
  virtual TerminalEvents TakeEvents() = 0;

  /// Where the cursor goes when the terminal is given back, and the row blanked first (the
  /// function-key line's, which every ending hides; 0 for none). `shaped`: the run has set the
  /// cursor's shape, which the give-back then restores.
  virtual void SetGiveBackCursor(int row, int column, int blank_row, bool shaped) = 0;
  /// The settings as the terminal had them, for the give-back to restore.
  virtual void SetFoundSettings(const FoundSettings& found) = 0;
  /// Gives the terminal back as the run found it; safe to repeat.
  virtual void GiveBack() = 0;
  /// Takes the terminal again after a stop: raw mode as before.
  virtual void TakeAgain() = 0;
};

/// The real terminal. Standard input, when it is a terminal, is in raw mode
/// for the whole run, or else the screen's terminal is. It owns /dev/tty
/// when it opened it, and the pipe through which the run's signal handlers
/// (app/signals.cc) wake a wait for a key. A dumb terminal (TERM=dumb) is no
/// screen: it is read and written as redirected streams are, with glyphs and
/// line ends of its own, and its settings are left alone.
class PosixTerminal : public Terminal {
 public:
  PosixTerminal();
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  bool input_redirected() const override { return !input_is_terminal_ || line_device_; }
  bool input_typed() const override { return input_is_terminal_; }
  bool output_redirected() const override { return !output_is_terminal_ || line_device_; }
  bool echoes_answer() const override {
    return line_device_ && input_is_terminal_ && output_is_terminal_;
  }
  /// Why the terminal could not be made ready; empty when it is. The run
  /// must not start without it.
  const std::string& start_failure() const { return start_failure_; }
  bool has_screen() const override { return screen_fd_ >= 0; }
  /// Whether the run put a terminal in raw mode, so a stop must give it back.
  bool raw_mode() const { return settings_fd_ >= 0; }
  TerminalSize Size() const override;
  std::uint8_t erase_byte() const override { return erase_; }
  /// The name of the locale's set ("UTF-8" as a rule), as it was found at the start.
  const std::string& codeset() const { return codeset_; }
  const TerminalCharset& charset() const override { return charset_; }
  std::size_t cooked_type_ahead() const override { return cooked_type_ahead_; }
  void WriteScreen(std::string_view bytes) override;
  void WriteOutput(std::string_view bytes) override;
  long long NowMs() const override;
  void Pause(long long ms) override;
  InputByte ReadInput(long long deadline_ms) override;
  void DiscardInput() override;
  TerminalEvents TakeEvents() override;
  void SetGiveBackCursor(int row, int column, int blank_row, bool shaped) override;
  void SetFoundSettings(const FoundSettings& found) override;
  void GiveBack() override;
  void TakeAgain() override;

 private:
  bool input_is_terminal_ = false;
  bool output_is_terminal_ = false;
  int tty_fd_ = -1;       // /dev/tty, opened by the run and closed by it
  int screen_fd_ = -1;    // standard output or tty_fd_
  int settings_fd_ = -1;  // the terminal in raw mode, -1 when none
  int wake_read_ = -1;    // the signal handlers' pipe, owned here: its end that ReadInput polls
  int wake_write_ = -1;   // and the end they write to
  std::uint8_t erase_ = 127;
  std::size_t cooked_type_ahead_ = 0;
  FoundSettings found_;
  std::string codeset_;
  TerminalCharset charset_;  // the codeset's: what the screen and a line device are written in
  struct {
    int row = 0;
    int column = 0;
    int blank_row = 0;
    bool shaped = false;
  } give_back_at_;  // the last SetGiveBackCursor; row 0 before the first, the rest unread then
  std::size_t bytes_read_ = 0;  // from standard input so far
  bool line_device_ = false;    // TERM=dumb: read and written as redirected streams, no screen
  std::string start_failure_;

  void NoteCookedTypeAhead();
};

// The terminal's entry points for signal handlers: each is safe in one.

/// Gives the terminal back now: the screen's sequences and the settings
/// from before the run. Safe to repeat; the emergency path (signals,
/// crashes), a stop and every ending use it.
void GiveTerminalBackNow();
/// The terminal was resized: the next TakeEvents tells it, and a wait for
/// input wakes.
void NoteTerminalResized();
/// The run goes on after a stop: the next TakeEvents tells it, and a wait
/// for input wakes.
void NoteRunContinued();

}  // namespace kelmar
