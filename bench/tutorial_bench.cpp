// The whole tutorial run headless, thirteen keys from the notice to the end with no shots,
// beside the bare frame conversions of the same run's screens.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_run.hpp"
#include "front/core/frame.hpp"
#include "front/core/headless.hpp"
#include "front/core/key_tokens.hpp"
#include "front/core/run.hpp"
#include "pc/pc.hpp"
#include "pc/program_end.hpp"
#include "runtime/runtime.hpp"
#include "script/tutorial.hpp"

namespace {

namespace fs = std::filesystem;
using namespace korvanel;

// Both benchmarks come through here with the same picture directory, so their runs differ only in
// the host passed in; the result is the run's exit code.
int RunOnce(pc::Host& host, const fs::path& dir) {
  pc::PcConfig config;
  config.directory = dir;
  return front::RunTutorial(host, config).exit_code;
}

void BM_WholeTutorial(benchmark::State& state) {
  const fs::path dir = bench::Pictures();
  const front::KeyScript keys = bench::Keys();
  for (auto _ : state) {
    // Made inside the loop, so each run starts with its own host and the full key script; making
    // the host counts in the time.
    front::HeadlessHost host(keys, std::nullopt);
    if (RunOnce(host, dir) != 0) state.SkipWithError("the run did not end normally");
  }
  state.SetLabel(dir.filename().string());
}
BENCHMARK(BM_WholeTutorial)->Unit(benchmark::kMillisecond);

// The run is recorded once, before timing starts; an iteration converts all its frames, so the
// time is for the whole set.
void BM_SameRunFrameConversions(benchmark::State& state) {
  bench::RecordingHost host;
  RunOnce(host, bench::Pictures());
  std::vector<std::uint8_t> rgb(front::kFramePixels * 3);
  for (auto _ : state) {
    for (const auto& frame : host.frames()) {
      front::ConvertFrame(frame.view,
                          std::span<std::uint8_t, front::kFramePixels * 3>(rgb.data(), rgb.size()));
      benchmark::DoNotOptimize(rgb.data());
      // Each frame overwrites the same buffer; without this the compiler could drop a conversion's
      // writes as never read.
      benchmark::ClobberMemory();
    }
  }
  state.SetLabel(std::to_string(host.frames().size()) + " frames");
}
BENCHMARK(BM_SameRunFrameConversions)->Unit(benchmark::kMillisecond);

}  // namespace
