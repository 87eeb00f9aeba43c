// The terminal taken over and given back. Taken: its keys raw; then the full screen of its
// own (the alternate screen, the cursor hidden, no line wrap, and kitty's keyboard flags
// where asked for). Given back as it was on every way out: the normal end, an error, the
// terminal closing, and every signal whose default action ends the process, after which the
// signal still ends it. A stop (SIGTSTP) gives it back too before the process stops, and the
// process takes it again when continued. Also here: the resize signal, a wait that sleeps until the
// keyboard sends something, and a writer that keeps reading the keyboard while a large frame goes
// out. One terminal at a time: the signal handlers reach it through static state.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvanel::front {

struct TerminalSize {
  int columns = 0, rows = 0;
  int pixel_width = 0, pixel_height = 0;  // 0 when the terminal does not say
};

class RawTerminal {
 public:
  using Clock = std::chrono::steady_clock;

  // Takes the terminal on standard input and output: raw keys (no line editing, no echo, and
  // Ctrl+C, Ctrl+Z, Ctrl+S and Ctrl+Q as keys) and a handler on every signal whose default
  // action ends the process, and on the stop and continue signals, except those ignored at
  // start, which stay ignored. Nothing,
  // with a one-line reason, when they are not a terminal or it is taken already.
  static std::unique_ptr<RawTerminal> Take(std::string& error);
  // Gives the terminal back if that is not done yet, and puts the signals' handling back.
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  // The screen of its own, cleared, with the cursor hidden and no line wrap; with
  // `kitty_keyboard` every key as an escape code with its key-up, and focus reports.
  void EnterScreen(bool kitty_keyboard);
  // The terminal as it was: the modes EnterScreen set undone and the settings put back.
  // Once; later calls do nothing.
  void GiveBack();

  // Writes all of it, unless the terminal has gone; what the keyboard sends meanwhile is
  // kept for TakeInput.
  void Write(std::string_view text);
  enum class Woken { kInput, kOther, kGone };
  // Sleeps until the keyboard sends something, the terminal is resized, a signal comes or the
  // deadline passes (none: no limit), and keeps what came for TakeInput. kGone once the
  // keyboard has gone: the terminal closed.
  Woken Wait(std::optional<Clock::time_point> deadline);
  std::string TakeInput();
  // Whether the terminal was resized (or taken again after a stop, its screen cleared) since
  // the last call; true at the first.
  bool TakeResized();
  std::optional<TerminalSize> Size() const;

 private:
  RawTerminal();
  void Read();

  int output_ = -1;  // the non-blocking descriptor of the terminal's output, or -1
  bool input_open_ = true;
  std::string input_;
};

}  // namespace korvanel::front
