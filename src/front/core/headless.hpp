// The headless frontend: keys from a script of tokens, the screen as PNG shots.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

#include "front/core/key_tokens.hpp"
#include "front/core/shots.hpp"
#include "pc/host.hpp"

namespace korvanel::front {

class HeadlessHost final : public pc::Host {
 public:
  // With a shots directory, DIR/01.png, 02.png, ... are written as each key wait begins and
  // DIR/end.png as the program ends.
  HeadlessHost(KeyScript keys, ShotOptions shots);

  // Types the early keys; call once before the program runs.
  void TypeEarlyKeys(pc::HostLink& pc);

  void Idle(pc::HostLink& pc, pc::IdleKind kind) override;
  void KeyWaitBegins(pc::HostLink& pc) override;
  void ProgramEnds(pc::HostLink& pc, int exit_code) override;

  int waits_seen() const { return shots_.waits_seen(); }

 private:
  KeyScript keys_;
  std::size_t next_ = 0;
  ShotSeries shots_;
};

}  // namespace korvanel::front
