// Desktop keys through the window's keyboard into the emulated BIOS: what the program reads.
#include "front/window/window_keys.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "pc/keyboard.hpp"

namespace korvanel::front {
namespace {

// Feeds made-up SDL key events to a WindowKeyboard, passes the PC key events it returns to a
// pc::Keyboard in the same order, and checks what that keyboard then holds. Both objects keep
// state between events, such as held modifiers, locks and queued codes, so the table tests build a
// new pair for each entry. The last two tests watch the window side itself: when it asks for a
// fullscreen switch, and when it keeps an Alt to itself. No window is opened; the scancode,
// keycode and modifiers are passed in directly.
struct Stroke {
  SDL_Scancode scancode;
  SDL_Keycode keycode;
};

// One keystroke with its modifiers around it. The keys in `held` and the bits in `mod` are set
// separately, so a new entry has to keep them in agreement.
struct Case {
  const char* what;
  std::vector<Stroke> held;  // pressed first, released last
  Stroke key;
  // Sent unchanged with each event of the case, the modifiers' own key-ups included.
  Uint16 mod;
  // High byte the scan code, low byte the character: 0x1E61 is key 0x1E with 'a' (0x61). With
  // nullopt the case expects that nothing was queued.
  std::optional<std::uint16_t> bios;  // the BIOS key code the program reads, if any
};

const Stroke kCtrl{SDL_SCANCODE_LCTRL, SDLK_LCTRL};
const Stroke kShift{SDL_SCANCODE_LSHIFT, SDLK_LSHIFT};
const Stroke kAlt{SDL_SCANCODE_LALT, SDLK_LALT};

TEST(WindowKeysTest, DesktopKeysGiveTheBiosCodesOfThePcKeyboard) {
  // The German case shows that a letter goes by its keycode and not its position: scancode Y with
  // keycode 'z' has to give 0x2C, the PC's Z key. The CapsLock case has only the modifier bit and
  // no press of the lock key, yet expects 'A' (0x41).
  const Case cases[] = {
      {"a", {}, {SDL_SCANCODE_A, 'a'}, KMOD_NONE, 0x1E61},
      {"z on a German layout", {}, {SDL_SCANCODE_Y, 'z'}, KMOD_NONE, 0x2C7A},
      {"CapsLock on the desktop", {}, {SDL_SCANCODE_A, 'a'}, KMOD_CAPS, 0x1E41},
      {"Shift+1", {kShift}, {SDL_SCANCODE_1, '1'}, KMOD_LSHIFT, 0x0221},
      {"Ctrl+C is code 3", {kCtrl}, {SDL_SCANCODE_C, 'c'}, KMOD_LCTRL, 0x2E03},
      {"Alt+X", {kAlt}, {SDL_SCANCODE_X, 'x'}, KMOD_LALT, 0x2D00},
      {"Escape", {}, {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE}, KMOD_NONE, 0x011B},
      {"Enter", {}, {SDL_SCANCODE_RETURN, SDLK_RETURN}, KMOD_NONE, 0x1C0D},
      {"F1", {}, {SDL_SCANCODE_F1, SDLK_F1}, KMOD_NONE, 0x3B00},
      {"F12", {}, {SDL_SCANCODE_F12, SDLK_F12}, KMOD_NONE, 0x8600},
      {"Shift+F2", {kShift}, {SDL_SCANCODE_F2, SDLK_F2}, KMOD_LSHIFT, 0x5500},
      {"grey Up", {}, {SDL_SCANCODE_UP, SDLK_UP}, KMOD_NONE, 0x48E0},
      {"grey Delete", {}, {SDL_SCANCODE_DELETE, SDLK_DELETE}, KMOD_NONE, 0x53E0},
      {"keypad 1 without NumLock", {}, {SDL_SCANCODE_KP_1, SDLK_KP_1}, KMOD_NONE, 0x4F00},
      {"keypad 1 with NumLock", {}, {SDL_SCANCODE_KP_1, SDLK_KP_1}, KMOD_NUM, 0x4F31},
      {"keypad Enter", {}, {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER}, KMOD_NONE, 0xE00D},
      {"keypad /", {}, {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE}, KMOD_NONE, 0xE02F},
      {"Ctrl+Pause is Break", {kCtrl}, {SDL_SCANCODE_PAUSE, SDLK_PAUSE}, KMOD_LCTRL, std::nullopt},
      {"Pause", {}, {SDL_SCANCODE_PAUSE, SDLK_PAUSE}, KMOD_NONE, std::nullopt},
      {"Ctrl+ScrollLock",
       {kCtrl},
       {SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK},
       KMOD_LCTRL,
       std::nullopt},
      {"Shift alone", {}, {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT}, KMOD_NONE, std::nullopt},
      {"a key the PC lacks", {}, {SDL_SCANCODE_F13, SDLK_F13}, KMOD_NONE, std::nullopt},
  };
  for (const Case& c : cases) {
    WindowKeyboard window;
    pc::Keyboard bios;
    // Put to sleep before any key, so that the last check of the loop can tell whether a key woke
    // it.
    bios.SetSleeping(true);
    auto send = [&](Stroke s, bool down) {
      for (const pc::KeyEvent& e : window.Key(s.scancode, s.keycode, c.mod, down).events)
        bios.Event(e);
    };
    for (const Stroke& s : c.held) send(s, true);
    send(c.key, true);
    send(c.key, false);
    for (const Stroke& s : c.held) send(s, false);
    // The expected code is taken out first, so the HasKey check below means that the stroke queued
    // exactly one code, or none where none is expected.
    if (c.bios) {
      EXPECT_EQ(bios.ReadKey(), *c.bios) << c.what;
    }
    EXPECT_FALSE(bios.HasKey()) << c.what;
    // Every key but one the PC lacks ends the notice's sleep, modifiers alone included.
    EXPECT_EQ(bios.sleeping(), c.key.scancode == SDL_SCANCODE_F13) << c.what;
  }
}

TEST(WindowKeysTest, LocksFollowTheDesktopAndReleasedKeysStayUp) {
  WindowKeyboard window;
  pc::Keyboard bios;
  auto press = [&](Stroke s, Uint16 mod) {
    for (const pc::KeyEvent& e : window.Key(s.scancode, s.keycode, mod, true).events) bios.Event(e);
    for (const pc::KeyEvent& e : window.Key(s.scancode, s.keycode, mod, false).events)
      bios.Event(e);
  };
  // Both strokes are queued before either is read. No NumLock key is sent: the PC's lock has to
  // follow the modifier bits of each event, on for the first stroke and off again for the second.
  press({SDL_SCANCODE_KP_7, SDLK_KP_7}, KMOD_NUM);
  press({SDL_SCANCODE_KP_7, SDLK_KP_7}, KMOD_NONE);
  EXPECT_EQ(bios.ReadKey(), 0x4737);  // '7'
  EXPECT_EQ(bios.ReadKey(), 0x4700);  // Home
  EXPECT_FALSE(bios.num_lock());

  // Ctrl goes down, the window loses the keyboard, and Ctrl's key-up arrives elsewhere: the
  // next key is a plain one.
  for (const pc::KeyEvent& e : window.Key(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, true).events)
    bios.Event(e);
  // Both sides remember the Ctrl, so both are told: Released clears the window's record of held
  // keys, ReleaseAll the PC's.
  window.Released();
  bios.ReleaseAll();
  // A key-up for a key the window no longer counts as down gives the PC nothing.
  EXPECT_TRUE(window.Key(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_NONE, false).events.empty());
  press({SDL_SCANCODE_C, 'c'}, KMOD_NONE);
  // Plain 'c' is 0x63 in the low byte; a Ctrl still held would give 0x2E03, as in the Ctrl+C case
  // above.
  EXPECT_EQ(bios.ReadKey(), 0x2E63);
}

// One desktop key event: down (a repeat if `repeat`) or up, with the modifiers it comes with.
struct Step {
  SDL_Scancode scancode;
  bool down;
  // The default suits an Alt key-up, which comes with the Alt bit already cleared.
  Uint16 mod = KMOD_NONE;
  bool repeat = false;
};

TEST(WindowKeysTest, AltEnterIsTheWindowsAndALoneAltStillReachesThePc) {
  constexpr SDL_Scancode kLAlt = SDL_SCANCODE_LALT, kRAlt = SDL_SCANCODE_RALT;
  constexpr SDL_Scancode kEnter = SDL_SCANCODE_RETURN, kX = SDL_SCANCODE_X;
  // What a sequence of steps must leave behind, both in the window's requests and in the PC's
  // keyboard.
  struct Row {
    const char* what;
    std::vector<Step> steps;
    int switches;          // fullscreen switches asked for
    bool pc_saw_a_key;     // whether any key-down reached the PC (which ends the notice)
    std::uint16_t bios;    // the BIOS key code the program reads, 0 for none
    bool alt_down_at_end;  // the PC's Alt after the steps
  };
  // In "Alt+Enter twice" the repeated Enter asks for no further switch, so three Enter key-downs
  // count as 2. "Alt+X" leaves out the Alt key-up, so its last field shows that the held-back Alt
  // reached the PC along with the X.
  const Row rows[] = {
      {"Alt+Enter",
       {{kLAlt, true, KMOD_LALT},
        {kEnter, true, KMOD_LALT},
        {kEnter, false, KMOD_LALT},
        {kLAlt, false}},
       1,
       false,
       0,
       false},
      {"right Alt+keypad Enter, Alt repeating while held",
       {{kRAlt, true, KMOD_RALT},
        {kRAlt, true, KMOD_RALT, true},
        {SDL_SCANCODE_KP_ENTER, true, KMOD_RALT},
        {SDL_SCANCODE_KP_ENTER, false, KMOD_RALT},
        {kRAlt, false}},
       1,
       false,
       0,
       false},
      {"Alt+Enter twice with Alt held, the Enter repeating",
       {{kLAlt, true, KMOD_LALT},
        {kEnter, true, KMOD_LALT},
        {kEnter, true, KMOD_LALT, true},
        {kEnter, false, KMOD_LALT},
        {kEnter, true, KMOD_LALT},
        {kEnter, false, KMOD_LALT},
        {kLAlt, false}},
       2,
       false,
       0,
       false},
      {"Alt alone",
       {{kLAlt, true, KMOD_LALT}, {kLAlt, true, KMOD_LALT, true}, {kLAlt, false}},
       0,
       true,
       0,
       false},
      {"Alt+X",
       {{kLAlt, true, KMOD_LALT}, {kX, true, KMOD_LALT}, {kX, false, KMOD_LALT}},
       0,
       true,
       0x2D00,
       true},
      {"Alt+Enter, then X with Alt still held",
       {{kLAlt, true, KMOD_LALT},
        {kEnter, true, KMOD_LALT},
        {kEnter, false, KMOD_LALT},
        {kX, true, KMOD_LALT},
        {kX, false, KMOD_LALT},
        {kLAlt, false}},
       1,
       true,
       0x2D00,
       false},
      {"Enter alone", {{kEnter, true}, {kEnter, false}}, 0, true, 0x1C0D, false},
  };
  for (const Row& row : rows) {
    WindowKeyboard window;
    pc::Keyboard bios;
    // Sleep serves as the detector for pc_saw_a_key: it is still on at the end only if no key-down
    // got through.
    bios.SetSleeping(true);
    int switches = 0;
    for (const Step& step : row.steps) {
      // The keycode comes from SDL's keymap, so a step needs to name only the scancode.
      const auto keys = window.Key(step.scancode, SDL_GetKeyFromScancode(step.scancode), step.mod,
                                   step.down, step.repeat);
      switches += keys.switch_fullscreen;
      for (const pc::KeyEvent& e : keys.events) bios.Event(e);
    }
    EXPECT_EQ(switches, row.switches) << row.what;
    EXPECT_EQ(!bios.sleeping(), row.pc_saw_a_key) << row.what;
    // An empty queue is mapped to 0, which no row uses as a real code.
    EXPECT_EQ(bios.HasKey() ? bios.ReadKey() : 0, row.bios) << row.what;
    EXPECT_EQ(bios.alt(), row.alt_down_at_end) << row.what;
  }
}

// The first expectation shows that an Alt key-down is held back and not passed on at once. If
// Released did not drop it, the key-up would hand the PC a lone Alt, as in the "Alt alone" row
// above.
TEST(WindowKeysTest, AnAltHeldBackWhenTheWindowLosesTheKeyboardIsForgotten) {
  WindowKeyboard window;
  EXPECT_TRUE(window.Key(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, true).events.empty());
  window.Released();
  EXPECT_TRUE(window.Key(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE, false).events.empty());
}

}  // namespace
}  // namespace korvanel::front
