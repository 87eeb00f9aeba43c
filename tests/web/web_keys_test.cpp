// The browser's keys through the page's keyboard into the emulated BIOS: what the program
// reads, and which keys the page keeps from the browser.
#include "front/web/web_keys.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "pc/keyboard.hpp"

namespace korvanel::front {
namespace {

struct Stroke {
  const char* code;  // KeyboardEvent.code: the key's place
  const char* key;   // KeyboardEvent.key: what it types in the layout
};

struct Case {
  const char* what;
  std::vector<Stroke> held;  // pressed first, released last
  Stroke stroke;
  BrowserModifiers mods;
  std::optional<std::uint16_t> bios;  // the BIOS key code the program reads, if any
  bool taken;                         // the page keeps the key from the browser
};

const Stroke kCtrl{"ControlLeft", "Control"};
const Stroke kShift{"ShiftLeft", "Shift"};
const Stroke kAlt{"AltLeft", "Alt"};
constexpr BrowserModifiers kNone{};
constexpr BrowserModifiers kCtrlDown{.ctrl = true};
constexpr BrowserModifiers kAltDown{.alt = true};
constexpr BrowserModifiers kNumLock{.num_lock = true};
constexpr BrowserModifiers kCapsLock{.caps_lock = true};
constexpr BrowserModifiers kMeta{.meta = true};

TEST(WebKeysTest, BrowserKeysGiveTheBiosCodesOfThePcKeyboard) {
  const Case cases[] = {
      {"a", {}, {"KeyA", "a"}, kNone, 0x1E61, true},
      {"z on a German layout", {}, {"KeyY", "z"}, kNone, 0x2C7A, true},
      {"q on a French layout", {}, {"KeyA", "q"}, kNone, 0x1071, true},
      {"a letter the PC lacks keeps its place", {}, {"KeyQ", "\xc3\xa4"}, kNone, 0x1071, true},
      {"CapsLock in the browser", {}, {"KeyA", "A"}, kCapsLock, 0x1E41, true},
      {"Shift+1", {kShift}, {"Digit1", "!"}, kNone, 0x0221, true},
      {"Ctrl+C is code 3", {kCtrl}, {"KeyC", "c"}, kCtrlDown, 0x2E03, true},
      {"Ctrl+R is the PC's", {kCtrl}, {"KeyR", "r"}, kCtrlDown, 0x1312, true},
      {"Alt+X", {kAlt}, {"KeyX", "x"}, kAltDown, 0x2D00, true},
      {"Escape", {}, {"Escape", "Escape"}, kNone, 0x011B, true},
      {"Enter", {}, {"Enter", "Enter"}, kNone, 0x1C0D, true},
      {"Tab moves the focus", {}, {"Tab", "Tab"}, kNone, std::nullopt, false},
      {"Shift+Tab moves it back", {kShift}, {"Tab", "Tab"}, kNone, std::nullopt, false},
      {"Backspace", {}, {"Backspace", "Backspace"}, kNone, 0x0E08, true},
      {"F1", {}, {"F1", "F1"}, kNone, 0x3B00, true},
      {"F5 is the PC's", {}, {"F5", "F5"}, kNone, 0x3F00, true},
      {"F12", {}, {"F12", "F12"}, kNone, 0x8600, true},
      {"Shift+F2", {kShift}, {"F2", "F2"}, kNone, 0x5500, true},
      {"grey Up", {}, {"ArrowUp", "ArrowUp"}, kNone, 0x48E0, true},
      {"grey Delete", {}, {"Delete", "Delete"}, kNone, 0x53E0, true},
      {"keypad 1 without NumLock", {}, {"Numpad1", "End"}, kNone, 0x4F00, true},
      {"keypad 1 with NumLock", {}, {"Numpad1", "1"}, kNumLock, 0x4F31, true},
      {"keypad Enter", {}, {"NumpadEnter", "Enter"}, kNone, 0xE00D, true},
      {"keypad /", {}, {"NumpadDivide", "/"}, kNone, 0xE02F, true},
      {"Ctrl+Pause is Break", {kCtrl}, {"Pause", "Cancel"}, kCtrlDown, std::nullopt, true},
      {"Pause", {}, {"Pause", "Pause"}, kNone, std::nullopt, true},
      {"Ctrl+ScrollLock", {kCtrl}, {"ScrollLock", "ScrollLock"}, kCtrlDown, std::nullopt, true},
      {"Shift alone", {}, kShift, kNone, std::nullopt, true},
      {"Ctrl alone", {}, kCtrl, kNone, std::nullopt, true},
      {"Alt alone", {}, kAlt, kNone, std::nullopt, true},
      {"Ctrl+W is the browser's", {kCtrl}, {"KeyW", "w"}, kCtrlDown, std::nullopt, false},
      {"Ctrl+T is the browser's", {kCtrl}, {"KeyT", "t"}, kCtrlDown, std::nullopt, false},
      {"Ctrl+L is the browser's", {kCtrl}, {"KeyL", "l"}, kCtrlDown, std::nullopt, false},
      {"Ctrl+W by its letter, not its place",
       {kCtrl},
       {"KeyZ", "w"},
       kCtrlDown,
       std::nullopt,
       false},
      {"Ctrl+Tab is the browser's", {kCtrl}, {"Tab", "Tab"}, kCtrlDown, std::nullopt, false},
      {"the system key's combinations are the browser's",
       {},
       {"KeyA", "a"},
       kMeta,
       std::nullopt,
       false},
      {"a key the PC lacks", {}, {"F13", "F13"}, kNone, std::nullopt, false},
      {"a key without a place", {}, {"", "Unidentified"}, kNone, std::nullopt, false},
  };
  for (const Case& c : cases) {
    WebKeyboard page;
    pc::Keyboard bios;
    bool taken = false;
    auto send = [&](Stroke s, const BrowserModifiers& mods, bool down) {
      const PageKey key = page.Key(s.code, s.key, mods, down);
      for (const pc::KeyEvent& e : key.events) bios.Event(e);
      return key.taken;
    };
    for (const Stroke& s : c.held) send(s, c.mods, true);
    bios.SetSleeping(true);
    taken = send(c.stroke, c.mods, true);
    const bool woke = !bios.sleeping();
    send(c.stroke, c.mods, false);
    for (const Stroke& s : c.held) send(s, kNone, false);
    if (c.bios) {
      EXPECT_EQ(bios.ReadKey(), *c.bios) << c.what;
    }
    EXPECT_FALSE(bios.HasKey()) << c.what;
    EXPECT_EQ(taken, c.taken) << c.what;
    // Every key the page takes ends the notice's sleep, a modifier alone included; a key
    // left to the browser never reaches the PC.
    EXPECT_EQ(woke, c.taken) << c.what;
  }
}

TEST(WebKeysTest, LocksFollowTheBrowserAndKeysAreUpOnceTheFocusGoes) {
  WebKeyboard page;
  pc::Keyboard bios;
  auto press = [&](Stroke s, const BrowserModifiers& mods) {
    for (const pc::KeyEvent& e : page.Key(s.code, s.key, mods, true).events) bios.Event(e);
    for (const pc::KeyEvent& e : page.Key(s.code, s.key, mods, false).events) bios.Event(e);
  };
  press({"Numpad7", "7"}, kNumLock);
  press({"Numpad7", "Home"}, kNone);
  EXPECT_EQ(bios.ReadKey(), 0x4737);  // '7'
  EXPECT_EQ(bios.ReadKey(), 0x4700);  // Home
  EXPECT_FALSE(bios.num_lock());

  // Ctrl goes down, the page loses the focus, and Ctrl's key-up arrives elsewhere: the next
  // key is a plain one, and a late key-up is not the page's.
  for (const pc::KeyEvent& e : page.Key(kCtrl.code, kCtrl.key, kCtrlDown, true).events)
    bios.Event(e);
  page.Released();
  bios.ReleaseAll();
  const PageKey late = page.Key(kCtrl.code, kCtrl.key, kNone, false);
  EXPECT_TRUE(late.events.empty());
  EXPECT_FALSE(late.taken);
  press({"KeyC", "c"}, kNone);
  EXPECT_EQ(bios.ReadKey(), 0x2E63);
}

}  // namespace
}  // namespace korvanel::front
