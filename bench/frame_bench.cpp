// Frame conversion (planar screen or text cells to RGB or XRGB) beside its physical bound, a
// plain copy of the same output bytes. Every conversion path this CPU runs is checked against
// the portable one and timed, and a line on standard error names the paths it cannot run;
// the figure that counts is each time's ratio to BM_CopyOutputBytes of its layout in the same
// run.
#include <benchmark/benchmark.h>

#include <cstdio>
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

// Whether the path gives the portable path's bytes for both screens in both layouts.
bool SameAsPortable(const front::FrameConversion& c) {
  const front::FrameConversion& portable = front::FrameConversions().front();
  auto same = [&](pc::Pc& machine) {
    const pc::ScreenView view = machine.Screen();
    std::vector<std::uint8_t> rgb(front::kFramePixels * 3), want_rgb(rgb.size());
    std::vector<std::uint32_t> xrgb(front::kFramePixels), want_xrgb(xrgb.size());
    c.rgb(view, front::RgbFrame(rgb.data(), rgb.size()));
    portable.rgb(view, front::RgbFrame(want_rgb.data(), want_rgb.size()));
    c.xrgb(view, front::XrgbFrame(xrgb.data(), xrgb.size()));
    portable.xrgb(view, front::XrgbFrame(want_xrgb.data(), want_xrgb.size()));
    return rgb == want_rgb && xrgb == want_xrgb;
  };
  RandomScreen graphics;
  TextScreen text;
  return same(graphics.machine) && same(text.machine);
}

std::string Names(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text.empty() ? "none" : text;
}

// Each path is checked against the portable one before it is timed, and the paths this CPU
// cannot run are named, in one line before the figures.
[[maybe_unused]] const bool kPathsRegistered = [] {
  std::vector<std::string> timed, lacking, wrong;
  for (const front::FrameConversion& c : front::FrameConversions()) {
    if (!c.runs()) {
      lacking.emplace_back(c.name);
      continue;
    }
    if (!SameAsPortable(c)) {
      wrong.emplace_back(c.name);
      continue;
    }
    timed.emplace_back(c.name);
    Register<RandomScreen, front::RgbFrame>("GraphicsFrame", c);
    Register<TextScreen, front::RgbFrame>("TextFrame", c);
    Register<RandomScreen, front::XrgbFrame>("GraphicsFrameXrgb", c);
    Register<TextScreen, front::XrgbFrame>("TextFrameXrgb", c);
  }
  std::fprintf(
      stderr,
      "frame conversion paths verified and timed on this CPU: %s; NOT timed (CPU lacks "
      "them): %s%s\n",
      Names(timed).c_str(), Names(lacking).c_str(),
      wrong.empty()
          ? ""
          : ("; NOT timed, other pixels than the portable path's: " + Names(wrong)).c_str());
  return true;
}();

}  // namespace
