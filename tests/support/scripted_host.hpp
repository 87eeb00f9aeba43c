// A host for tests: key presses named as for --keys, one group per wait, and a snapshot of
// the screen each time a key wait begins. A wait with no keys left ends the run with 3.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "front/core/key_tokens.hpp"
#include "pc/host.hpp"
#include "pc/program_end.hpp"

namespace korvanel::testing {

class ScriptedHost : public pc::Host {
 public:
  explicit ScriptedHost(const std::string& keys) {
    std::string error;
    auto parsed = front::ParseKeyScript(keys, error);
    EXPECT_TRUE(parsed) << error;
    if (parsed) script_ = *parsed;
  }

  void TypeEarlyKeys(pc::HostLink& pc) {
    for (const auto& press : script_.early)
      for (const auto& e : press) pc.Key(e);
  }
  void Idle(pc::HostLink& pc, pc::IdleKind kind) override {
    if (kind == pc::IdleKind::kPoll) {
      ++polls;
      return;
    }
    if (next_ >= script_.waits.size()) throw pc::ProgramEnd{3};
    for (const auto& press : script_.waits[next_])
      for (const auto& e : press) pc.Key(e);
    ++next_;
  }
  void KeyWaitBegins(pc::HostLink& pc) override {
    ++waits;
    if (on_wait) on_wait(waits, pc.Screen());
  }
  void ProgramEnds(pc::HostLink& pc, int exit_code) override {
    ended_with = exit_code;
    if (on_end) on_end(pc.Screen());
  }

  int waits = 0;
  int polls = 0;
  int ended_with = -1;
  std::function<void(int, const pc::ScreenView&)> on_wait;
  std::function<void(const pc::ScreenView&)> on_end;

 private:
  front::KeyScript script_;
  std::size_t next_ = 0;
};

// The text of a row of the text screen, 1-based, as a string of its 80 characters.
inline std::string TextRow(const pc::TextScreen& text, int row) {
  std::string s;
  for (int c = 0; c < text.columns(); ++c) s += static_cast<char>(text.At(row - 1, c).character);
  return s;
}

// The colour number of a graphics pixel.
inline int PixelColour(const pc::ScreenView& view, int x, int y) {
  const std::uint32_t word = view.planes[static_cast<std::size_t>(y * 80 + x / 8)];
  const int bit = 7 - x % 8;
  int colour = 0;
  for (int p = 0; p < 4; ++p) colour |= ((word >> (8 * p + bit)) & 1) << p;
  return colour;
}

}  // namespace korvanel::testing
