// A graphics screen on a PC whose host does nothing, for the benchmarks.
#pragma once

#include "pc/pc.hpp"
#include "runtime/runtime.hpp"

namespace korvanel::bench {

struct QuietHost : pc::Host {
  void Idle(pc::HostLink&, pc::IdleKind) override {}
  void KeyWaitBegins(pc::HostLink&) override {}
  void ProgramEnds(pc::HostLink&, int) override {}
};

// The 640x350 mode set through the run-time services, as the tutorial sets it.
struct Screen {
  Screen() : machine(pc::PcConfig{}, host), rt(machine) { rt.SetMode(9); }
  QuietHost host;
  pc::Pc machine;
  runtime::Runtime rt;
};

}  // namespace korvanel::bench
