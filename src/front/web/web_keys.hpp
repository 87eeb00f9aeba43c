// The browser's keys as the PC keyboard gives them: every key event of the page (its
// KeyboardEvent.code, the key's place, and KeyboardEvent.key, what it types in the visitor's
// layout) becomes the PC's raw key events (set-1 scan codes, E0h for the grey keys), which
// the emulated BIOS translates. Plain C++, so the native tests hold it against the BIOS.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keys.hpp"

namespace korvanel::front {

// The PC key in the same place as a browser key; letters follow the visitor's layout (the
// key that types 'z' is the PC's Z). Nothing for keys a PC keyboard does not have.
std::optional<pc::KeyEvent> PcKeyForCode(std::string_view code, std::string_view key);

// The browser's modifier and lock state with an event (KeyboardEvent.ctrlKey, altKey,
// metaKey and getModifierState("NumLock"), getModifierState("CapsLock")).
struct BrowserModifiers {
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  bool num_lock = false;
  bool caps_lock = false;
};

// Whether a key belongs to the browser rather than the page: Tab with any modifiers (it moves
// the focus), Ctrl+W, Ctrl+T, Ctrl+L, Ctrl+N, Ctrl+Q, Ctrl+PageUp/PageDown, Alt+F4 and
// anything with the system key. Every other key the page takes (F1-F12, Backspace, arrows, F5
// and Ctrl+R included) while the screen has the focus.
bool BrowserShortcut(std::string_view code, std::string_view key, const BrowserModifiers& mods);

struct PageKey {
  std::vector<pc::KeyEvent> events;  // for the PC, in order
  bool taken = false;                // the page keeps the key from the browser
};

class WebKeyboard {
 public:
  // The PC's events for one key going down or up. Before a key goes down the PC's NumLock
  // and CapsLock are brought in line with the browser's, so the keypad gives digits exactly
  // when the visitor's keyboard does. A browser shortcut is left to the browser and the PC
  // never sees it go down.
  PageKey Key(std::string_view code, std::string_view key, const BrowserModifiers& mods, bool down);

  // The page lost the focus: every key counts as up (the PC is told separately).
  void Released() { held_.clear(); }

 private:
  bool ctrl_held() const;

  std::map<std::string, pc::KeyEvent, std::less<>> held_;  // keys down on the PC, by code
  bool num_lock_ = false;                                  // the PC's lock states, as sent to it
  bool caps_lock_ = false;
};

}  // namespace korvanel::front
