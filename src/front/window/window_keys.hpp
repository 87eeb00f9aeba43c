// The desktop's keys as the PC keyboard gives them: every SDL key event becomes the PC's raw
// key events (set-1 scan codes, E0h for the grey keys), which the emulated BIOS translates.
#pragma once

#include <SDL.h>

#include <map>
#include <optional>
#include <vector>

#include "pc/keys.hpp"

namespace korvanel::front {

// The PC key in the same place as an SDL key; letters follow the desktop's layout (the key
// that types 'z' is the PC's Z). Nothing for keys a PC keyboard does not have.
std::optional<pc::KeyEvent> PcKeyFor(SDL_Scancode scancode, SDL_Keycode keycode);

class WindowKeyboard {
 public:
  struct Keys {
    std::vector<pc::KeyEvent> events;  // for the PC, in order
    bool switch_fullscreen = false;    // Alt+Enter: the window's own key
  };

  // The PC's events for one key going down (again, when `repeat`) or up. `mod` is the
  // desktop's modifier state with the event: before a key goes down, the PC's NumLock and
  // CapsLock are brought in line with the desktop's, so the keypad gives digits exactly when
  // the desktop says so. An Alt pressed alone is held back until the next key: Enter makes
  // it the window's Alt+Enter, which the PC never sees; any other key gives it to the PC
  // first; released alone, the PC gets it pressed and released.
  Keys Key(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 mod, bool down, bool repeat = false);

  // The window lost the keyboard: every key counts as up (the PC is told separately).
  void Released() {
    held_.clear();
    lone_alt_.reset();
  }

 private:
  struct LoneAlt {
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    bool served_enter = false;  // an Alt+Enter was made with it
  };

  bool ctrl_held() const;
  void Press(std::vector<pc::KeyEvent>& out, SDL_Scancode scancode, SDL_Keycode keycode,
             Uint16 mod);
  void Release(std::vector<pc::KeyEvent>& out, SDL_Scancode scancode);

  std::map<SDL_Scancode, pc::KeyEvent> held_;  // keys down on the PC, by the desktop key
  std::optional<LoneAlt> lone_alt_;            // an Alt down on the desktop, not yet on the PC
  bool num_lock_ = false;                      // the PC's lock states, as sent to it
  bool caps_lock_ = false;
};

}  // namespace korvanel::front
