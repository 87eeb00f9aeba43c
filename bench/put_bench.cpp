// What `bax put` and the page's panel do for every move of a picture: a PC made, the
// background drawn into its display memory, the puts made by PutBlock and the screen read
// back as colour numbers. The goal is under one 60 Hz frame (16.7 ms) for one put and its
// redraw; the mask and its picture, and a full screen's worth of puts, show how it grows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "front/core/put_screen.hpp"
#include "image/image_block.hpp"

namespace {

using namespace korvanel;

// A busy background: every colour, changing from pixel to pixel.
front::PutScreen Background() {
  front::PutScreen screen;
  for (std::size_t i = 0; i < screen.pixels.size(); ++i)
    screen.pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 640 * 3) % 16);
  return screen;
}

// The description page's 170x35 block, of every colour.
std::vector<std::uint8_t> Block() {
  image::Picture picture(170, 35);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = static_cast<std::uint8_t>(i % 16);
  return image::EncodeBlock(picture);
}

void Puts(benchmark::State& state, const std::vector<front::BlockPut>& puts) {
  const front::PutScreen background = Background();
  for (auto _ : state) {
    front::PutResult result = front::PutBlocks(background, puts);
    benchmark::DoNotOptimize(result.screen.pixels.data());
    if (result.refused) state.SkipWithError("a put was refused");
  }
}

void BM_OnePutAndItsRedraw(benchmark::State& state) {
  Puts(state, {{Block(), 283, 100, runtime::PutXor}});
}

void BM_MaskThenPicture(benchmark::State& state) {
  Puts(state, {{Block(), 283, 100, runtime::PutAnd}, {Block(), 283, 100, runtime::PutOr}});
}

// 3 x 10 blocks that cover the screen.
void BM_ThirtyPuts(benchmark::State& state) {
  std::vector<front::BlockPut> puts;
  for (int row = 0; row < 10; ++row)
    for (int column = 0; column < 3; ++column)
      puts.push_back({Block(), static_cast<std::int16_t>(column * 170 + 3),
                      static_cast<std::int16_t>(row * 35), runtime::PutPset});
  Puts(state, puts);
}

BENCHMARK(BM_OnePutAndItsRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MaskThenPicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThirtyPuts)->Unit(benchmark::kMicrosecond);

}  // namespace
