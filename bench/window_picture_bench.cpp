// The window's own scaling of a whole frame, at the sizes the window opens at, beside a plain
// copy of the same output bytes; and the search for what changed between two frames, when
// nothing did, when one line of text did and when all of it did.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "front/window/window_picture.hpp"

namespace {

using namespace korvanel::front;

std::vector<std::uint32_t> RandomFrame(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint32_t> frame(kFramePixels);
  for (std::uint32_t& p : frame) p = random() & 0x00FFFFFF;
  return frame;
}

ConstXrgbFrame View(const std::vector<std::uint32_t>& frame) {
  return ConstXrgbFrame(frame.data(), frame.size());
}

void BM_DrawWholePicture(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const std::vector<std::uint32_t> frame = RandomFrame(1);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  const PictureOutput out{reinterpret_cast<std::byte*>(pixels.data()),
                          width,
                          height,
                          static_cast<std::ptrdiff_t>(width * sizeof(std::uint32_t)),
                          {}};
  const PictureRect fit = FitPicture(width, height, Aspect::kFourThree);
  for (auto _ : state) {
    DrawPicture(View(frame), fit, {0, 0, width, height}, out);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * pixels.size() * sizeof pixels[0]));
}
BENCHMARK(BM_DrawWholePicture)->Args({640, 480})->Args({1280, 960})->Args({1920, 1080});

void BM_CopyOutputBytes(benchmark::State& state) {
  const std::size_t words = static_cast<std::size_t>(state.range(0) * state.range(1));
  std::vector<std::uint32_t> source(words, 0x555555), out(words);
  for (auto _ : state) {
    std::memcpy(out.data(), source.data(), words * sizeof out[0]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * words * sizeof out[0]));
}
BENCHMARK(BM_CopyOutputBytes)->Args({640, 480})->Args({1280, 960})->Args({1920, 1080});

// range(0): how many rows change, from the top (0, 14: a line of text, 350: all); range(1)
// and range(2): the columns that change in them.
void BM_ChangedParts(benchmark::State& state) {
  const std::vector<std::uint32_t> shown = RandomFrame(1);
  std::vector<std::uint32_t> next = shown;
  for (int y = 0; y < state.range(0); ++y)
    for (auto x = state.range(1); x < state.range(2); ++x)
      next[static_cast<std::size_t>(y * kFrameWidth + x)] ^= 0x00FFFFFF;
  for (auto _ : state) benchmark::DoNotOptimize(ChangedParts(View(shown), View(next)));
}
BENCHMARK(BM_ChangedParts)
    ->Args({0, 0, 0})
    ->Args({14, 0, kFrameWidth})
    ->Args({350, 0, kFrameWidth})
    ->Args({350, 312, 328});  // the middle of every row: the longest searches

}  // namespace
