// The terminal's pictures: what the screens of a full run cost as sixels and as kitty's
// graphics protocol, in bytes and in the time to make them (the screen's colour numbers, what
// changed, the scaling and the encoding), at 80x24 and at 200x60 cells. The cells are xterm's
// 6x13 pixels for sixels (xterm's rows kept free, its largest image 1000x1000) and kitty's
// 9x18 for kitty. Three cases: a full-screen change (the title page over the notice), the
// headline's move on the description page (only what changed), and every wait of the run,
// each sent as what changed since the wait before (the bytes per wait).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_run.hpp"
#include "front/core/run.hpp"
#include "front/terminal/pictures.hpp"

namespace korvanel {
namespace {

// The run's screens as colour numbers and colours, once.
struct Screens {
  std::vector<std::vector<std::uint8_t>> numbers;
  std::vector<std::vector<front::Rgb>> palettes;
  Screens() {
    bench::RecordingHost host;
    pc::PcConfig config;
    config.directory = bench::Pictures();
    front::RunTutorial(host, config);
    for (const auto& frame : host.frames()) {
      auto& n = numbers.emplace_back(front::kFramePixels);
      front::RenderColourNumbers(frame.view,
                                 std::span<std::uint8_t, front::kFramePixels>(n.data(), n.size()));
      auto& p = palettes.emplace_back();
      for (const std::uint8_t v : frame.view.palette) p.push_back(front::EgaColour(v));
    }
  }
  front::IndexedPicture Picture(std::size_t i) const {
    return {front::kFrameWidth, front::kFrameHeight, numbers[i], palettes[i]};
  }
};

const Screens& TheScreens() {
  static const Screens screens;
  return screens;
}

enum Protocol { kSixel, kKitty };
// The waits, from 0: 1 the title page over 0 the notice; 5 the headline moved on 4.
constexpr std::size_t kTitle = 1, kBeforeMove = 4, kAfterMove = 5;

front::PicturePlace Place(Protocol protocol, int columns, int rows) {
  return protocol == kSixel ? front::PlacePicture(columns, rows, 6, 13, 1, 1, 1000, 1000)
                            : front::PlacePicture(columns, rows, 9, 18, 0, 0);
}

// What goes out for screen `after` over screen `before`: whole, or what changed.
std::string Update(Protocol protocol, const front::PicturePlace& place, std::size_t before,
                   std::size_t after, bool whole) {
  const Screens& screens = TheScreens();
  const front::IndexedPicture picture = screens.Picture(after);
  if (whole) {
    return protocol == kSixel ? front::SixelImage(picture, place, {0, 0, place.width, place.height})
                              : front::KittyImage(picture, place, 31);
  }
  // Each band of changed rows, as the terminal frontend sends it.
  const auto rows = front::ChangedRows(screens.numbers[before], screens.numbers[after],
                                       front::kFrameWidth, front::kFrameHeight);
  std::vector<front::PicturePart> parts;
  for (const front::PicturePart& part : front::ChangedParts(rows, 8))
    parts.push_back(front::PartShowing(picture, place, part, protocol == kSixel));
  front::JoinOverlapping(parts);
  std::string out;
  for (const front::PicturePart& part : parts)
    out += protocol == kSixel ? front::SixelImage(picture, place, part)
                              : front::KittyPart(picture, place, part, 31);
  return out;
}

void Report(benchmark::State& state, const front::PicturePlace& place, double bytes,
            double pictures) {
  state.counters["bytes"] = bytes;
  state.counters["picture_width"] = place.width;
  state.counters["picture_height"] = place.height;
  state.SetBytesProcessed(
      static_cast<std::int64_t>(bytes * static_cast<double>(state.iterations())));
  if (pictures > 1) state.counters["bytes_per_wait"] = bytes / pictures;
}

void BM_FullScreenChange(benchmark::State& state, Protocol protocol) {
  const auto place =
      Place(protocol, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = Update(protocol, place, 0, kTitle, true);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, place, static_cast<double>(bytes), 1);
}

void BM_HeadlineMove(benchmark::State& state, Protocol protocol) {
  const auto place =
      Place(protocol, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = Update(protocol, place, kBeforeMove, kAfterMove, false);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, place, static_cast<double>(bytes), 1);
}

// Every wait's screen after the one before it; the time is for all of them.
void BM_EveryWait(benchmark::State& state, Protocol protocol) {
  const auto place =
      Place(protocol, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const std::size_t waits = TheScreens().numbers.size();
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (std::size_t i = 1; i < waits; ++i) {
      const std::string out = Update(protocol, place, i - 1, i, i == kTitle);
      bytes += out.size();
      benchmark::DoNotOptimize(out.data());
    }
  }
  Report(state, place, static_cast<double>(bytes), static_cast<double>(waits - 1));
}

#define KORVANEL_SIZES ->Args({80, 24})->Args({200, 60})->Unit(benchmark::kMillisecond)
BENCHMARK_CAPTURE(BM_FullScreenChange, sixel, kSixel) KORVANEL_SIZES;
BENCHMARK_CAPTURE(BM_FullScreenChange, kitty, kKitty) KORVANEL_SIZES;
BENCHMARK_CAPTURE(BM_HeadlineMove, sixel, kSixel) KORVANEL_SIZES;
BENCHMARK_CAPTURE(BM_HeadlineMove, kitty, kKitty) KORVANEL_SIZES;
BENCHMARK_CAPTURE(BM_EveryWait, sixel, kSixel) KORVANEL_SIZES;
BENCHMARK_CAPTURE(BM_EveryWait, kitty, kKitty) KORVANEL_SIZES;

}  // namespace
}  // namespace korvanel
