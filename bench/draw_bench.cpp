// The drawing routines, each beside a plain memset of the bytes it changes over the same
// planes (four bytes, one per plane, for every display address touched): the bound of this
// machine for moving that much memory. Whole-screen writes whose registers allow a plain fill
// (the graphics clear, a box of whole bytes in replace) aim at 3x their memset at most; a box
// in XOR combines every address with its latches instead.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_screen.hpp"
#include "draw/draw.hpp"
#include "pc/pc.hpp"

namespace {

using namespace korvanel;

using bench::Screen;

// Text of every printable code, as the pages' text varies.
std::string Line() {
  std::string text;
  for (int i = 0; i < 80; ++i) text.push_back(static_cast<char>(32 + (i * 7) % 95));
  return text;
}

// The memset bound for `words` consecutive display addresses of four planes each.
void Memset(benchmark::State& state, std::size_t words) {
  std::vector<std::uint32_t> planes(pc::Ega::kPlaneSize);
  std::uint8_t value = 0;
  for (auto _ : state) {
    std::memset(planes.data(), ++value, words * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(planes.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * words * 4));
}

void BM_PrintAtLine(benchmark::State& state) {
  Screen screen;
  const std::string text = Line();
  for (auto _ : state) draw::PrintAt(screen.machine, 12, 1, text, 0x0007);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 80 * 14 * 4));
}
void BM_PrintAtLine_Memset(benchmark::State& state) {
  Memset(state, 80 * 14);
}

void BM_PrintAtPage(benchmark::State& state) {
  Screen screen;
  const std::string text = Line();
  for (auto _ : state) {
    for (std::int16_t row = 1; row <= 25; ++row)
      draw::PrintAt(screen.machine, row, 1, text, 0x0007);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 28000 * 4));
}
void BM_PrintAtPage_Memset(benchmark::State& state) {
  Memset(state, 28000);
}

void BM_ClearScreen(benchmark::State& state) {
  Screen screen;
  for (auto _ : state) screen.rt.ClearScreen();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 28000 * 4));
}
void BM_ClearScreen_Memset(benchmark::State& state) {
  Memset(state, 28000);
}

void BM_FillBoxScreen(benchmark::State& state) {
  Screen screen;
  std::uint16_t colour = 0;
  for (auto _ : state) draw::FillBox(screen.machine, 0, 0, 639, 349, ++colour & 0x0F);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 28000 * 4));
}
void BM_FillBoxScreen_Memset(benchmark::State& state) {
  Memset(state, 28000);
}

// Whole bytes, not the full width: one run per row.
void BM_FillBoxInside(benchmark::State& state) {
  Screen screen;
  std::uint16_t colour = 0;
  for (auto _ : state) draw::FillBox(screen.machine, 64, 20, 575, 339, ++colour & 0x0F);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 64 * 320 * 4));
}
void BM_FillBoxInside_Memset(benchmark::State& state) {
  Memset(state, 64 * 320);
}

// XOR: no plain fill; every address is combined with what it held.
void BM_FillBoxScreenXor(benchmark::State& state) {
  Screen screen;
  for (auto _ : state) draw::FillBox(screen.machine, 0, 0, 639, 349, 0x180F);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 28000 * 4));
}

// Corner to corner: x-major, one access per byte of a row it touches.
std::size_t DiagonalAccesses() {
  Screen screen;
  screen.machine.ega().ResetCounters();
  draw::DrawLine(screen.machine, 0, 0, 639, 349, 0x000F);
  return screen.machine.ega().writes();
}

void BM_DrawLineDiagonal(benchmark::State& state) {
  Screen screen;
  const std::size_t accesses = DiagonalAccesses();
  for (auto _ : state) draw::DrawLine(screen.machine, 0, 0, 639, 349, 0x180F);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * accesses * 4));
  state.counters["accesses"] = static_cast<double>(accesses);
}
void BM_DrawLineDiagonal_Memset(benchmark::State& state) {
  Memset(state, DiagonalAccesses());
}

BENCHMARK(BM_PrintAtLine);
BENCHMARK(BM_PrintAtLine_Memset);
BENCHMARK(BM_PrintAtPage);
BENCHMARK(BM_PrintAtPage_Memset);
BENCHMARK(BM_ClearScreen);
BENCHMARK(BM_ClearScreen_Memset);
BENCHMARK(BM_FillBoxScreen);
BENCHMARK(BM_FillBoxScreen_Memset);
BENCHMARK(BM_FillBoxInside);
BENCHMARK(BM_FillBoxInside_Memset);
BENCHMARK(BM_FillBoxScreenXor);
BENCHMARK(BM_DrawLineDiagonal);
BENCHMARK(BM_DrawLineDiagonal_Memset);

}  // namespace
