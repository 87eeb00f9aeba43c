#include "front/core/start.hpp"

namespace korvanel::front {

StartHost::StartHost(pc::Host& shown, int waits_before, std::function<void(pc::Pc&)> typed_ahead)
    : shown_(shown),
      waits_before_(waits_before),
      typed_ahead_(std::move(typed_ahead)),
      handed_over_(waits_before <= 0) {}

void StartHost::Idle(pc::HostLink& pc, pc::IdleKind kind) {
  if (!handed_over_ && ReportWritten()) handed_over_ = true;
  // A wait still waiting after its key is none this host knows: the user takes over.
  if (!handed_over_ && kind != pc::IdleKind::kPoll && waits_answered_ == waits_begun_)
    handed_over_ = true;
  if (handed_over_) return shown_.Idle(pc, kind);
  // A lone poll (the type-ahead skip) is no wait; each wait is answered once, with Enter.
  if (kind == pc::IdleKind::kPoll) return;
  waits_answered_ = waits_begun_;
  pc.Key({pc::scan::kEnter, false, true});
  pc.Key({pc::scan::kEnter, false, false});
  if (waits_answered_ == waits_before_ && typed_ahead_ && pc_ != nullptr) typed_ahead_(*pc_);
}

void StartHost::KeyWaitBegins(pc::HostLink& pc) {
  if (!handed_over_) {
    ++waits_begun_;
    if (waits_begun_ <= waits_before_ && !ReportWritten()) return;
    handed_over_ = true;
  }
  shown_.KeyWaitBegins(pc);
}

void StartHost::ProgramEnds(pc::HostLink& pc, int exit_code) {
  handed_over_ = true;
  shown_.ProgramEnds(pc, exit_code);
}

}  // namespace korvanel::front
