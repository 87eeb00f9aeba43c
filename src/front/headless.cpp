/*
 * Runs the program without a display, from a prepared key script. Early keys go in together, then
 * each real wait takes the next entry; a wait with no entry left ends the run through ProgramEnd.
 * If a directory for shots was given, the screen is saved there at every key wait and at the end.
 */
#include "front/headless.hpp"

#include <cstdio>

#include "front/png_writer.hpp"
#include "pc/program_end.hpp"

namespace korvanel::front {

HeadlessHost::HeadlessHost(KeyScript keys, std::optional<std::filesystem::path> shots)
    : keys_(std::move(keys)), shots_(std::move(shots)) {}

void HeadlessHost::TypeEarlyKeys(pc::HostLink& pc) {
  for (const KeyPress& press : keys_.early)
    for (const pc::KeyEvent& event : press) pc.Key(event);
}

void HeadlessHost::Idle(pc::HostLink& pc, pc::IdleKind kind) {
  // A lone poll (the type-ahead skip) is not a wait: it gets nothing.
  if (kind == pc::IdleKind::kPoll) return;
  if (next_ >= keys_.waits.size()) {
    std::fprintf(stderr, "korvanel: the program waits for a key and --keys has none left (%d waits so far)\n",
                 waits_seen_);
    throw pc::ProgramEnd{3};
  }
  for (const KeyPress& press : keys_.waits[next_])
    for (const pc::KeyEvent& event : press) pc.Key(event);
  ++next_;
}

void HeadlessHost::KeyWaitBegins(pc::HostLink& pc) {
  // Counts even when no shots are taken, because the message in Idle reports it; the first shot is
  // 01.png.
  ++waits_seen_;
  char name[16];
  std::snprintf(name, sizeof name, "%02d.png", waits_seen_);
  Shot(pc, name);
}

void HeadlessHost::ProgramEnds(pc::HostLink& pc, int) { Shot(pc, "end.png"); }

void HeadlessHost::Shot(pc::HostLink& pc, const std::string& name) {
  if (!shots_) return;
  const std::string error = WriteScreenPng(pc.Screen(), *shots_ / name);
  if (!error.empty()) {
    std::fprintf(stderr, "korvanel: %s\n", error.c_str());
    throw pc::ProgramEnd{2};
  }
}

}  // namespace korvanel::front
