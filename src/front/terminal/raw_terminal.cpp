#include "front/terminal/raw_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace korvanel::front {

namespace {

// What giving back writes, by what was switched on. After the screen was taken it begins with
// an ST, which ends any string a signal broke off midway (a picture's data), so that the
// rest is read as the sequences it is.
enum Reset : sig_atomic_t { kNothing, kScreen, kScreenAndKeyboard };
constexpr std::array<std::string_view, 3> kResets{
    "",
    "\x1b\\\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l",
    // The keyboard flags belong to the alternate screen: popped before it is left.
    "\x1b\\\x1b[<u\x1b[?1004l\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l",
};
constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
// Every key as an escape code, with its key-up, modifiers alone too; and focus reports.
constexpr std::string_view kKittyKeyboard = "\x1b[>11u\x1b[?1004h";

// The signals whose default action ends the process, but for SIGKILL, which no handler
// sees, and the real-time signals, whose numbers are known at run time.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                  SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                  SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

// What the signal handlers need, kept where they reach it without locks or allocation.
struct Taken {
  bool owned = false;                 // a RawTerminal exists
  volatile sig_atomic_t active = 0;   // the terminal is taken and not yet given back
  volatile sig_atomic_t stopped = 0;  // given back for a stop, to be taken again on continue
  volatile sig_atomic_t reset = kNothing;
  volatile sig_atomic_t resized = 1;
  termios original{};
  int output = STDOUT_FILENO;  // where the reset goes
  int wake[2] = {-1, -1};      // the resize signal's pipe: a byte in it ends a wait
  std::array<struct sigaction, NSIG> previous{};
  std::array<bool, NSIG> handled{};
};
Taken g_taken;

// Writes what the terminal takes within about a second: a terminal that reads nothing must
// not keep the process from ending. Safe in a signal handler.
void WriteSoon(int fd, std::string_view text) {
  int waits = 0;
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN && waits++ < 10) {
      pollfd ready{fd, POLLOUT, 0};
      poll(&ready, 1, 100);
    } else if (n >= 0 || errno != EINTR) {
      return;
    }
  }
}

// Safe in a signal handler.
void GiveBackNow() {
  if (!g_taken.active) return;
  g_taken.active = 0;
  WriteSoon(g_taken.output, kResets[static_cast<std::size_t>(g_taken.reset)]);
  // At once: waiting for the output to drain could wait for ever on a terminal that hangs.
  tcsetattr(STDIN_FILENO, TCSANOW, &g_taken.original);
}

void OnEndingSignal(int number) {
  const int saved_errno = errno;
  GiveBackNow();
  // Then the signal does what it would have done (it is blocked while this runs, so it comes
  // as this returns): end the process, or the earlier handler's work, such as a sanitizer's
  // report.
  sigaction(number, &g_taken.previous[static_cast<std::size_t>(number)], nullptr);
  g_taken.handled[static_cast<std::size_t>(number)] = false;
  raise(number);
  errno = saved_errno;
}

// The settings for raw keys: no line editing, no echo, and Ctrl+C, Ctrl+Z, Ctrl+S and Ctrl+Q
// as keys. Safe in a signal handler.
termios Raw(termios settings) {
  settings.c_iflag &=
      static_cast<tcflag_t>(~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON));
  settings.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
  settings.c_cflag |= CS8;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

// What taking the screen writes, by what giving it back undoes.
void WriteEnterScreen(int fd, sig_atomic_t reset) {
  WriteSoon(fd, kEnterScreen);
  if (reset == kScreenAndKeyboard) WriteSoon(fd, kKittyKeyboard);
}

// A stop (Ctrl+Z where the terminal sends it, or SIGTSTP from elsewhere): the terminal is given
// back, as the shell that takes it over expects, and the process stops as the signal would
// have stopped it. Continued, it takes the terminal again (OnContinue).
void OnStop(int number) {
  const int saved_errno = errno;
  // The rest of the job (the shell's subshell, say) may stop first, and the shell then take the
  // terminal, which would stop us for touching it from the background before we are done:
  // SIGTTOU is held back meanwhile, so the terminal is given back all the same.
  sigset_t background, before;
  sigemptyset(&background);
  sigaddset(&background, SIGTTOU);
  sigprocmask(SIG_BLOCK, &background, &before);
  if (g_taken.active) {
    g_taken.stopped = 1;
    GiveBackNow();
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  sigaction(number, &stop, &ours);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  sigaddset(&unblocked, number);
  sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
  raise(number);
  // Here again after SIGCONT.
  sigaction(number, &ours, nullptr);
  errno = saved_errno;
}

// After a stop: the terminal taken again as it is now (the shell may have changed its
// settings meanwhile), its screen entered again and everything drawn anew, as after a resize.
void OnContinue(int) {
  const int saved_errno = errno;
  if (g_taken.stopped) {
    g_taken.stopped = 0;
    termios now{};
    if (tcgetattr(STDIN_FILENO, &now) == 0) g_taken.original = now;
    const termios raw = Raw(g_taken.original);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    g_taken.active = 1;
    if (g_taken.reset != kNothing) WriteEnterScreen(g_taken.output, g_taken.reset);
    g_taken.resized = 1;
    const char byte = 0;
    ssize_t ignored = write(g_taken.wake[1], &byte, 1);
    (void)ignored;
  }
  errno = saved_errno;
}

void OnResize(int) {
  const int saved_errno = errno;
  g_taken.resized = 1;
  const char byte = 0;
  ssize_t ignored = write(g_taken.wake[1], &byte, 1);
  (void)ignored;
  errno = saved_errno;
}

void Handle(int number, void (*handler)(int), int flags) {
  auto& previous = g_taken.previous[static_cast<std::size_t>(number)];
  if (sigaction(number, nullptr, &previous) != 0) return;
  // Ignored at start (nohup, a shell's background job): it ends nothing, so it stays ignored.
  if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  g_taken.handled[static_cast<std::size_t>(number)] = sigaction(number, &action, nullptr) == 0;
}

void InstallHandlers() {
  for (const int number : kEndingSignals) Handle(number, OnEndingSignal, 0);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) Handle(number, OnEndingSignal, 0);
  Handle(SIGWINCH, OnResize, SA_RESTART);
  Handle(SIGTSTP, OnStop, SA_RESTART);
  Handle(SIGCONT, OnContinue, SA_RESTART);
}

void RemoveHandlers() {
  for (std::size_t number = 1; number < g_taken.handled.size(); ++number) {
    if (!g_taken.handled[number]) continue;
    sigaction(static_cast<int>(number), &g_taken.previous[number], nullptr);
    g_taken.handled[number] = false;
  }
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

}  // namespace

RawTerminal::RawTerminal() : output_(OpenOutput()) {}

std::unique_ptr<RawTerminal> RawTerminal::Take(std::string& error) {
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) {
    error = "the terminal frontend needs standard input and output to be a terminal";
    return nullptr;
  }
  if (g_taken.owned) {
    error = "the terminal is already taken";
    return nullptr;
  }
  termios original{};
  if (tcgetattr(STDIN_FILENO, &original) != 0) {
    error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return nullptr;
  }
  if (pipe2(g_taken.wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return nullptr;
  }
  g_taken.owned = true;
  std::unique_ptr<RawTerminal> terminal(new RawTerminal());
  g_taken.original = original;
  g_taken.reset = kNothing;
  g_taken.resized = 1;
  g_taken.output = terminal->output_ >= 0 ? terminal->output_ : STDOUT_FILENO;
  InstallHandlers();
  g_taken.active = 1;

  const termios raw = Raw(original);
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
    error = std::string("cannot set the terminal to raw keys: ") + std::strerror(errno);
    return nullptr;
  }
  return terminal;
}

RawTerminal::~RawTerminal() {
  GiveBack();
  RemoveHandlers();
  g_taken.output = STDOUT_FILENO;
  if (output_ >= 0) close(output_);
  for (int& end : g_taken.wake) {
    close(end);
    end = -1;
  }
  g_taken.owned = false;
}

void RawTerminal::EnterScreen(bool kitty_keyboard) {
  std::string start(kEnterScreen);
  if (kitty_keyboard) start += kKittyKeyboard;
  g_taken.reset = kitty_keyboard ? kScreenAndKeyboard : kScreen;
  Write(start);
}

void RawTerminal::GiveBack() {
  GiveBackNow();
}

void RawTerminal::Read() {
  char buffer[4096];
  const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  if (n > 0) {
    input_.append(buffer, static_cast<std::size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    input_open_ = false;
  }
}

void RawTerminal::Write(std::string_view text) {
  if (output_ < 0) {
    while (!text.empty()) {
      const ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // the terminal is gone: nothing more to show
      text.remove_prefix(static_cast<std::size_t>(n));
    }
    return;
  }
  // Whatever the terminal sends while a frame goes out is read as it comes, so a slow link
  // never makes the terminal wait on us with keys in hand.
  while (!text.empty()) {
    pollfd fds[2] = {{output_, POLLOUT, 0}, {STDIN_FILENO, POLLIN, 0}};
    const int ready = poll(fds, input_open_ ? 2 : 1, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (input_open_ && (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) Read();
    if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;  // the terminal is gone
    if ((fds[0].revents & POLLOUT) == 0) continue;
    const ssize_t n = write(output_, text.data(), text.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

RawTerminal::Woken RawTerminal::Wait(std::optional<Clock::time_point> deadline) {
  if (!input_open_) return Woken::kGone;
  timespec limit{};
  if (deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::max(Clock::duration::zero(), *deadline - Clock::now()));
    limit.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
    limit.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
  }
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_taken.wake[0], POLLIN, 0}};
  if (ppoll(fds, 2, deadline ? &limit : nullptr, nullptr) <= 0) return Woken::kOther;
  if ((fds[1].revents & POLLIN) != 0) {
    char drained[64];
    while (read(g_taken.wake[0], drained, sizeof drained) > 0) {
    }
  }
  if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) return Woken::kOther;
  const std::size_t before = input_.size();
  Read();
  if (!input_open_) return Woken::kGone;
  return input_.size() > before ? Woken::kInput : Woken::kOther;
}

std::string RawTerminal::TakeInput() {
  return std::exchange(input_, {});
}

bool RawTerminal::TakeResized() {
  if (!g_taken.resized) return false;
  g_taken.resized = 0;
  return true;
}

std::optional<TerminalSize> RawTerminal::Size() const {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
    return std::nullopt;
  return TerminalSize{size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}

}  // namespace korvanel::front
