// The --keys text read into key presses: the time a byte, which stays the same however long
// the text (a whole run's keys over and over), and however long a word that is no key's name
// (ctrl+ctrl+...+a, refused by its length before it is looked at).
#include <benchmark/benchmark.h>

#include <string>

#include "front/core/key_tokens.hpp"

namespace {

using namespace korvanel;

void BM_ParseKeys(benchmark::State& state) {
  std::string text;
  while (text.size() < static_cast<std::size_t>(state.range(0)))
    text += "a b ctrl+shift+f1 pre:esc up,down alt+x comma ";
  for (auto _ : state) {
    std::string error;
    benchmark::DoNotOptimize(front::ParseKeyScript(text, error));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseKeys)->Range(1 << 10, 1 << 20);

void BM_RefuseLongName(benchmark::State& state) {
  std::string text;
  for (std::int64_t i = 0; i < state.range(0); ++i) text += "ctrl+";
  text += "a";
  for (auto _ : state) {
    std::string error;
    benchmark::DoNotOptimize(front::ParseKeyScript(text, error));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RefuseLongName)->Arg(6500)->Arg(26000)->Arg(1 << 20);

}  // namespace
