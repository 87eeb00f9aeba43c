// The window as people run it, measured from outside through the X server: korvanel runs as
// its own process, each key is a real key event sent with XTest, and the frame counts as
// shown when XDamage reports that the window's pixels changed (and, for a frame sent in
// parts, whole at the last report of that burst). Between keys, while a page waits, the
// process's CPU time and wake-ups (context switches of all its threads) are read from /proc.
// Needs a display; bench/frontend_measure.sh gives it one under Xvfb.
//   KORVANEL_PROGRAM  the korvanel to run (default: the one built beside this benchmark)
//   KORVANEL_ASSETS   the pictures' folder (default: the source tree's assets/)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// CPU seconds and context switches of every thread of a process so far.
struct Usage {
  double cpu_seconds = 0;
  long switches = 0;
};

Usage UsageOf(pid_t pid) {
  Usage usage;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.find("ctxt_switches:") != std::string::npos)
        usage.switches += std::stol(line.substr(line.find(':') + 1));
    // The first figure of schedstat: nanoseconds on a CPU.
    std::ifstream schedstat(task.path() / "schedstat");
    long long ns = 0;
    if (schedstat >> ns) usage.cpu_seconds += static_cast<double>(ns) * 1e-9;
  }
  return usage;
}

std::optional<Window> FindWindow(Display* display, Window under, const char* name) {
  char* title = nullptr;
  if (XFetchName(display, under, &title) && title != nullptr) {
    const bool match = std::string(title) == name;
    XFree(title);
    if (match) return under;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, under, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) found = FindWindow(display, children[i], name);
  if (children != nullptr) XFree(children);
  return found;
}

class Measurement {
 public:
  explicit Measurement(Display* display) : display_(display) {}

  // Waits up to `limit` for the window's pixels to change; the time it took, if they did.
  std::optional<double> WaitForDamage(Damage damage, std::chrono::milliseconds limit) {
    const auto start = Clock::now();
    const auto end = start + limit;
    while (true) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == damage_base_ + XDamageNotify) {
          const auto now = Clock::now();
          XDamageSubtract(display_, damage, None, None);
          return std::chrono::duration<double, std::micro>(now - start).count();
        }
      }
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left));
    }
  }

  // Takes every damage report until the window has been still for `quiet`.
  void Settle(Damage damage, std::chrono::milliseconds quiet) {
    while (WaitForDamage(damage, quiet)) {
    }
  }

  int damage_base_ = 0;

 private:
  Display* display_;
};

void BM_WindowKeyToFrame(benchmark::State& state) {
  const char* program = std::getenv("KORVANEL_PROGRAM");
  const char* assets = std::getenv("KORVANEL_ASSETS");
  const std::string korvanel = program != nullptr ? program : KORVANEL_BUILT_PROGRAM;
  const std::string pictures = assets != nullptr ? assets : KORVANEL_SOURCE_ASSETS;
  for (auto _ : state) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
      state.SkipWithError("no X display (run it through bench/frontend_measure.sh)");
      return;
    }
    Measurement measure(display);
    int error_base = 0, major = 0, minor = 0, event_base = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor) ||
        !XDamageQueryExtension(display, &measure.damage_base_, &error_base)) {
      state.SkipWithError("the X server lacks XTest or XDamage");
      XCloseDisplay(display);
      return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
      execl(korvanel.c_str(), korvanel.c_str(), "--window", "--scale", "1", "--dir",
            pictures.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::optional<Window> window;
    for (int i = 0; i < 200 && !window; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      window = FindWindow(display, DefaultRootWindow(display), "korvanel");
    }
    if (!window) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      state.SkipWithError(("no window from " + korvanel).c_str());
      XCloseDisplay(display);
      return;
    }
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, *window, &attributes);
    XWarpPointer(display, None, *window, 0, 0, 0, 0, attributes.width / 2, attributes.height / 2);
    XSetInputFocus(display, *window, RevertToParent, CurrentTime);
    const Damage damage = XDamageCreate(display, *window, XDamageReportNonEmpty);
    XSync(display, False);
    const KeyCode key = XKeysymToKeycode(display, XK_a);

    // Thirteen keys, each once the page has drawn and has sat waiting for a while.
    std::vector<double> latencies, whole_frames;
    double idle_cpu = 0, idle_seconds = 0;
    long idle_switches = 0;
    for (int n = 0; n < 13; ++n) {
      measure.Settle(damage, std::chrono::milliseconds(300));
      const Usage before = UsageOf(pid);
      const auto wait_start = Clock::now();
      std::this_thread::sleep_for(std::chrono::seconds(1));
      const Usage after = UsageOf(pid);
      idle_seconds += std::chrono::duration<double>(Clock::now() - wait_start).count();
      idle_cpu += after.cpu_seconds - before.cpu_seconds;
      idle_switches += after.switches - before.switches;
      measure.Settle(damage, std::chrono::milliseconds(0));
      const auto pressed = Clock::now();
      XTestFakeKeyEvent(display, key, True, 0);
      XFlush(display);
      if (const auto latency = measure.WaitForDamage(damage, std::chrono::seconds(10))) {
        latencies.push_back(*latency);
        // A frame sent in parts is reported part by part, all within a moment.
        auto last = Clock::now();
        while (measure.WaitForDamage(damage, std::chrono::milliseconds(3))) last = Clock::now();
        whole_frames.push_back(std::chrono::duration<double, std::micro>(last - pressed).count());
      }
      XTestFakeKeyEvent(display, key, False, 0);
      XFlush(display);
    }
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGTERM);
      waitpid(pid, &status, 0);
    }
    XCloseDisplay(display);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || latencies.size() != 13) {
      state.SkipWithError("the run did not end normally after its thirteen keys");
      return;
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["frames_timed"] = static_cast<double>(latencies.size());
    state.counters["key_to_frame_us_median"] = latencies[latencies.size() / 2];
    state.counters["key_to_frame_us_max"] = latencies.back();
    std::sort(whole_frames.begin(), whole_frames.end());
    state.counters["key_to_whole_frame_us_median"] = whole_frames[whole_frames.size() / 2];
    state.counters["key_to_whole_frame_us_max"] = whole_frames.back();
    state.counters["idle_cpu_percent"] = 100.0 * idle_cpu / idle_seconds;
    state.counters["idle_wakeups_per_s"] = static_cast<double>(idle_switches) / idle_seconds;
  }
}
BENCHMARK(BM_WindowKeyToFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
