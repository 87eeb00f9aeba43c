// A host that shows nothing and gives no keys: a wait with nothing typed ends the run with
// exit code 3, so a test can never hang on one.
#pragma once

#include "pc/host.hpp"
#include "pc/program_end.hpp"

namespace korvanel::testing {

class NullHost : public pc::Host {
 public:
  void Idle(pc::HostLink&, pc::IdleKind kind) override {
    if (kind != pc::IdleKind::kPoll) throw pc::ProgramEnd{3};
  }
  void KeyWaitBegins(pc::HostLink&) override { ++waits; }
  void ProgramEnds(pc::HostLink&, int) override {}
  int waits = 0;
};

}  // namespace korvanel::testing
