// The whole tutorial run headless, thirteen keys from the notice to the end with no shots,
// beside the bare frame conversions of the same run's screens.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "front/core/frame.hpp"
#include "front/core/headless.hpp"
#include "front/core/key_tokens.hpp"
#include "front/core/run.hpp"
#include "pc/pc.hpp"
#include "pc/program_end.hpp"
#include "runtime/runtime.hpp"
#include "script/tutorial.hpp"

namespace {

namespace fs = std::filesystem;
using namespace korvanel;

constexpr const char* kKeys = "a b c d e f g h i j k l m";

// The tutorial's pictures, or the tests' small ones until those exist.
fs::path Pictures() {
  const fs::path root = fs::path(__FILE__).parent_path().parent_path();
  if (fs::exists(root / "assets" / "KORVANEL.BAX")) return root / "assets";
  return root / "tests" / "data" / "script";
}

front::KeyScript Keys() {
  std::string error;
  return *front::ParseKeyScript(kKeys, error);
}

int RunOnce(pc::Host& host, const fs::path& dir) {
  pc::PcConfig config;
  config.directory = dir;
  return front::RunTutorial(host, config).exit_code;
}

void BM_WholeTutorial(benchmark::State& state) {
  const fs::path dir = Pictures();
  const front::KeyScript keys = Keys();
  for (auto _ : state) {
    front::HeadlessHost host(keys, std::nullopt);
    if (RunOnce(host, dir) != 0) state.SkipWithError("the run did not end normally");
  }
  state.SetLabel(dir.filename().string());
}
BENCHMARK(BM_WholeTutorial)->Unit(benchmark::kMillisecond);

// Keeps a copy of the screen as each wait begins, to convert afterwards.
class RecordingHost final : public pc::Host {
 public:
  RecordingHost() : inner_(Keys(), std::nullopt) {}
  void Idle(pc::HostLink& pc, pc::IdleKind kind) override { inner_.Idle(pc, kind); }
  void KeyWaitBegins(pc::HostLink& pc) override { Record(pc.Screen()); }
  void ProgramEnds(pc::HostLink& pc, int) override { Record(pc.Screen()); }

  struct Frame {
    pc::ScreenView view;
    std::vector<std::uint32_t> planes;
    std::unique_ptr<pc::TextScreen> text;
  };
  std::vector<Frame> frames;

 private:
  void Record(const pc::ScreenView& view) {
    Frame frame{view, {view.planes.begin(), view.planes.end()}, nullptr};
    if (view.text) frame.text = std::make_unique<pc::TextScreen>(*view.text);
    frames.push_back(std::move(frame));
  }
  front::HeadlessHost inner_;
};

void BM_SameRunFrameConversions(benchmark::State& state) {
  RecordingHost host;
  RunOnce(host, Pictures());
  for (auto& frame : host.frames) {
    frame.view.planes = frame.planes;
    frame.view.text = frame.text.get();
  }
  std::vector<std::uint8_t> rgb(front::kFramePixels * 3);
  for (auto _ : state) {
    for (const auto& frame : host.frames) {
      front::ConvertFrame(frame.view,
                          std::span<std::uint8_t, front::kFramePixels * 3>(rgb.data(), rgb.size()));
      benchmark::DoNotOptimize(rgb.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetLabel(std::to_string(host.frames.size()) + " frames");
}
BENCHMARK(BM_SameRunFrameConversions)->Unit(benchmark::kMillisecond);

}  // namespace
