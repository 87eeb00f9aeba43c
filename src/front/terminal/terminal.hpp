// The terminal frontend: the PC's screen as the terminal's own text and colours, mosaics or
// pixels for the graphics pages, on a screen of its own, and the terminal's keyboard read raw
// as the PC's. What the terminal can do is asked at start, each answer awaited only briefly.
// A larger terminal shows the page in its middle (pictures and mosaics as large as it has room
// for); one of 80x24 leaves out a row without text; a smaller one shows a line saying so, and
// no key reaches the PC meanwhile. The terminal is given back as it was on every way out and
// on a stop (see raw_terminal.hpp).
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "front/core/screen_host.hpp"
#include "front/core/shots.hpp"
#include "front/terminal/pictures.hpp"
#include "front/terminal/raw_terminal.hpp"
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
  int cell_width = 0, cell_height = 0;    // in pixels; 0 when unknown
  int sixel_width = 0, sixel_height = 0;  // the largest sixel image; 0 when unknown
  bool xterm = false;                     // it said it is xterm
  bool kitty = false;                     // it said it is kitty
};

// The graphics the terminal shows: forced, else pixels where the terminal has them, else a
// mosaic.
TerminalGraphics ChooseTerminalGraphics(TerminalGraphics asked, const TerminalAbilities& abilities);

// Why pictures forced on the terminal (sixel or kitty) may not have shown: it never answered
// that it has them. Empty when it did, or when they were not forced.
std::string UnansweredPictures(TerminalGraphics asked, const TerminalAbilities& abilities);

class TerminalHost final : public ScreenHost {
 public:
  // Takes over the terminal on standard input and output; nothing, with a one-line reason,
  // when they are not a terminal.
  static std::unique_ptr<TerminalHost> Open(const TerminalOptions& options, std::string& error);
  // Gives the terminal back if Leave has not.
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  void Idle(pc::HostLink& pc, pc::IdleKind kind) override;
  void KeyWaitBegins(pc::HostLink& pc) override;
  void ProgramEnds(pc::HostLink& pc, int exit_code) override;

  // After the program has ended: the screen as the PC left it, the cursor where the PC's is
  // (what stays where a terminal has no screen to give us), and the terminal given back;
  // then, when forced pictures were never confirmed, one line on standard error.
  void Leave(pc::HostLink& pc) override;
  void ShowFrame(std::optional<ConstRgbFrame> frame) override;

 private:
  TerminalHost(std::unique_ptr<RawTerminal> terminal, const TerminalOptions& options,
               const TerminalAbilities& abilities, TerminalInput input);

  // Hands what the keyboard sent to the input parser.
  void TakeInput();
  // Gives the PC the key events read so far; returns whether there were any.
  bool Deliver(pc::HostLink& pc);
  [[noreturn]] void TerminalGone();
  void Present(pc::HostLink& pc);
  // The page as cells, after `out`.
  void ShowCells(const pc::ScreenView& view, std::string out);
  // The picture in sixels or kitty's; `again` when the terminal lost what it showed.
  void ShowPicture(const pc::ScreenView& view, bool again);
  // The picture as sixels: whole (no rows changed), or what changed in each of its rows since
  // the picture was shown.
  std::string SixelUpdate(const IndexedPicture& picture, std::span<const RowSpan> changed);
  // The picture the screen shows, as colour numbers (in numbers_ and palette_).
  IndexedPicture ScreenPicture(const pc::ScreenView& view);
  // What takes a shown picture away.
  std::string RemovePicture() const;
  // In a terminal smaller than 80x24: one line saying so, in place of the screen.
  void ShowSizeHint();
  void GiveBack();

  std::unique_ptr<RawTerminal> terminal_;
  TerminalAbilities abilities_;
  TerminalGraphics graphics_;
  std::string unanswered_;  // said once the terminal is given back, if a picture went out
  ColourDepth depth_;
  TerminalInput input_;
  std::deque<pc::KeyEvent> queued_;  // read, not yet taken by the PC
  CellPainter painter_;
  ShotSeries shots_;
  TerminalSize size_{80, 25};
  std::optional<std::uint64_t> shown_generation_;
  std::optional<ConstRgbFrame> frame_;  // shown in place of the PC's screen
  bool frame_changed_ = false;          // since the last Present
  std::optional<TermGrid> shown_;       // the page's cells the terminal shows, when it shows cells
  PageLayout shown_layout_;
  bool hint_shown_ = false;
  bool picture_shown_ = false;
  bool picture_sent_ = false;  // a picture went out during the run
  bool tmux_ = false;
  // The picture the terminal shows: its colour numbers and colours, and where it is.
  std::vector<std::uint8_t> numbers_, shown_numbers_;
  std::vector<Rgb> palette_, shown_palette_;
  int shown_width_ = 0, shown_height_ = 0;
  PicturePlace place_;
  // In xterm: the layers its sixel images went to, the one with the whole picture, whether
  // the layers it kept from before were taken, and what changed in each of the picture's rows
  // (in the screen's pixels) since the whole picture went out.
  SixelLayers layers_;
  int whole_layer_ = -1;
  bool layers_taken_ = false;
  std::vector<RowSpan> dirty_rows_;
  std::size_t whole_bytes_ = 0;  // what the whole picture took the last time it went out
  bool given_back_ = false;
};

}  // namespace korvanel::front
