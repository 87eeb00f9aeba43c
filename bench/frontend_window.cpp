// The window while the tutorial runs: key-down to the new frame handed to the display, and
// the CPU the process uses while a page waits for a key. Needs a display; run it through
// bench/frontend_measure.sh, which gives it one under Xvfb.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <thread>

#include "front/core/run.hpp"
#include "front/window/window.hpp"
#include "pc/pc.hpp"
#include "pc/program_end.hpp"
#include "runtime/runtime.hpp"
#include "script/tutorial.hpp"

namespace {

using namespace korvanel;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void PushKey(bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = SDL_SCANCODE_A;
  event.key.keysym.sym = SDLK_a;
  SDL_PushEvent(&event);
}

void BM_WindowRun(benchmark::State& state) {
  const char* assets = std::getenv("KORVANEL_ASSETS");
  for (auto _ : state) {
    std::string error;
    auto host = front::WindowHost::Open(
        front::WindowOptions{front::Aspect::kFourThree, 1, false, {}}, error);
    if (!host) {
      state.SkipWithError(error.c_str());
      return;
    }
    pc::PcConfig config;
    config.directory = assets != nullptr ? assets : "assets";
    config.stdin_is_console = config.stdout_is_console = true;
    // Thirteen keys, each after the page has had time to draw and sit waiting; the CPU used
    // in the waiting part is measured.
    double idle_cpu = 0, idle_wall = 0;
    std::thread feeder([&] {
      for (int key = 0; key < 13; ++key) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const double cpu = CpuSeconds();
        const auto wall = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(350));
        idle_cpu += CpuSeconds() - cpu;
        idle_wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        PushKey(true);
        PushKey(false);
      }
    });
    const int exit_code = front::RunTutorial(*host, config).exit_code;
    feeder.join();
    auto latencies = host->key_to_frame_us();
    if (exit_code != 0 || latencies.empty()) {
      state.SkipWithError("the run did not end normally");
      return;
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["frames_timed"] = static_cast<double>(latencies.size());
    state.counters["key_to_frame_us_median"] = latencies[latencies.size() / 2];
    state.counters["key_to_frame_us_max"] = latencies.back();
    state.counters["idle_cpu_percent"] = 100.0 * idle_cpu / idle_wall;
  }
}
BENCHMARK(BM_WindowRun)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
