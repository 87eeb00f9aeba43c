// Frame conversion (planar screen or text cells to RGB or XRGB) beside its physical bound, a
// plain copy of the same output bytes. Every conversion path this CPU runs is timed; the
// figure that counts is each time's ratio to BM_CopyOutputBytes of its layout in the same
// run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <type_traits>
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

// Converts the screen's frame again and again into RGB bytes or XRGB words.
template <class Frame, class Convert>
void ConvertRepeatedly(benchmark::State& state, pc::Pc& machine, Convert convert) {
  std::vector<typename Frame::value_type> out(Frame::extent);
  const pc::ScreenView view = machine.Screen();
  for (auto _ : state) {
    convert(view, Frame(out.data(), out.size()));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * out.size() * sizeof out[0]));
}

// The bounds: copying the 640x350x3 RGB bytes, and the 640x350x4 XRGB bytes.
void BM_CopyOutputBytes(benchmark::State& state, std::size_t bytes) {
  std::vector<std::uint8_t> source(bytes, 0x55), out(bytes);
  for (auto _ : state) {
    std::memcpy(out.data(), source.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK_CAPTURE(BM_CopyOutputBytes, rgb, front::kFramePixels * 3);
BENCHMARK_CAPTURE(BM_CopyOutputBytes, xrgb, front::kFramePixels * 4);

// A text screen of every character.
struct TextScreen : RandomScreen {
  TextScreen() {
    machine.SetVideoMode(pc::VideoMode::kText, 25);
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c)
        machine.text().Put(r, c, {static_cast<std::uint8_t>(r * 80 + c), 0x1E});
  }
};

// Each path this CPU runs, forced, for both screens and both layouts; the last one listed
// is the one ConvertFrame takes.
template <class Screen, class Frame>
void Register(const std::string& what, const front::FrameConversion& c) {
  benchmark::RegisterBenchmark(("BM_Convert" + what + "/" + c.name).c_str(),
                               [](benchmark::State& state, const front::FrameConversion* path) {
                                 Screen screen;
                                 if constexpr (std::is_same_v<Frame, front::RgbFrame>)
                                   ConvertRepeatedly<Frame>(state, screen.machine, path->rgb);
                                 else
                                   ConvertRepeatedly<Frame>(state, screen.machine, path->xrgb);
                               },
                               &c);
}

[[maybe_unused]] const bool kPathsRegistered = [] {
  for (const front::FrameConversion& c : front::FrameConversions()) {
    if (!c.runs()) continue;
    Register<RandomScreen, front::RgbFrame>("GraphicsFrame", c);
    Register<TextScreen, front::RgbFrame>("TextFrame", c);
    Register<RandomScreen, front::XrgbFrame>("GraphicsFrameXrgb", c);
    Register<TextScreen, front::XrgbFrame>("TextFrameXrgb", c);
  }
  return true;
}();

}  // namespace
