#include "front/terminal/terminal.hpp"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "pc/program_end.hpp"
#include "pc/text_screen.hpp"

namespace korvanel::front {

namespace {

using Clock = RawTerminal::Clock;

// How long after a lone ESC more bytes may come that make it part of a sequence.
constexpr auto kEscapeWait = std::chrono::milliseconds(40);
// How long the terminal has to answer the queries at start.
constexpr auto kQueryWait = std::chrono::milliseconds(300);
// The PC's screen is 80x25 cells; one row of it may be left out.
constexpr int kNeededColumns = 80, kNeededRows = 24;
// A cell's size in pixels when the terminal does not say, and the largest it may say.
constexpr int kCellWidth = 10, kCellHeight = 20, kLargestCell = 512;
// The kitty image the picture is.
constexpr int kKittyImageId = 31;
// Changed rows at most this far apart go out as one part: less than a text row.
constexpr int kJoinedRows = 8;
// A sixel image of one pixel of no colour: it shows nothing.
constexpr std::string_view kEmptySixel = "\x1bP9;1;0q\"1;1;1;1#0?\x1b\\";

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
    // Which terminal it is, and the largest sixel image it shows.
    queries += "\x1b[>0q\x1b[?2;1;0S";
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
          // A cell of more pixels than any font's is no answer.
          if (reply.numbers[0] <= kLargestCell && reply.numbers[1] <= kLargestCell) {
            abilities.cell_height = reply.numbers[0];
            abilities.cell_width = reply.numbers[1];
          }
          break;
        case TerminalReply::Kind::kGraphicsSize:
          abilities.sixel_width = reply.numbers[0];
          abilities.sixel_height = reply.numbers[1];
          break;
        case TerminalReply::Kind::kVersion:
          abilities.xterm = reply.text.starts_with("XTerm(");
          abilities.kitty = reply.text.starts_with("kitty(");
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
      shots_(options.shots),
      tmux_(std::getenv("TMUX") != nullptr) {}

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
  if (hint_shown_) {
    // The page cannot be seen, so no key answers it: the PC gets none until it can, but ESC
    // ends the program, as the hint says.
    for (const pc::KeyEvent& key : input_.TakeKeys())
      if (key.down && key.scan == pc::scan::kEscape && !key.extended) throw pc::ProgramEnd{0};
    return false;
  }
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
    if (const auto size = terminal_->Size()) size_ = *size;
    full = shown_generation_.has_value();
  }
  const pc::ScreenView view = pc.Screen();
  const bool changed = frame_changed_ || shown_generation_ != view.generation;
  frame_changed_ = false;
  if (size_.columns < kNeededColumns || size_.rows < kNeededRows) {
    // Too small for the page: a hint in place of a page cut off, until it grows.
    shown_generation_ = view.generation;
    if (!hint_shown_ || full) {
      // Keys held down now would stay down on the PC while none reach it.
      if (!hint_shown_) pc.ReleaseKeys();
      queued_.clear();
      ShowSizeHint();
    }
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
    out += RemovePicture() + "\x1b[0m\x1b[2J";
    shown_.reset();
    picture_shown_ = false;
  }
  // Mosaics in a terminal with room for the page more than once over, in finer cells.
  int scale = 1;
  const int page_rows = frame_ ? kFrameHeight / 14 : kFrameHeight / std::max(1, view.font_height);
  if ((view.graphics || frame_) && graphics_ == TerminalGraphics::kMosaic)
    scale = std::max(1, std::min(size_.columns / (kFrameWidth / 8), size_.rows / page_rows));
  TermGrid grid = frame_ ? painter_.PaintFrame(*frame_, scale) : painter_.Paint(view, scale);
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
  std::string hint =
      std::string("The terminal is ") + size + ": it needs at least 80x24 (ESC quits).";
  if (static_cast<int>(hint.size()) > size_.columns) hint = std::string(size) + ", needs 80x24";
  hint.resize(std::min(hint.size(), static_cast<std::size_t>(size_.columns)));
  std::string out;
  if (picture_shown_) out += RemovePicture();
  // Line wrap is off, so not even a 1x1 terminal scrolls.
  out += "\x1b[0m\x1b[?25l\x1b[2J\x1b[H" + hint;
  terminal_->Write(out);
  shown_.reset();
  picture_shown_ = false;
  hint_shown_ = true;
}

std::string TerminalHost::RemovePicture() const {
  // Sixels are cells the terminal clears like any others.
  if (graphics_ != TerminalGraphics::kKitty) return {};
  return tmux_ ? ThroughTmux(kKittyDeleteAll) : std::string(kKittyDeleteAll);
}

IndexedPicture TerminalHost::ScreenPicture(const pc::ScreenView& view) {
  IndexedPicture picture;
  if (frame_) {
    // A frame's colours as a palette of its own; it has at most the 256 of a picture's mode,
    // and any past that are shown as the nearest of those.
    palette_.clear();
    std::unordered_map<std::uint32_t, std::uint8_t> index;
    numbers_.resize(kFramePixels);
    for (std::size_t i = 0; i < kFramePixels; ++i) {
      const Rgb c{(*frame_)[i * 3], (*frame_)[i * 3 + 1], (*frame_)[i * 3 + 2]};
      const std::uint32_t key = static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b);
      auto found = index.find(key);
      if (found == index.end()) {
        std::uint8_t n = 0;
        if (palette_.size() < 256) {
          n = static_cast<std::uint8_t>(palette_.size());
          palette_.push_back(c);
        } else {
          int best = 1 << 30;
          for (std::size_t p = 0; p < palette_.size(); ++p) {
            const int dr = palette_[p].r - c.r, dg = palette_[p].g - c.g, db = palette_[p].b - c.b;
            if (dr * dr + dg * dg + db * db < best) {
              best = dr * dr + dg * dg + db * db;
              n = static_cast<std::uint8_t>(p);
            }
          }
        }
        found = index.emplace(key, n).first;
      }
      numbers_[i] = found->second;
    }
    picture.width = kFrameWidth;
    picture.height = kFrameHeight;
  } else {
    numbers_.resize(kFramePixels);
    RenderColourNumbers(view, std::span<std::uint8_t, kFramePixels>(numbers_.data(), kFramePixels));
    palette_.resize(16);
    for (std::size_t i = 0; i < 16; ++i) palette_[i] = EgaColour(view.palette[i]);
    picture.width = kFrameWidth;
    picture.height = kFrameHeight;
  }
  picture.pixels = numbers_;
  picture.palette = palette_;
  return picture;
}

void TerminalHost::ShowPicture(const pc::ScreenView& view, bool again) {
  const IndexedPicture picture = ScreenPicture(view);
  const bool sixel = graphics_ == TerminalGraphics::kSixel;
  // A cell's pixels as the terminal's size says them now (after a change of font too), else
  // as it answered at start.
  int cell_width = abilities_.cell_width > 0 ? abilities_.cell_width : kCellWidth;
  int cell_height = abilities_.cell_height > 0 ? abilities_.cell_height : kCellHeight;
  if (size_.pixel_width >= size_.columns && size_.pixel_height >= size_.rows &&
      size_.pixel_width / size_.columns <= kLargestCell &&
      size_.pixel_height / size_.rows <= kLargestCell) {
    cell_width = size_.pixel_width / size_.columns;
    cell_height = size_.pixel_height / size_.rows;
  }
  // A sixel image reaching the last row would scroll the screen, so that row stays free; in
  // xterm so does the row above the picture, where its change images begin (SixelUpdate).
  const PicturePlace place =
      sixel ? PlacePicture(size_.columns, size_.rows, cell_width, cell_height,
                           abilities_.xterm ? 1 : 0, 1, abilities_.sixel_width,
                           abilities_.sixel_height)
            : PlacePicture(size_.columns, size_.rows, cell_width, cell_height, 0, 0);
  if (place.width <= 0) return;
  const bool whole =
      again || !picture_shown_ || place != place_ || picture.width != shown_width_ ||
      picture.height != shown_height_ ||
      !std::equal(palette_.begin(), palette_.end(), shown_palette_.begin(), shown_palette_.end());
  std::vector<RowSpan> changed;
  if (!whole) {
    // Only what changed goes out again.
    changed = ChangedRows(shown_numbers_, numbers_, picture.width, picture.height);
    if (std::all_of(changed.begin(), changed.end(), [](const RowSpan& r) { return r.empty(); }))
      return;
  }
  place_ = place;
  std::string out = "\x1b[?25l";
  if (sixel) {
    out += SixelUpdate(picture, changed);
  } else if (whole || !abilities_.kitty) {
    // Other terminals of kitty's protocol may not take a part into a shown image.
    out += RemovePicture() + CursorTo(place.top, place.left);
    out += tmux_ ? ThroughTmux(KittyImage(picture, place, kKittyImageId))
                 : KittyImage(picture, place, kKittyImageId);
  } else {
    for (const PicturePart& part : ChangedParts(changed, kJoinedRows)) {
      const std::string update =
          KittyPart(picture, place, PartShowing(picture, place, part, false), kKittyImageId);
      out += tmux_ ? ThroughTmux(update) : update;
    }
  }
  terminal_->Write(out);
  shown_numbers_ = numbers_;
  shown_palette_ = palette_;
  shown_width_ = picture.width;
  shown_height_ = picture.height;
  picture_shown_ = true;
  picture_sent_ = true;
}

std::string TerminalHost::SixelUpdate(const IndexedPicture& picture,
                                      std::span<const RowSpan> changed) {
  const PicturePlace& place = place_;
  const PicturePart all{0, 0, place.width, place.height};
  auto whole = [&] {
    std::string image = CursorTo(place.top, place.left) + SixelImage(picture, place, all);
    whole_bytes_ = image.size();
    return image;
  };
  std::string out;
  if (!abilities_.xterm) {
    // The whole picture, or each changed band as an image over its cells, unless that is
    // more than the whole would be.
    if (changed.empty()) return whole();
    std::vector<PicturePart> parts;
    for (const PicturePart& part : ChangedParts(changed, kJoinedRows))
      parts.push_back(PartShowing(picture, place, part, true));
    JoinOverlapping(parts);
    for (const PicturePart& part : parts)
      out +=
          CursorTo(place.top + part.y / place.cell_height, place.left + part.x / place.cell_width) +
          SixelImage(picture, place, part);
    return out.size() < whole_bytes_ ? out : whole();
  }
  // xterm keeps every image as a layer of its own and frees none (SixelLayers). So the
  // changes go out as one image of everything that changed since the whole picture did,
  // beginning a row above the picture: those images take the place of one another, or of the
  // empty ones put there at first, and never of the whole picture below them. Once that image
  // would be more than half the whole picture, the whole picture goes out again.
  if (!changed.empty() && layers_.Next() != whole_layer_) {
    dirty_rows_.resize(changed.size());
    for (std::size_t y = 0; y < changed.size(); ++y) {
      RowSpan& row = dirty_rows_[y];
      if (!changed[y].empty())
        row = row.empty()
                  ? changed[y]
                  : RowSpan{std::min(row.from, changed[y].from), std::max(row.to, changed[y].to)};
    }
    PicturePart bounds;
    const std::vector<RowSpan> spans = ShownSpans(picture, place, dirty_rows_, bounds);
    if (spans.empty()) return {};
    out = CursorTo(place.top - 1, place.left + bounds.x / place.cell_width) +
          SixelImage(picture, place, bounds, place.cell_height + bounds.y, spans);
    if (out.size() * 2 < whole_bytes_) {
      layers_.Add(place.top - 1);
      return out;
    }
  }
  out.clear();
  if (!layers_taken_) {
    // Layers xterm kept from before (an earlier run's, another program's pictures) are taken
    // first by images lower than them, at the bottom; then all but one of those by the empty
    // images a row above the picture.
    layers_taken_ = true;
    const int bottom = std::max(place.top, size_.rows - 2);
    for (int i = 0; i < SixelLayers::kLayers; ++i) {
      out += CursorTo(bottom, 0);
      out += kEmptySixel;
      layers_.Add(bottom);
    }
    for (int i = 1; i < SixelLayers::kLayers; ++i) {
      out += CursorTo(place.top - 1, place.left);
      out += kEmptySixel;
      layers_.Add(place.top - 1);
    }
  }
  out += whole();
  whole_layer_ = layers_.Add(place.top);
  dirty_rows_.assign(static_cast<std::size_t>(picture.height), {});
  return out;
}

}  // namespace korvanel::front
