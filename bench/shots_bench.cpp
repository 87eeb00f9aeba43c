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

#include "bench_run.hpp"
#include "front/core/headless.hpp"
#include "front/core/key_tokens.hpp"
#include "front/core/run.hpp"
#include "front/core/shots.hpp"
#include "pc/pc.hpp"

namespace {

namespace fs = std::filesystem;
using namespace korvanel;

constexpr int kShots = 14;  // 13 waits and the end

// The CPU time of this thread, system time included (the shot files' opens, writes and
// renames), in seconds.
double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double RunCpuSeconds(const std::optional<fs::path>& shots) {
  front::HeadlessHost host(bench::Keys(), shots);
  pc::PcConfig config;
  config.directory = bench::Pictures();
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

// The encoding of the run's screens into PNG bytes, without files; the time is per shot.
void BM_EncodeTheRunsScreens(benchmark::State& state) {
  bench::RecordingHost host;
  pc::PcConfig config;
  config.directory = bench::Pictures();
  front::RunTutorial(host, config);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const auto& frame : host.frames()) {
      std::string error;
      const std::vector<std::uint8_t> png = front::EncodeScreenPng(frame.view, error);
      bytes += png.size();
      benchmark::DoNotOptimize(png.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * host.frames().size()));
  state.counters["shots"] = static_cast<double>(host.frames().size());
  state.counters["total_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeTheRunsScreens)->Unit(benchmark::kMillisecond);

}  // namespace
