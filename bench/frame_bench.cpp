// Frame conversion (planar screen to RGB) beside its physical bound, a plain copy of the same
// output bytes. The graphics frame goes through every conversion this CPU runs, the text
// frame through the one conversion of text; the figure that counts is each time's ratio to
// BM_CopyOutputBytes of the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_screen.hpp"
#include "front/core/frame.hpp"
#include "pc/pc.hpp"
#include "pc/program_end.hpp"

namespace {

using namespace korvanel;

// A graphics screen of random pixels.
struct RandomScreen : bench::Screen {
  RandomScreen() {
    std::mt19937 random(7);
    pc::Ega& ega = machine.ega();
    for (int plane = 0; plane < 4; ++plane) {
      ega.OutWord(pc::kSequencerIndex,
                  static_cast<std::uint16_t>((1 << plane) << 8 | pc::kMapMask));
      for (std::uint32_t a = 0; a < 28000; ++a) ega.Write(a, static_cast<std::uint8_t>(random()));
    }
    ega.OutWord(pc::kSequencerIndex, 0x0F02);
  }
};

// Converts the screen's frame again and again.
template <class Convert>
void ConvertRepeatedly(benchmark::State& state, pc::Pc& machine, Convert convert) {
  std::vector<std::uint8_t> rgb(front::kFramePixels * 3);
  const pc::ScreenView view = machine.Screen();
  for (auto _ : state) {
    convert(view, front::RgbFrame(rgb.data(), rgb.size()));
    benchmark::DoNotOptimize(rgb.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rgb.size()));
}

// The bound: copying the 640x350x3 output bytes.
void BM_CopyOutputBytes(benchmark::State& state) {
  std::vector<std::uint8_t> source(front::kFramePixels * 3, 0x55), rgb(front::kFramePixels * 3);
  for (auto _ : state) {
    std::memcpy(rgb.data(), source.data(), rgb.size());
    benchmark::DoNotOptimize(rgb.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rgb.size()));
}
BENCHMARK(BM_CopyOutputBytes);

// ConvertFrame as the programs call it: the fastest path this CPU runs.
void BM_ConvertGraphicsFrame(benchmark::State& state) {
  RandomScreen screen;
  ConvertRepeatedly(state, screen.machine, front::ConvertFrame);
}
BENCHMARK(BM_ConvertGraphicsFrame);

// A text screen of every character.
struct TextScreen : RandomScreen {
  TextScreen() {
    machine.SetVideoMode(pc::VideoMode::kText, 25);
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c)
        machine.text().Put(r, c, {static_cast<std::uint8_t>(r * 80 + c), 0x1E});
  }
};

void BM_ConvertTextFrame(benchmark::State& state) {
  TextScreen screen;
  ConvertRepeatedly(state, screen.machine, front::ConvertFrame);
}
BENCHMARK(BM_ConvertTextFrame);

// Each path this CPU runs, forced.
[[maybe_unused]] const bool kPathsRegistered = [] {
  for (const front::FrameConversion& c : front::FrameConversions()) {
    if (!c.runs()) continue;
    benchmark::RegisterBenchmark((std::string("BM_ConvertGraphicsFrameBy/") + c.name).c_str(),
                                 [](benchmark::State& state, const front::FrameConversion* path) {
                                   RandomScreen screen;
                                   ConvertRepeatedly(state, screen.machine, path->convert);
                                 },
                                 &c);
    benchmark::RegisterBenchmark((std::string("BM_ConvertTextFrameBy/") + c.name).c_str(),
                                 [](benchmark::State& state, const front::FrameConversion* path) {
                                   TextScreen screen;
                                   ConvertRepeatedly(state, screen.machine, path->convert);
                                 },
                                 &c);
  }
  return true;
}();

}  // namespace
