// Keyboard services: the key string, the waits and the sleep.
#include <gtest/gtest.h>

#include "runtime/runtime.hpp"
#include "support/scripted_host.hpp"

namespace korvanel::runtime {
namespace {

// Drives PollKey, WaitKey and SleepUntilKey with scripted keys and checks what each leaves for the
// next call to find. Keys marked pre: are typed by TypeEarlyKeys before the call under test, and
// the others arrive once a wait or sleep has begun. String comparison is checked apart, without a
// machine.
struct Machine {
  explicit Machine(const std::string& keys) : host(keys), pc(pc::PcConfig{}, host), rt(pc) {}
  // Members are built in this order: pc takes host and rt takes pc, so host must stay first and rt
  // last.
  testing::ScriptedHost host;
  pc::Pc pc;
  Runtime rt;
};

TEST(KeysTest, PollKeyGivesTheThreeForms) {
  struct Case {
    const char* keys;
    std::string expected;
  };
  // The explicit length 2 keeps the leading zero byte; converted as a plain literal, "\0\x3B"
  // would end up empty.
  const Case cases[] = {
      {"esc", "\x1B"},
      {"f1", std::string("\0\x3B", 2)},
      {"up", std::string("\0\x48", 2)},
      {"del", std::string("\0\x53", 2)},
      {"alt+x", std::string("\0\x2D", 2)},
      {"ctrl+c", "\x03"},
      {"A", "A"},
      {"enter", "\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Machine m(std::string("pre:") + c.keys);
    m.host.TypeEarlyKeys(m.pc);
    EXPECT_EQ(m.rt.PollKey(), c.expected);
    EXPECT_EQ(m.rt.PollKey(), "");  // the key is gone, and an empty poll never waits
  }
}

TEST(KeysTest, WaitKeyTakesOneKeyEachAndSkipsKeysThatTypeNothing) {
  // The comma puts shift and a in one wait; the space holds b back for the next.
  Machine m("shift,a b");
  m.rt.WaitKey();  // shift types nothing; a answers
  EXPECT_EQ(m.host.waits, 1);
  m.rt.WaitKey();
  EXPECT_EQ(m.host.waits, 2);
  EXPECT_THROW(m.rt.WaitKey(), pc::ProgramEnd);  // no key left: the host ends the run
}

TEST(KeysTest, CtrlBreakAnswersNothing) {
  Machine m("ctrl+break x");
  m.rt.WaitKey();
  EXPECT_EQ(m.rt.PollKey(), "");
}

TEST(KeysTest, SleepNeedsAFreshKeyDownAndLeavesTheKey) {
  Machine m("pre:esc b");
  m.host.TypeEarlyKeys(m.pc);
  m.rt.SleepUntilKey(0);  // the waiting ESC does not end it; b's key-down does
  // The sleep consumed neither key, so both come out in typing order.
  EXPECT_EQ(m.rt.PollKey(), "\x1B");
  EXPECT_EQ(m.rt.PollKey(), "b");
}

TEST(KeysTest, SleepEndsOnAModifierAlone) {
  Machine m("shift");
  m.rt.SleepUntilKey(0);
  EXPECT_EQ(m.rt.PollKey(), "");
}

TEST(KeysTest, CompareStrings) {
  struct Case {
    std::string a, b;
    int order;
  };
  // Bytes compare unsigned: 0xFF is 255 and ranks above a, 97, where a signed char would give -1.
  const Case cases[] = {{"", "", 0},
                        {"", " ", -1},
                        {" ", "", 1},
                        {"a", "b", -1},
                        {"\xFF", "a", 1},
                        {"ab", "a", 1},
                        {std::string("\0;", 2), "", 1}};
  for (const Case& c : cases)
    EXPECT_EQ(Runtime::CompareStrings(c.a, c.b), c.order) << c.a << "|" << c.b;
}

}  // namespace
}  // namespace korvanel::runtime

namespace korvanel::runtime {
namespace {

// Types no keys, so only the limit can end the sleep.
struct QuietHost : pc::Host {
  void Idle(pc::HostLink&, pc::IdleKind) override {}
  void KeyWaitBegins(pc::HostLink&) override {}
  void ProgramEnds(pc::HostLink&, int) override {}
};

TEST(KeysTest, ASleepWithALimitEndsWithoutAKey) {
  QuietHost host;
  pc::Pc machine(pc::PcConfig{}, host);
  Runtime rt(machine);
  rt.SleepUntilKey(1);
  EXPECT_FALSE(machine.keyboard().sleeping());
  EXPECT_EQ(rt.PollKey(), "");
}

}  // namespace
}  // namespace korvanel::runtime
