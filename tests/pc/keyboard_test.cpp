/*
 * Feeds key presses and releases to a Keyboard and checks the 16-bit codes it hands back, with the
 * character in the low byte and usually the key's scan code in the high byte. Code plays one whole
 * stroke and reads one code, while tests of held keys, locks and sleep send events directly. Lock
 * and modifier state stays in the Keyboard between events, so independent cases each build a fresh
 * one.
 */
#include "pc/keyboard.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace korvanel::pc {
namespace {

struct Press {
  std::vector<KeyEvent> held;  // modifiers held down around the key
  KeyEvent key;
};

// The modifiers go down before the key and up after it, so the key is translated while they are
// held. The code is read only after all the releases, which must therefore add none of their own.
// The cases leave out the key's third member, so its default has to mean a press.
std::uint16_t Code(Keyboard& keyboard, const Press& press) {
  for (const KeyEvent& m : press.held) keyboard.Event(m);
  keyboard.Event(press.key);
  keyboard.Event({press.key.scan, press.key.extended, false});
  for (const KeyEvent& m : press.held) keyboard.Event({m.scan, m.extended, false});
  return keyboard.ReadKey();
}

const KeyEvent kShift{scan::kLeftShift, false, true};
const KeyEvent kCtrl{scan::kCtrl, false, true};
const KeyEvent kAlt{scan::kAlt, false, true};

TEST(KeyboardTest, TranslatesKeysAsTheBiosDoes) {
  struct Case {
    const char* name;
    Press press;
    std::uint16_t code;
  };
  const Case cases[] = {
      {"a", {{}, {0x1E, false}}, 0x1E61},
      {"A", {{kShift}, {0x1E, false}}, 0x1E41},
      {"Ctrl+C", {{kCtrl}, {0x2E, false}}, 0x2E03},
      {"Alt+X", {{kAlt}, {0x2D, false}}, 0x2D00},
      {"Esc", {{}, {scan::kEscape, false}}, 0x011B},
      {"Enter", {{}, {scan::kEnter, false}}, 0x1C0D},
      {"F1", {{}, {scan::kF1, false}}, 0x3B00},
      {"Shift+F1", {{kShift}, {scan::kF1, false}}, 0x5400},
      {"F12", {{}, {scan::kF12, false}}, 0x8600},
      {"grey Up", {{}, {scan::kUp, true}}, 0x48E0},
      {"keypad Up", {{}, {scan::kUp, false}}, 0x4800},
      {"Ctrl+grey Home", {{kCtrl}, {scan::kHome, true}}, 0x77E0},
      {"keypad Enter", {{}, {scan::kEnter, true}}, 0xE00D},
      {"Shift+keypad 8", {{kShift}, {scan::kUp, false}}, 0x4838},
      {"1", {{}, {0x02, false}}, 0x0231},
      {"!", {{kShift}, {0x02, false}}, 0x0221},
      {"space", {{}, {scan::kSpace, false}}, 0x3920},
      {"Shift+Tab", {{kShift}, {scan::kTab, false}}, 0x0F00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Keyboard keyboard;
    EXPECT_EQ(Code(keyboard, c.press), c.code);
    // A second code here would mean that a release, or a modifier, had typed something.
    EXPECT_FALSE(keyboard.HasKey());
  }
}

TEST(KeyboardTest, LocksAndAltNumbers) {
  Keyboard keyboard;
  keyboard.Event({scan::kCapsLock, false, true});
  EXPECT_EQ(Code(keyboard, {{}, {0x1E, false}}), 0x1E41);
  // Caps Lock is still on, so Shift turns the letter back to small: 0x61 instead of 0x41.
  EXPECT_EQ(Code(keyboard, {{kShift}, {0x1E, false}}), 0x1E61);
  keyboard.Event({scan::kNumLock, false, true});
  EXPECT_EQ(Code(keyboard, {{}, {scan::kHome, false}}), 0x4737);
  // Alt with keypad 6, 5 types character 65 when Alt goes up.
  keyboard.Event(kAlt);
  keyboard.Event({0x4D, false, true});
  keyboard.Event({0x4C, false, true});
  // The digits are held back while Alt is down, even with Num Lock on.
  EXPECT_FALSE(keyboard.HasKey());
  keyboard.Event({scan::kAlt, false, false});
  // 6 * 10 + 5 = 65, which is 0x41; the high byte is 0 instead of a scan code.
  EXPECT_EQ(keyboard.ReadKey(), 0x0041);
}

TEST(KeyboardTest, ModifiersAloneEndASleepAndTypeNothing) {
  Keyboard keyboard;
  keyboard.SetSleeping(true);
  keyboard.Event(kShift);
  EXPECT_FALSE(keyboard.sleeping());
  EXPECT_FALSE(keyboard.HasKey());
}

TEST(KeyboardTest, CtrlBreakAndCtrlNumLockNeverReachTheBuffer) {
  Keyboard keyboard;
  keyboard.Event(kCtrl);
  keyboard.Event({scan::kScrollLock, true, true});   // Break
  keyboard.Event({scan::kScrollLock, false, true});  // Ctrl+ScrollLock
  keyboard.Event({scan::kNumLock, false, true});     // pause
  EXPECT_FALSE(keyboard.HasKey());
  EXPECT_FALSE(keyboard.num_lock());
  keyboard.Event({0x2E, false, true});
  // Ctrl is still down from the start of the test.
  EXPECT_EQ(keyboard.ReadKey(), 0x2E03);  // Ctrl+C is an ordinary key
}

TEST(KeyboardTest, AFullBufferDropsTheNewKey) {
  Keyboard keyboard;
  // Presses with no release between them each count as a key. The loop must run at least
  // kBufferSlots - 1 times to fill the buffer.
  for (int i = 0; i < 20; ++i) keyboard.Event({0x1E, false, true});
  EXPECT_EQ(keyboard.Count(), Keyboard::kBufferSlots - 1);
}

TEST(KeyboardTest, StrokesForPrintableCharacters) {
  for (char c = ' '; c <= '~'; ++c) {
    const auto stroke = StrokeForCharacter(c);
    ASSERT_TRUE(stroke) << c;
    Keyboard keyboard;
    const std::uint16_t code = stroke->shift ? Code(keyboard, {{kShift}, {stroke->scan, false}})
                                             : Code(keyboard, {{}, {stroke->scan, false}});
    // Only the character is compared, since the high byte varies with the key: 'A' comes back as
    // 0x1E41, and 0x41 is left.
    EXPECT_EQ(code & 0xFF, static_cast<std::uint8_t>(c)) << c;
  }
}

}  // namespace
}  // namespace korvanel::pc
