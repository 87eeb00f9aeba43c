/*
 * Feeds a program from a script of keys: the early presses are typed before it runs, then each
 * wait takes the next group, while the shots are taken as a wait begins and as the program ends.
 */
#include "front/core/headless.hpp"

#include <cstdio>

#include "pc/program_end.hpp"

namespace korvanel::front {

HeadlessHost::HeadlessHost(KeyScript keys, ShotOptions shots)
    : keys_(std::move(keys)), shots_(std::move(shots)) {}

void HeadlessHost::TypeEarlyKeys(pc::HostLink& pc) {
  for (const KeyPress& press : keys_.early)
    for (const pc::KeyEvent& event : press) pc.Key(event);
}

void HeadlessHost::Idle(pc::HostLink& pc, pc::IdleKind kind) {
  // A lone poll (the type-ahead skip) is not a wait: it gets nothing.
  if (kind == pc::IdleKind::kPoll) return;
  if (next_ >= keys_.waits.size()) {
    std::fprintf(
        stderr,
        "korvanel: the program waits for a key and --keys has none left (%d waits so far)\n",
        shots_.waits_seen());
    throw pc::ProgramEnd{3};
  }
  for (const KeyPress& press : keys_.waits[next_])
    for (const pc::KeyEvent& event : press) pc.Key(event);
  // Moves on only after the whole group is typed, so `next_` counts the waits already served.
  ++next_;
}

void HeadlessHost::KeyWaitBegins(pc::HostLink& pc) {
  shots_.WaitBegins(pc);
}

void HeadlessHost::ProgramEnds(pc::HostLink& pc, int) {
  shots_.ProgramEnds(pc);
}

}  // namespace korvanel::front
