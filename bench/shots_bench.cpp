// Shots: the CPU a full headless run spends on its fourteen shots, on top of the same run
// without them, and their total size; and the encoding of those screens alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "front/core/headless.hpp"
#include "front/core/key_tokens.hpp"
#include "front/core/run.hpp"
#include "front/core/shots.hpp"
#include "pc/pc.hpp"

namespace {

namespace fs = std::filesystem;
using namespace korvanel;

constexpr int kShots = 14;  // 13 waits and the end

fs::path Pictures() {
  const fs::path root = fs::path(__FILE__).parent_path().parent_path();
  if (fs::exists(root / "assets" / "KORVANEL.BAX")) return root / "assets";
  return root / "tests" / "data" / "script";
}

front::KeyScript Keys() {
  std::string error;
  return *front::ParseKeyScript("a b c d e f g h i j k l m", error);
}

// The CPU time of this thread, system time included (the shot files' opens, writes and
// renames), in seconds.
double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double RunCpuSeconds(const std::optional<fs::path>& shots) {
  front::HeadlessHost host(Keys(), shots);
  pc::PcConfig config;
  config.directory = Pictures();
  const double start = ThreadCpuSeconds();
  front::RunTutorial(host, config);
  return ThreadCpuSeconds() - start;
}

// The time shown is the CPU of one shot on top of the run: each iteration runs the tutorial
// without shots and with them, and takes the difference over the fourteen shots.
void BM_ShotOnTopOfTheRun(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("korvanel-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  double without = 0, with = 0;
  for (auto _ : state) {
    const double bare = RunCpuSeconds(std::nullopt);
    const double shot = RunCpuSeconds(dir);
    without += bare;
    with += shot;
    state.SetIterationTime(std::max(0.0, shot - bare) / kShots);
  }
  std::uintmax_t bytes = 0;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    bytes += entry.file_size();
    ++files;
  }
  fs::remove_all(dir);
  const auto n = static_cast<double>(state.iterations());
  state.counters["run_ms"] = without / n * 1e3;
  state.counters["run_with_shots_ms"] = with / n * 1e3;
  state.counters["shots"] = files;
  state.counters["total_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ShotOnTopOfTheRun)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Keeps a copy of the screen as each shot would be taken.
class RecordingHost final : public pc::Host {
 public:
  RecordingHost() : inner_(Keys(), std::nullopt) {}
  void Idle(pc::HostLink& pc, pc::IdleKind kind) override { inner_.Idle(pc, kind); }
  void KeyWaitBegins(pc::HostLink& pc) override { Record(pc.Screen()); }
  void ProgramEnds(pc::HostLink& pc, int) override { Record(pc.Screen()); }

  struct Frame {
    pc::ScreenView view;
    std::vector<std::uint32_t> planes;
    std::unique_ptr<pc::TextScreen> text;
  };
  std::vector<Frame> frames;

 private:
  void Record(const pc::ScreenView& view) {
    Frame frame{view, {view.planes.begin(), view.planes.end()}, nullptr};
    if (view.text) frame.text = std::make_unique<pc::TextScreen>(*view.text);
    frames.push_back(std::move(frame));
  }
  front::HeadlessHost inner_;
};

// The encoding of the run's screens into PNG bytes, without files; the time is per shot.
void BM_EncodeTheRunsScreens(benchmark::State& state) {
  RecordingHost host;
  pc::PcConfig config;
  config.directory = Pictures();
  front::RunTutorial(host, config);
  for (auto& frame : host.frames) {
    frame.view.planes = frame.planes;
    frame.view.text = frame.text.get();
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const auto& frame : host.frames) {
      std::string error;
      const std::vector<std::uint8_t> png = front::EncodeScreenPng(frame.view, error);
      bytes += png.size();
      benchmark::DoNotOptimize(png.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * host.frames.size()));
  state.counters["shots"] = static_cast<double>(host.frames.size());
  state.counters["total_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeTheRunsScreens)->Unit(benchmark::kMillisecond);

}  // namespace
