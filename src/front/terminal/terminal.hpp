// The terminal frontend: the PC's screen as the terminal's own text and colours, mosaics or
// pixels for the graphics pages, and the terminal's keyboard read raw as the PC's. What the
// terminal can do is asked at start, each answer awaited only briefly. The terminal is given
// back as it was on every way out: the normal end, an error, SIGTERM, SIGHUP or a crash.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "front/core/screen_host.hpp"
#include "front/core/shots.hpp"
#include "front/terminal/terminal_keys.hpp"
#include "front/terminal/terminal_screen.hpp"
#include "pc/host.hpp"

namespace korvanel::front {

struct TerminalOptions {
  TerminalGraphics graphics = TerminalGraphics::kAuto;
  ShotOptions shots;
};

// What the terminal said it can do.
struct TerminalAbilities {
  bool answered = false;  // it answered the device attributes query
  bool sixel = false;
  bool kitty_graphics = false;
  bool kitty_keyboard = false;
  int cell_width = 0, cell_height = 0;  // in pixels; 0 when unknown
};

// The graphics the terminal shows: forced, else pixels where the terminal has them, else a
// mosaic.
TerminalGraphics ChooseTerminalGraphics(TerminalGraphics asked, const TerminalAbilities& abilities);

class TerminalHost final : public ScreenHost {
 public:
  // Takes over the terminal on standard input and output; nothing, with a one-line reason,
  // when they are not a terminal.
  static std::unique_ptr<TerminalHost> Open(const TerminalOptions& options, std::string& error);
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  void Idle(pc::HostLink& pc, pc::IdleKind kind) override;
  void KeyWaitBegins(pc::HostLink& pc) override;
  void ProgramEnds(pc::HostLink& pc, int exit_code) override;

  // After the program has ended: the screen as the PC left it (the notice after ESC, blank
  // after the last page), the cursor where the PC's is, and the terminal given back.
  void Leave(pc::HostLink& pc) override;

  TerminalGraphics graphics() const { return graphics_; }
  const TerminalAbilities& abilities() const { return abilities_; }
  // For the benchmark, as in the window: key-down to the frame written, in microseconds.
  const std::vector<double>& key_to_frame_us() const { return key_to_frame_us_; }

 private:
  TerminalHost(const TerminalOptions& options, const TerminalAbilities& abilities,
               TerminalInput input);

  // Reads what the terminal sent within the timeout; returns whether anything came.
  bool Read(int timeout_ms);
  // Gives the PC the key events read so far; returns whether there were any.
  bool Deliver(pc::HostLink& pc);
  void Present(pc::HostLink& pc);
  // The picture in sixels or kitty's; `again` when the terminal lost what it showed.
  void ShowPicture(const pc::ScreenView& view, bool again);
  // Writes all of it, reading the keyboard meanwhile.
  void Write(std::string_view text);
  // In a terminal smaller than 80x25: one line saying so, in place of the screen.
  void ShowSizeHint();

  TerminalOptions options_;
  TerminalAbilities abilities_;
  TerminalGraphics graphics_;
  ColourDepth depth_;
  bool tmux_;
  TerminalInput input_;
  bool input_open_ = true;           // false once the terminal has gone
  std::deque<pc::KeyEvent> queued_;  // read, not yet taken by the PC
  CellPainter painter_;
  ShotSeries shots_;
  std::optional<TermGrid> shown_;  // the cells the terminal shows, when it shows cells
  bool picture_shown_ = false;
  bool hint_shown_ = false;
  std::optional<std::uint64_t> shown_generation_;
  int columns_ = 80, rows_ = 25;
  std::optional<std::chrono::steady_clock::time_point> key_time_;
  std::vector<double> key_to_frame_us_;
  std::vector<std::uint8_t> rgb_;
  std::vector<std::uint8_t> shown_rgb_;  // the picture the terminal shows
  int shown_columns_ = 0, shown_rows_ = 0;
  bool left_ = false;
  int output_ = -1;
};

}  // namespace korvanel::front
