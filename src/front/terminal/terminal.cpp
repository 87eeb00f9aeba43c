#include "front/terminal/terminal.hpp"

#include <chafa.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "pc/program_end.hpp"

namespace korvanel::front {

namespace {

// How long one idle call may block waiting for input: any byte ends the wait at once.
constexpr int kWaitMs = 100;
// How long after a lone ESC more bytes may come that make it part of a sequence.
constexpr int kEscapeMs = 40;
// How long the terminal has to answer the queries at start.
constexpr int kQueryMs = 300;
// The PC's screen in cells; a smaller terminal gets a hint instead.
constexpr int kNeededColumns = 80, kNeededRows = 25;

// What the signal handlers need to give the terminal back, kept where they can reach it
// without locks or allocation.
struct Saved {
  volatile sig_atomic_t active = 0;
  termios original{};
  char reset[96] = {};
  std::size_t reset_length = 0;
};
Saved g_saved;
volatile sig_atomic_t g_resized = 0;

constexpr std::array<int, 8> kEndingSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT,
                                            SIGSEGV, SIGBUS, SIGFPE, SIGABRT};
std::array<struct sigaction, kEndingSignals.size()> g_previous{};
struct sigaction g_previous_winch {};

void RestoreTerminal() {
  if (!g_saved.active) return;
  g_saved.active = 0;
  ssize_t ignored = write(STDOUT_FILENO, g_saved.reset, g_saved.reset_length);
  (void)ignored;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved.original);
}

void OnEndingSignal(int signal_number) {
  RestoreTerminal();
  // Then the signal does what it would have done: end the process (or the previous
  // handler's work, such as a sanitizer's report).
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
    if (kEndingSignals[i] == signal_number) sigaction(signal_number, &g_previous[i], nullptr);
  raise(signal_number);
}

void OnResize(int) {
  g_resized = 1;
}

void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
    sigaction(kEndingSignals[i], &action, &g_previous[i]);
  struct sigaction winch {};
  winch.sa_handler = OnResize;
  sigemptyset(&winch.sa_mask);
  sigaction(SIGWINCH, &winch, &g_previous_winch);
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
    sigaction(kEndingSignals[i], &g_previous[i], nullptr);
  sigaction(SIGWINCH, &g_previous_winch, nullptr);
}

void WriteAll(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal is gone: nothing more to show
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Reads what is waiting now, without blocking; false when the terminal has gone.
bool ReadWaiting(std::string& bytes) {
  char buffer[4096];
  const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return false;
  if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
  return true;
}

[[noreturn]] void TerminalGone() {
  // The terminal's window closed: nobody is left to see or type.
  RestoreTerminal();
  throw pc::ProgramEnd{128 + SIGHUP};
}

// Reads what is there within the timeout.
std::string ReadSome(int timeout_ms) {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  const int ready = poll(&fd, 1, timeout_ms);
  if (ready <= 0 || (fd.revents & (POLLIN | POLLHUP)) == 0) return {};
  std::string bytes;
  if (!ReadWaiting(bytes)) TerminalGone();
  return bytes;
}

// A descriptor of its own for the terminal's output, non-blocking, so that a large frame can
// be written a piece at a time with the keyboard read in between. Setting O_NONBLOCK on
// standard output itself would change the descriptor the shell shares. -1 when the
// terminal cannot be opened so; the output then blocks on standard output.
int OpenOutput() {
  const char* name = ttyname(STDOUT_FILENO);
  if (name == nullptr) return -1;
  return open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// tmux passes a sequence on to the terminal it runs in when it is wrapped so.
std::string ThroughTmux(std::string_view sequence) {
  std::string out = "\x1bPtmux;";
  for (const char c : sequence) {
    if (c == '\x1b') out.push_back('\x1b');
    out.push_back(c);
  }
  out += "\x1b\\";
  return out;
}

bool EnvContains(const char* name, std::string_view part) {
  const char* value = std::getenv(name);
  return value != nullptr && std::string_view(value).find(part) != std::string_view::npos;
}

}  // namespace

TerminalGraphics ChooseTerminalGraphics(TerminalGraphics asked,
                                        const TerminalAbilities& abilities) {
  if (asked != TerminalGraphics::kAuto) return asked;
  if (abilities.kitty_graphics) return TerminalGraphics::kKitty;
  if (abilities.sixel) return TerminalGraphics::kSixel;
  return TerminalGraphics::kMosaic;
}

std::unique_ptr<TerminalHost> TerminalHost::Open(const TerminalOptions& options,
                                                 std::string& error) {
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) {
    error = "the terminal frontend needs standard input and output to be a terminal";
    return nullptr;
  }
  if (g_saved.active) {
    error = "the terminal is already taken";
    return nullptr;
  }
  termios raw{};
  if (tcgetattr(STDIN_FILENO, &g_saved.original) != 0) {
    error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return nullptr;
  }
  // Raw keys: no line editing, no echo, and Ctrl+C, Ctrl+Z, Ctrl+S and Ctrl+Q as keys.
  raw = g_saved.original;
  raw.c_iflag &=
      static_cast<tcflag_t>(~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON));
  raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  // Until the abilities are known the reset only puts the settings back.
  std::string reset = "\x1b[0m\x1b[?25h\x1b[?7h";
  std::memcpy(g_saved.reset, reset.data(), reset.size());
  g_saved.reset_length = reset.size();
  InstallHandlers();
  g_saved.active = 1;
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) != 0) {
    error = std::string("cannot set the terminal to raw keys: ") + std::strerror(errno);
    g_saved.active = 0;
    RemoveHandlers();
    return nullptr;
  }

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
  WriteAll(queries);
  TerminalAbilities abilities;
  TerminalInput input;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kQueryMs);
  while (!abilities.answered) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const std::string bytes = ReadSome(static_cast<int>(left.count()));
    input.Feed(bytes);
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

  std::string start = "\x1b[?25l\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
  if (abilities.kitty_keyboard) {
    // Every key as an escape code, with its key-up, modifiers alone too.
    start += "\x1b[>11u\x1b[?1004h";
    reset = "\x1b[<u\x1b[?1004l" + reset;
    input.set_kitty_keyboard(true);
  }
  std::memcpy(g_saved.reset, reset.data(), reset.size());
  g_saved.reset_length = reset.size();
  WriteAll(start);
  return std::unique_ptr<TerminalHost>(new TerminalHost(options, abilities, std::move(input)));
}

TerminalHost::TerminalHost(const TerminalOptions& options, const TerminalAbilities& abilities,
                           TerminalInput input)
    : options_(options),
      abilities_(abilities),
      graphics_(ChooseTerminalGraphics(options.graphics, abilities)),
      depth_(EnvContains("COLORTERM", "truecolor") || EnvContains("COLORTERM", "24bit") ||
                     EnvContains("TERM", "direct") || EnvContains("TERM", "kitty")
                 ? ColourDepth::kTrueColour
                 : ColourDepth::k256),
      tmux_(std::getenv("TMUX") != nullptr),
      input_(std::move(input)),
      painter_(graphics_ != TerminalGraphics::kText),
      shots_(options.shots),
      output_(OpenOutput()) {
  g_resized = 1;
}

TerminalHost::~TerminalHost() {
  if (!left_) {
    Write("\x1b[0m\r\n");
    RestoreTerminal();
  }
  if (output_ >= 0) close(output_);
  RemoveHandlers();
}

void TerminalHost::Write(std::string_view text) {
  if (output_ < 0) {
    WriteAll(text);
    return;
  }
  // Whatever the terminal sends while a frame goes out is read as it comes, so a slow link
  // never makes the terminal wait on us with keys in hand; they are handed on at the next
  // idle call.
  while (!text.empty()) {
    pollfd fds[2] = {{output_, POLLOUT, 0}, {STDIN_FILENO, POLLIN, 0}};
    const int ready = poll(fds, input_open_ ? 2 : 1, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (input_open_ && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
      std::string bytes;
      input_open_ = ReadWaiting(bytes);
      input_.Feed(bytes);
    }
    if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;  // the terminal is gone
    if ((fds[0].revents & POLLOUT) == 0) continue;
    const ssize_t n = write(output_, text.data(), text.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool TerminalHost::Read(int timeout_ms) {
  if (!input_open_) TerminalGone();
  const std::string bytes = ReadSome(timeout_ms);
  if (bytes.empty()) return false;
  input_.Feed(bytes);
  return true;
}

bool TerminalHost::Deliver(pc::HostLink& pc) {
  for (const TerminalReply& reply : input_.TakeReplies())
    if (reply.kind == TerminalReply::Kind::kFocusOut) pc.ReleaseKeys();
  for (const pc::KeyEvent& key : input_.TakeKeys()) queued_.push_back(key);
  // Keys that came while a slow frame was written arrive together; they go to the PC as its
  // BIOS buffer has room for them, as if typed while the program took them.
  bool any = false;
  while (!queued_.empty() && !(queued_.front().down && pc.KeyBufferFull())) {
    const pc::KeyEvent key = queued_.front();
    queued_.pop_front();
    pc.Key(key);
    if (key.down) key_time_ = std::chrono::steady_clock::now();
    any = true;
  }
  return any;
}

void TerminalHost::Idle(pc::HostLink& pc, pc::IdleKind kind) {
  Present(pc);
  Read(0);
  if (Deliver(pc) || kind == pc::IdleKind::kPoll) return;
  const bool escape_pending = input_.waiting_for_more();
  if (!Read(escape_pending ? kEscapeMs : kWaitMs) && escape_pending) input_.Flush();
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
  if (left_) return;
  Present(pc);
  const pc::ScreenView view = pc.Screen();
  char move[48];
  if (!view.graphics) {
    // As on the PC: the cursor where the program left it, the prompt following from there.
    std::snprintf(move, sizeof move, "\x1b[%d;%dH", std::min(view.text->cursor_row() + 1, rows_),
                  view.text->cursor_column() + 1);
  } else {
    std::snprintf(move, sizeof move, "\x1b[%d;1H\r\n", std::min(shown_ ? shown_->rows : 25, rows_));
  }
  Write(move);
  RestoreTerminal();
  left_ = true;
}

void TerminalHost::Present(pc::HostLink& pc) {
  bool full = false;
  if (g_resized) {
    g_resized = 0;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      columns_ = size.ws_col;
      rows_ = size.ws_row;
      if (abilities_.cell_width == 0 && size.ws_xpixel > 0 && size.ws_ypixel > 0) {
        abilities_.cell_width = size.ws_xpixel / size.ws_col;
        abilities_.cell_height = size.ws_ypixel / size.ws_row;
      }
    }
    full = shown_generation_.has_value();
  }
  const pc::ScreenView view = pc.Screen();
  const bool changed = shown_generation_ != view.generation;
  if (columns_ < kNeededColumns || rows_ < kNeededRows) {
    // Too small for the PC's 80x25: a hint in place of a page cut off, until it grows.
    shown_generation_ = view.generation;
    if (!hint_shown_ || full) ShowSizeHint();
    return;
  }
  if (!changed && !full) return;
  shown_generation_ = view.generation;
  hint_shown_ = false;

  std::string out;
  const bool pixels = view.graphics && (graphics_ == TerminalGraphics::kSixel ||
                                        graphics_ == TerminalGraphics::kKitty);
  if (full) {
    out += "\x1b[0m\x1b[2J";
    shown_.reset();
  }
  if (pixels) {
    Write(out);
    ShowPicture(view, full);
    shown_.reset();
  } else {
    if (picture_shown_) {
      // Back from a picture to cells: the picture goes first.
      out += graphics_ == TerminalGraphics::kKitty
                 ? (tmux_ ? ThroughTmux("\x1b_Ga=d,q=2\x1b\\") : "\x1b_Ga=d,q=2\x1b\\")
                 : "";
      out += "\x1b[0m\x1b[2J";
      shown_.reset();
      picture_shown_ = false;
    }
    TermGrid grid = painter_.Paint(view);
    out += CellUpdates(shown_ ? &*shown_ : nullptr, grid, columns_, rows_, depth_);
    shown_ = std::move(grid);
    if (!view.graphics && view.text->cursor_shape().visible()) {
      char move[48];
      std::snprintf(move, sizeof move, "\x1b[%d;%dH\x1b[?25h", view.text->cursor_row() + 1,
                    view.text->cursor_column() + 1);
      out += move;
    } else {
      out += "\x1b[?25l";
    }
    Write(out);
  }
  if (changed && key_time_) {
    const auto elapsed = std::chrono::steady_clock::now() - *key_time_;
    key_to_frame_us_.push_back(std::chrono::duration<double, std::micro>(elapsed).count());
    key_time_.reset();
  }
}

void TerminalHost::ShowSizeHint() {
  char size[32];
  std::snprintf(size, sizeof size, "%dx%d", columns_, rows_);
  std::string hint =
      std::string("The terminal is ") + size + ": it needs at least 80x25.";
  if (static_cast<int>(hint.size()) > columns_) hint = std::string(size) + ", needs 80x25";
  hint.resize(std::min(hint.size(), static_cast<std::size_t>(columns_)));
  std::string out;
  if (picture_shown_ && graphics_ == TerminalGraphics::kKitty)
    out += tmux_ ? ThroughTmux("\x1b_Ga=d,q=2\x1b\\") : "\x1b_Ga=d,q=2\x1b\\";
  // Line wrap is off, so not even a 1x1 terminal scrolls.
  out += "\x1b[0m\x1b[?25l\x1b[2J\x1b[H" + hint;
  Write(out);
  shown_.reset();
  picture_shown_ = false;
  hint_shown_ = true;
}

void TerminalHost::ShowPicture(const pc::ScreenView& view, bool again) {
  rgb_.resize(kFramePixels * 3);
  ConvertFrame(view, std::span<std::uint8_t, kFramePixels * 3>(rgb_.data(), rgb_.size()));
  const int cell_width = abilities_.cell_width > 0 ? abilities_.cell_width : 10;
  const int cell_height = abilities_.cell_height > 0 ? abilities_.cell_height : 20;
  // The 4:3 picture in as many cells as fit, leaving the last row free so that nothing
  // scrolls.
  int columns = std::min(columns_, 80);
  int rows = (columns * cell_width * 3 / 4 + cell_height - 1) / cell_height;
  if (rows > rows_ - 1) {
    rows = std::max(1, rows_ - 1);
    columns = std::min(columns_, std::max(1, rows * cell_height * 4 / 3 / cell_width));
  }
  // A picture goes out only when it differs from the one the terminal shows.
  if (!again && picture_shown_ && rgb_ == shown_rgb_ && columns == shown_columns_ &&
      rows == shown_rows_)
    return;
  shown_rgb_ = rgb_;
  shown_columns_ = columns;
  shown_rows_ = rows;

  std::string out = "\x1b[?25l\x1b[H";
  if (graphics_ == TerminalGraphics::kKitty) {
    const std::string kitty =
        "\x1b_Ga=d,q=2\x1b\\" + KittyPicture(rgb_, kFrameWidth, kFrameHeight, columns, rows);
    out += tmux_ ? ThroughTmux(kitty) : kitty;
    Write(out);
    picture_shown_ = true;
    return;
  }

  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, columns, rows);
  chafa_canvas_config_set_cell_geometry(config, cell_width, cell_height);
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb_.data(), kFrameWidth, kFrameHeight,
                               kFrameWidth * 3);

  ChafaTermInfo* info = chafa_term_info_new();
  chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS, "\x1bP%1;%2;%3q", nullptr);
  chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_END_SIXELS, "\x1b\\", nullptr);
  GString* printed = chafa_canvas_print(canvas, info);
  out.append(printed->str, printed->len);
  g_string_free(printed, TRUE);
  chafa_term_info_unref(info);
  chafa_canvas_unref(canvas);
  chafa_canvas_config_unref(config);
  Write(out);
  picture_shown_ = true;
}

}  // namespace korvanel::front
