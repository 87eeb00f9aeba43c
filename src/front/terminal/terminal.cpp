#include "front/terminal/terminal.hpp"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "pc/program_end.hpp"

namespace korvanel::front {

namespace {

using Clock = RawTerminal::Clock;

// How long after a lone ESC more bytes may come that make it part of a sequence.
constexpr auto kEscapeWait = std::chrono::milliseconds(40);
// How long the terminal has to answer the queries at start.
constexpr auto kQueryWait = std::chrono::milliseconds(300);
// The PC's screen is 80x25 cells; one row of it may be left out.
constexpr int kNeededColumns = 80, kNeededRows = 24;
// A cell's size in pixels when the terminal does not say.
constexpr int kCellWidth = 10, kCellHeight = 20;

bool EnvContains(const char* name, std::string_view part) {
  const char* value = std::getenv(name);
  return value != nullptr && std::string_view(value).find(part) != std::string_view::npos;
}

std::string CursorTo(int row, int column) {  // from 0
  char move[32];
  std::snprintf(move, sizeof move, "\x1b[%d;%dH", row + 1, column + 1);
  return move;
}

}  // namespace

TerminalGraphics ChooseTerminalGraphics(TerminalGraphics asked,
                                        const TerminalAbilities& abilities) {
  if (asked != TerminalGraphics::kAuto) return asked;
  if (abilities.kitty_graphics) return TerminalGraphics::kKitty;
  if (abilities.sixel) return TerminalGraphics::kSixel;
  return TerminalGraphics::kMosaic;
}

std::string UnansweredPictures(TerminalGraphics asked, const TerminalAbilities& abilities) {
  if (asked == TerminalGraphics::kSixel && !abilities.sixel)
    return "the terminal never answered that it shows sixel pictures, so with "
           "--terminal-graphics sixel the graphics pages may not have shown";
  if (asked == TerminalGraphics::kKitty && !abilities.kitty_graphics)
    return "the terminal never answered the kitty graphics query, so with "
           "--terminal-graphics kitty the graphics pages may not have shown";
  return {};
}

std::unique_ptr<TerminalHost> TerminalHost::Open(const TerminalOptions& options,
                                                 std::string& error) {
  std::unique_ptr<RawTerminal> terminal = RawTerminal::Take(error);
  if (!terminal) return nullptr;

  // The queries, the device attributes last: nearly every terminal answers those, so their
  // answer says the others have come or will not.
  const bool tmux = std::getenv("TMUX") != nullptr;
  const bool plain_console = EnvContains("TERM", "linux") || EnvContains("TERM", "dumb");
  std::string queries = "\x1b[?u\x1b[16t";
  if (!plain_console) {
    const std::string graphics_query = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    queries += tmux ? ThroughTmux(graphics_query) : graphics_query;
  }
  queries += "\x1b[c";
  terminal->Write(queries);
  TerminalAbilities abilities;
  TerminalInput input;
  const auto deadline = Clock::now() + kQueryWait;
  while (!abilities.answered && Clock::now() < deadline) {
    if (terminal->Wait(deadline) == RawTerminal::Woken::kGone) {
      error = "the terminal closed while it was asked what it can do";
      return nullptr;
    }
    input.Feed(terminal->TakeInput());
    for (const TerminalReply& reply : input.TakeReplies()) {
      switch (reply.kind) {
        case TerminalReply::Kind::kDeviceAttributes:
          abilities.answered = true;
          abilities.sixel =
              std::find(reply.numbers.begin() + 1, reply.numbers.end(), 4) != reply.numbers.end();
          break;
        case TerminalReply::Kind::kKittyKeyboard:
          abilities.kitty_keyboard = true;
          break;
        case TerminalReply::Kind::kKittyGraphics:
          abilities.kitty_graphics = reply.text == "OK";
          break;
        case TerminalReply::Kind::kCellSize:
          abilities.cell_height = reply.numbers[0];
          abilities.cell_width = reply.numbers[1];
          break;
        default:
          break;
      }
    }
  }
  input.set_kitty_keyboard(abilities.kitty_keyboard);
  terminal->EnterScreen(abilities.kitty_keyboard);
  return std::unique_ptr<TerminalHost>(
      new TerminalHost(std::move(terminal), options, abilities, std::move(input)));
}

TerminalHost::TerminalHost(std::unique_ptr<RawTerminal> terminal, const TerminalOptions& options,
                           const TerminalAbilities& abilities, TerminalInput input)
    : terminal_(std::move(terminal)),
      abilities_(abilities),
      graphics_(ChooseTerminalGraphics(options.graphics, abilities)),
      unanswered_(UnansweredPictures(options.graphics, abilities)),
      depth_(EnvContains("COLORTERM", "truecolor") || EnvContains("COLORTERM", "24bit") ||
                     EnvContains("TERM", "direct") || EnvContains("TERM", "kitty")
                 ? ColourDepth::kTrueColour
                 : ColourDepth::k256),
      input_(std::move(input)),
      painter_(graphics_ != TerminalGraphics::kText),
      pictures_(graphics_, std::getenv("TMUX") != nullptr),
      shots_(options.shots) {}

TerminalHost::~TerminalHost() {
  if (!given_back_) {
    terminal_->Write("\x1b[0m\r\n");
    GiveBack();
  }
}

void TerminalHost::GiveBack() {
  if (given_back_) return;
  given_back_ = true;
  terminal_->GiveBack();
  if (picture_sent_ && !unanswered_.empty())
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, unanswered_.c_str());
}

void TerminalHost::TerminalGone() {
  // The terminal's window closed: nobody is left to see or type.
  GiveBack();
  throw pc::ProgramEnd{128 + SIGHUP};
}

void TerminalHost::TakeInput() {
  input_.Feed(terminal_->TakeInput());
}

bool TerminalHost::Deliver(pc::HostLink& pc) {
  for (const TerminalReply& reply : input_.TakeReplies())
    if (reply.kind == TerminalReply::Kind::kFocusOut) pc.ReleaseKeys();
  for (const pc::KeyEvent& key : input_.TakeKeys()) queued_.push_back(key);
  // Keys that came while a slow frame was written arrive together; they go to the PC as its
  // BIOS buffer has room for them, as if typed while the program took them.
  bool any = false;
  while (!queued_.empty() && !(queued_.front().down && pc.KeyBufferFull())) {
    pc.Key(queued_.front());
    queued_.pop_front();
    any = true;
  }
  return any;
}

void TerminalHost::Idle(pc::HostLink& pc, pc::IdleKind kind) {
  Present(pc);
  TakeInput();
  if (Deliver(pc) || kind == pc::IdleKind::kPoll) return;
  // Nothing for the PC: sleep until the keyboard sends something, the terminal is resized or
  // the PC's sleep ends by itself; after a lone ESC only a moment, for what may follow it.
  std::optional<Clock::time_point> deadline = pc.SleepDeadline();
  const bool escape_pending = input_.waiting_for_more();
  const auto escape_deadline = Clock::now() + kEscapeWait;
  if (escape_pending && (!deadline || escape_deadline < *deadline)) deadline = escape_deadline;
  const RawTerminal::Woken woken = terminal_->Wait(deadline);
  if (woken == RawTerminal::Woken::kGone) TerminalGone();
  TakeInput();
  if (woken != RawTerminal::Woken::kInput && escape_pending && Clock::now() >= escape_deadline)
    input_.Flush();
  Deliver(pc);
}

void TerminalHost::KeyWaitBegins(pc::HostLink& pc) {
  Present(pc);
  shots_.WaitBegins(pc);
}

void TerminalHost::ProgramEnds(pc::HostLink& pc, int) {
  Present(pc);
  shots_.ProgramEnds(pc);
}

void TerminalHost::Leave(pc::HostLink& pc) {
  if (given_back_) return;
  Present(pc);
  const pc::ScreenView view = pc.Screen();
  const int cursor_row =
      shown_ && !view.graphics ? shown_layout_.RowOf(view.text->cursor_row()) : -1;
  if (cursor_row >= 0) {
    // As on the PC: the cursor where the program left it, the prompt following from there.
    terminal_->Write(CursorTo(cursor_row, shown_layout_.left + view.text->cursor_column()));
  } else {
    // Under the page.
    const int bottom = shown_ ? shown_layout_.top + std::min(shown_->rows, size_.rows) : 25;
    terminal_->Write(CursorTo(std::min(bottom, size_.rows) - 1, 0) + "\r\n");
  }
  GiveBack();
}

void TerminalHost::ShowFrame(std::optional<ConstRgbFrame> frame) {
  frame_ = frame;
  frame_changed_ = true;
}

void TerminalHost::Present(pc::HostLink& pc) {
  bool full = false;
  if (terminal_->TakeResized()) {
    if (const auto size = terminal_->Size()) {
      size_ = *size;
      if (abilities_.cell_width == 0 && size->pixel_width > 0 && size->pixel_height > 0) {
        abilities_.cell_width = size->pixel_width / size->columns;
        abilities_.cell_height = size->pixel_height / size->rows;
      }
    }
    full = shown_generation_.has_value();
  }
  const pc::ScreenView view = pc.Screen();
  const bool changed = frame_changed_ || shown_generation_ != view.generation;
  frame_changed_ = false;
  if (size_.columns < kNeededColumns || size_.rows < kNeededRows) {
    // Too small for the page: a hint in place of a page cut off, until it grows.
    shown_generation_ = view.generation;
    if (!hint_shown_ || full) ShowSizeHint();
    return;
  }
  if (!changed && !full) return;
  shown_generation_ = view.generation;
  hint_shown_ = false;

  std::string out;
  if (full) {
    out += "\x1b[0m\x1b[2J";
    shown_.reset();
  }
  if ((view.graphics || frame_) &&
      (graphics_ == TerminalGraphics::kSixel || graphics_ == TerminalGraphics::kKitty)) {
    terminal_->Write(out);
    ShowPicture(view, full);
    shown_.reset();
  } else {
    ShowCells(view, std::move(out));
  }
}

void TerminalHost::ShowCells(const pc::ScreenView& view, std::string out) {
  if (picture_shown_) {
    // Back from a picture to cells: the picture goes first.
    out += pictures_.Remove() + "\x1b[0m\x1b[2J";
    shown_.reset();
    picture_shown_ = false;
  }
  TermGrid grid = frame_ ? painter_.PaintFrame(*frame_) : painter_.Paint(view);
  const bool cursor = !frame_ && !view.graphics && view.text->cursor_shape().visible();
  const PageLayout layout =
      LayOutPage(grid, size_.columns, size_.rows, cursor ? view.text->cursor_row() : -1);
  // Where the row left out moves, every row is written again.
  if (layout != shown_layout_) shown_.reset();
  out += CellUpdates(shown_ ? &*shown_ : nullptr, grid, layout, depth_);
  shown_ = std::move(grid);
  shown_layout_ = layout;
  const int cursor_row = cursor ? layout.RowOf(view.text->cursor_row()) : -1;
  if (cursor_row >= 0) {
    out += CursorTo(cursor_row, layout.left + view.text->cursor_column()) + "\x1b[?25h";
  } else {
    out += "\x1b[?25l";
  }
  terminal_->Write(out);
}

void TerminalHost::ShowSizeHint() {
  char size[32];
  std::snprintf(size, sizeof size, "%dx%d", size_.columns, size_.rows);
  std::string hint = std::string("The terminal is ") + size + ": it needs at least 80x24.";
  if (static_cast<int>(hint.size()) > size_.columns) hint = std::string(size) + ", needs 80x24";
  hint.resize(std::min(hint.size(), static_cast<std::size_t>(size_.columns)));
  std::string out;
  if (picture_shown_) out += pictures_.Remove();
  // Line wrap is off, so not even a 1x1 terminal scrolls.
  out += "\x1b[0m\x1b[?25l\x1b[2J\x1b[H" + hint;
  terminal_->Write(out);
  shown_.reset();
  picture_shown_ = false;
  hint_shown_ = true;
}

void TerminalHost::ShowPicture(const pc::ScreenView& view, bool again) {
  rgb_.resize(kFramePixels * 3);
  if (frame_)
    std::copy(frame_->begin(), frame_->end(), rgb_.begin());
  else
    ConvertFrame(view, std::span<std::uint8_t, kFramePixels * 3>(rgb_.data(), rgb_.size()));
  PictureCells cells;
  cells.cell_width = abilities_.cell_width > 0 ? abilities_.cell_width : kCellWidth;
  cells.cell_height = abilities_.cell_height > 0 ? abilities_.cell_height : kCellHeight;
  // The 4:3 picture in as many cells as fit, leaving the last row free so that nothing
  // scrolls.
  cells.columns = std::min(size_.columns, 80);
  cells.rows =
      (cells.columns * cells.cell_width * 3 / 4 + cells.cell_height - 1) / cells.cell_height;
  if (cells.rows > size_.rows - 1) {
    cells.rows = std::max(1, size_.rows - 1);
    cells.columns = std::min(
        size_.columns, std::max(1, cells.rows * cells.cell_height * 4 / 3 / cells.cell_width));
  }
  // A picture goes out only when it differs from the one the terminal shows.
  if (!again && picture_shown_ && rgb_ == shown_rgb_ && cells == shown_cells_) return;
  shown_rgb_ = rgb_;
  shown_cells_ = cells;

  // In the middle of the terminal, above its last row.
  const int top = std::max(0, (size_.rows - 1 - cells.rows) / 2);
  const int left = std::max(0, (size_.columns - cells.columns) / 2);
  terminal_->Write("\x1b[?25l" + CursorTo(top, left) +
                   pictures_.Show(rgb_, kFrameWidth, kFrameHeight, cells));
  picture_shown_ = true;
  picture_sent_ = true;
}

}  // namespace korvanel::front
