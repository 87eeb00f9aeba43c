// --start N: the run begins at screen N. The screens before it run unseen: a host in front of
// the one the user sees answers each of their waits with a key press of its own and shows
// nothing, then hands the run over as screen N's first wait begins.
#pragma once

#include <array>
#include <functional>

#include "pc/host.hpp"
#include "pc/pc.hpp"

namespace korvanel::front {

// The first wait of each screen in a whole run, by the tutorial's flow: the notice has one
// wait, the title page one, pages 2 and 3 one each, page 4 two (before and after the
// headline's move), page 5 five (its prompt and four highlights), page 6 one, page 7 one.
inline constexpr std::array<int, 8> kFirstWaitOfScreen{1, 2, 3, 4, 5, 7, 12, 13};

// The waits before screen N (0 to 7), which a start there passes unseen.
constexpr int WaitsBeforeScreen(int screen) {
  return kFirstWaitOfScreen[static_cast<std::size_t>(screen)] - 1;
}

class StartHost final : public pc::Host {
 public:
  // `typed_ahead` (if any) types the keys a user typed ahead; they go in with the last unseen
  // key, so that they arrive while screen N is drawn.
  StartHost(pc::Host& shown, int waits_before, std::function<void(pc::Pc&)> typed_ahead = {});

  // The PC it serves: a run-time error report written to its console on the way hands the
  // run over at once, so that the report is seen.
  void Serve(pc::Pc& pc) { pc_ = &pc; }

  void Idle(pc::HostLink& pc, pc::IdleKind kind) override;
  void KeyWaitBegins(pc::HostLink& pc) override;
  void ProgramEnds(pc::HostLink& pc, int exit_code) override;

  bool handed_over() const { return handed_over_; }

 private:
  bool ReportWritten() const { return pc_ != nullptr && !pc_->console_transcript().empty(); }

  pc::Host& shown_;
  int waits_before_;
  std::function<void(pc::Pc&)> typed_ahead_;
  pc::Pc* pc_ = nullptr;
  int waits_begun_ = 0;
  int waits_answered_ = 0;
  bool handed_over_;
};

}  // namespace korvanel::front
