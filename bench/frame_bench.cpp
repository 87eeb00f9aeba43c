// Frame conversion (planar screen to RGB) beside a plain copy of the same output bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "front/core/frame.hpp"
#include "bench_screen.hpp"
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
      ega.OutWord(pc::kSequencerIndex, static_cast<std::uint16_t>((1 << plane) << 8 | pc::kMapMask));
      for (std::uint32_t a = 0; a < 28000; ++a) ega.Write(a, static_cast<std::uint8_t>(random()));
    }
    ega.OutWord(pc::kSequencerIndex, 0x0F02);
  }
};

// Converts the screen's frame again and again.
void ConvertRepeatedly(benchmark::State& state, pc::Pc& machine) {
  std::vector<std::uint8_t> rgb(front::kFramePixels * 3);
  for (auto _ : state) {
    front::ConvertFrame(machine.Screen(), std::span<std::uint8_t, front::kFramePixels * 3>(rgb.data(), rgb.size()));
    benchmark::DoNotOptimize(rgb.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rgb.size()));
}

void BM_ConvertGraphicsFrame(benchmark::State& state) {
  RandomScreen screen;
  ConvertRepeatedly(state, screen.machine);
}
BENCHMARK(BM_ConvertGraphicsFrame);

void BM_ConvertTextFrame(benchmark::State& state) {
  RandomScreen screen;
  screen.machine.SetVideoMode(pc::VideoMode::kText, 25);
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) screen.machine.text().Put(r, c, {static_cast<std::uint8_t>(r * 80 + c), 0x1E});
  ConvertRepeatedly(state, screen.machine);
}
BENCHMARK(BM_ConvertTextFrame);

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

}  // namespace
