// A host for the fuzz targets: shows nothing, gives no keys, and ends any wait at once.
#pragma once

#include <memory>

#include "pc/host.hpp"
#include "pc/pc.hpp"
#include "pc/program_end.hpp"

namespace korvanel::fuzz {

class QuietHost : public pc::Host {
 public:
  void Idle(pc::HostLink&, pc::IdleKind kind) override {
    if (kind != pc::IdleKind::kPoll) throw pc::ProgramEnd{3};
  }
  void KeyWaitBegins(pc::HostLink&) override {}
  void ProgramEnds(pc::HostLink&, int) override {}
};

// One PC for many runs, since building one costs far more than a run. Each run makes its own
// run-time services, and their mode set clears the screen and the adapter's registers; the
// PC is renewed now and then so that its console transcript stays small.
inline pc::Pc& SharedPc(const pc::PcConfig& config) {
  static QuietHost host;
  static std::unique_ptr<pc::Pc> machine;
  static unsigned runs = 0;
  if (!machine || ++runs % 1024 == 0) machine = std::make_unique<pc::Pc>(config, host);
  return *machine;
}

}  // namespace korvanel::fuzz
