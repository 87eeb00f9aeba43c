// The PC tells its host when a sleep ends by itself, so that a host that sleeps until input
// wakes in time; a sleep until a key has no such end.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "pc/pc.hpp"

namespace korvanel::pc {
namespace {

using Clock = std::chrono::steady_clock;

// Sleeps as a host that waits for input would: until the deadline the PC gives, if any; a
// sleep without one it ends with a key after a few calls.
struct SleepingHost : Host {
  void Idle(HostLink& pc, IdleKind kind) override {
    if (kind != IdleKind::kSleep) return;
    deadlines.push_back(pc.SleepDeadline());
    if (const auto deadline = pc.SleepDeadline()) {
      std::this_thread::sleep_until(*deadline);
    } else if (deadlines.size() == 3) {
      pc.Key({scan::kA, false, true});
    }
  }
  void KeyWaitBegins(HostLink&) override {}
  void ProgramEnds(HostLink&, int) override {}
  std::vector<std::optional<Clock::time_point>> deadlines;
};

TEST(SleepDeadlineTest, ATimedSleepSaysWhenItEndsAndASleepUntilAKeyDoesNot) {
  SleepingHost host;
  Pc machine(PcConfig{}, host);
  const auto start = Clock::now();
  machine.SleepUntilKeyDown(9);  // 9 ticks of the timer: 494 ms
  const auto end = Clock::now();
  ASSERT_EQ(host.deadlines.size(), 1u) << "one wait to the deadline ends the sleep";
  ASSERT_TRUE(host.deadlines[0].has_value());
  EXPECT_GE(*host.deadlines[0] - start, std::chrono::milliseconds(494));
  EXPECT_LE(*host.deadlines[0], end);
  EXPECT_FALSE(machine.SleepDeadline().has_value());

  host.deadlines.clear();
  machine.SleepUntilKeyDown();
  ASSERT_EQ(host.deadlines.size(), 3u);
  for (const auto& deadline : host.deadlines) EXPECT_FALSE(deadline.has_value());
}

}  // namespace
}  // namespace korvanel::pc
