// The block transfers, each beside a memcpy of the same number of bytes: PutBlock of the
// description page's 170x35 block at an aligned and an unaligned x, and GetBlock of the whole
// screen. The ratio of each to its memcpy is the figure to watch.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_screen.hpp"
#include "pc/pc.hpp"
#include "runtime/runtime.hpp"

namespace {

using namespace korvanel;

using bench::Screen;

// A row of 170 pixels takes 22 bytes in each of the four planes (170 / 8 = 21.25, rounded up),
// after a 4-byte header; both sizes are even, so halving them for ImageBuffer loses nothing.
constexpr std::size_t kBlockBytes = 4 + 35 * 4 * 22;    // 170x35: 3084
constexpr std::size_t kScreenBytes = 4 + 350 * 4 * 80;  // 640x350: 112004

runtime::ImageBuffer Block() {
  runtime::ImageBuffer block(kBlockBytes / 2);
  auto bytes = block.bytes();
  // The product wraps modulo 256, and as 37 is odd, 256 bytes in a row all differ. The header must
  // be written after this fill, which covers its four bytes too.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  bytes[0] = 170;
  bytes[1] = 0;
  bytes[2] = 35;
  bytes[3] = 0;
  return block;
}

// The block stays on screen: from x = 283 it ends at column 452 and row 134.
void PutBlock(benchmark::State& state, std::int16_t x) {
  Screen screen;
  const runtime::ImageBuffer block = Block();
  for (auto _ : state) {
    screen.rt.PutBlock(x, 100, block, runtime::PutPset);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlockBytes));
}

void BM_PutBlockAligned(benchmark::State& state) {
  PutBlock(state, 280);
}
// 283 = 35 * 8 + 3, so each row starts three pixels into a byte, where 280 starts on a byte
// boundary.
void BM_PutBlockUnaligned(benchmark::State& state) {
  PutBlock(state, 283);
}

// Each XOR draw undoes the one before, so the screen alternates between two states.
void BM_PutBlockXorUnaligned(benchmark::State& state) {
  Screen screen;
  const runtime::ImageBuffer block = Block();
  for (auto _ : state) {
    screen.rt.PutBlock(283, 100, block, runtime::PutXor);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlockBytes));
}

void BM_GetBlockFullScreen(benchmark::State& state) {
  Screen screen;
  runtime::ImageBuffer buffer(kScreenBytes / 2);
  for (auto _ : state) {
    // The corners are inclusive: 0 to 639 is 640 pixels, or 80 bytes a plane.
    screen.rt.GetBlock(0, 0, 639, 349, buffer);
    benchmark::DoNotOptimize(buffer.bytes().data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kScreenBytes));
}

void Memcpy(benchmark::State& state, std::size_t bytes) {
  std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    // Without these two barriers the compiler could drop the copy, as nothing reads `to`.
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_MemcpyBlock(benchmark::State& state) {
  Memcpy(state, kBlockBytes);
}
void BM_MemcpyScreen(benchmark::State& state) {
  Memcpy(state, kScreenBytes);
}

}  // namespace

BENCHMARK(BM_PutBlockAligned);
BENCHMARK(BM_PutBlockUnaligned);
BENCHMARK(BM_PutBlockXorUnaligned);
BENCHMARK(BM_MemcpyBlock);
BENCHMARK(BM_GetBlockFullScreen);
BENCHMARK(BM_MemcpyScreen);
