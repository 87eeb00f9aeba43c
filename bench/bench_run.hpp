// What the benchmarks of whole runs share: the pictures, the thirteen keys of a full run, and
// a host that keeps a copy of the screen as each shot would be taken.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "front/core/headless.hpp"
#include "front/core/key_tokens.hpp"
#include "pc/host.hpp"
#include "pc/text_screen.hpp"

namespace korvanel::bench {

// The tutorial's pictures, or the tests' small ones until those exist.
inline std::filesystem::path Pictures() {
  const std::filesystem::path root = std::filesystem::path(__FILE__).parent_path().parent_path();
  if (std::filesystem::exists(root / "assets" / "KORVANEL.BAX")) return root / "assets";
  return root / "tests" / "data" / "script";
}

// The keys of a full run.
inline front::KeyScript Keys() {
  std::string error;
  return *front::ParseKeyScript("a b c d e f g h i j k l m", error);
}

// A full run's keys, and a copy of the screen as each key wait begins and as the program ends.
class RecordingHost final : public pc::Host {
 public:
  RecordingHost() : inner_(Keys(), std::nullopt) {}
  void Idle(pc::HostLink& pc, pc::IdleKind kind) override { inner_.Idle(pc, kind); }
  void KeyWaitBegins(pc::HostLink& pc) override { Record(pc.Screen()); }
  void ProgramEnds(pc::HostLink& pc, int) override { Record(pc.Screen()); }

  // The screens kept, each view pointing into its own copy.
  struct Frame {
    pc::ScreenView view;
    std::vector<std::uint32_t> planes;
    std::unique_ptr<pc::TextScreen> text;
  };
  std::vector<Frame>& frames() { return frames_; }

 private:
  void Record(const pc::ScreenView& view) {
    Frame& frame = frames_.emplace_back();
    frame.view = view;
    frame.planes.assign(view.planes.begin(), view.planes.end());
    frame.view.planes = frame.planes;
    if (view.text) {
      frame.text = std::make_unique<pc::TextScreen>(*view.text);
      frame.view.text = frame.text.get();
    }
  }
  front::HeadlessHost inner_;
  std::vector<Frame> frames_;
};

}  // namespace korvanel::bench
