#include "front/window/window_keys.hpp"

namespace korvanel::front {

namespace {

namespace scan = pc::scan;

struct Place {
  SDL_Scancode sdl;
  std::uint8_t scan;
  bool extended;
};

// Every key of the PC's 102-key keyboard by its place.
constexpr Place kPlaces[] = {
    {SDL_SCANCODE_ESCAPE, scan::kEscape, false},
    {SDL_SCANCODE_1, scan::k1, false},
    {SDL_SCANCODE_2, scan::k2, false},
    {SDL_SCANCODE_3, scan::k3, false},
    {SDL_SCANCODE_4, scan::k4, false},
    {SDL_SCANCODE_5, scan::k5, false},
    {SDL_SCANCODE_6, scan::k6, false},
    {SDL_SCANCODE_7, scan::k7, false},
    {SDL_SCANCODE_8, scan::k8, false},
    {SDL_SCANCODE_9, scan::k9, false},
    {SDL_SCANCODE_0, scan::k0, false},
    {SDL_SCANCODE_MINUS, scan::kMinus, false},
    {SDL_SCANCODE_EQUALS, scan::kEquals, false},
    {SDL_SCANCODE_BACKSPACE, scan::kBackspace, false},
    {SDL_SCANCODE_TAB, scan::kTab, false},
    {SDL_SCANCODE_Q, scan::kQ, false},
    {SDL_SCANCODE_W, scan::kW, false},
    {SDL_SCANCODE_E, scan::kE, false},
    {SDL_SCANCODE_R, scan::kR, false},
    {SDL_SCANCODE_T, scan::kT, false},
    {SDL_SCANCODE_Y, scan::kY, false},
    {SDL_SCANCODE_U, scan::kU, false},
    {SDL_SCANCODE_I, scan::kI, false},
    {SDL_SCANCODE_O, scan::kO, false},
    {SDL_SCANCODE_P, scan::kP, false},
    {SDL_SCANCODE_LEFTBRACKET, scan::kLeftBracket, false},
    {SDL_SCANCODE_RIGHTBRACKET, scan::kRightBracket, false},
    {SDL_SCANCODE_RETURN, scan::kEnter, false},
    {SDL_SCANCODE_LCTRL, scan::kCtrl, false},
    {SDL_SCANCODE_A, scan::kA, false},
    {SDL_SCANCODE_S, scan::kS, false},
    {SDL_SCANCODE_D, scan::kD, false},
    {SDL_SCANCODE_F, scan::kF, false},
    {SDL_SCANCODE_G, scan::kG, false},
    {SDL_SCANCODE_H, scan::kH, false},
    {SDL_SCANCODE_J, scan::kJ, false},
    {SDL_SCANCODE_K, scan::kK, false},
    {SDL_SCANCODE_L, scan::kL, false},
    {SDL_SCANCODE_SEMICOLON, scan::kSemicolon, false},
    {SDL_SCANCODE_APOSTROPHE, scan::kApostrophe, false},
    {SDL_SCANCODE_GRAVE, scan::kBackquote, false},
    {SDL_SCANCODE_LSHIFT, scan::kLeftShift, false},
    {SDL_SCANCODE_BACKSLASH, scan::kBackslash, false},
    {SDL_SCANCODE_Z, scan::kZ, false},
    {SDL_SCANCODE_X, scan::kX, false},
    {SDL_SCANCODE_C, scan::kC, false},
    {SDL_SCANCODE_V, scan::kV, false},
    {SDL_SCANCODE_B, scan::kB, false},
    {SDL_SCANCODE_N, scan::kN, false},
    {SDL_SCANCODE_M, scan::kM, false},
    {SDL_SCANCODE_COMMA, scan::kComma, false},
    {SDL_SCANCODE_PERIOD, scan::kPeriod, false},
    {SDL_SCANCODE_SLASH, scan::kSlash, false},
    {SDL_SCANCODE_RSHIFT, scan::kRightShift, false},
    {SDL_SCANCODE_KP_MULTIPLY, scan::kKeypadStar, false},
    {SDL_SCANCODE_LALT, scan::kAlt, false},
    {SDL_SCANCODE_SPACE, scan::kSpace, false},
    {SDL_SCANCODE_CAPSLOCK, scan::kCapsLock, false},
    {SDL_SCANCODE_F1, scan::kF1, false},
    {SDL_SCANCODE_F2, scan::kF2, false},
    {SDL_SCANCODE_F3, scan::kF3, false},
    {SDL_SCANCODE_F4, scan::kF4, false},
    {SDL_SCANCODE_F5, scan::kF5, false},
    {SDL_SCANCODE_F6, scan::kF6, false},
    {SDL_SCANCODE_F7, scan::kF7, false},
    {SDL_SCANCODE_F8, scan::kF8, false},
    {SDL_SCANCODE_F9, scan::kF9, false},
    {SDL_SCANCODE_F10, scan::kF10, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, scan::kNumLock, false},
    {SDL_SCANCODE_SCROLLLOCK, scan::kScrollLock, false},
    {SDL_SCANCODE_KP_7, scan::kHome, false},
    {SDL_SCANCODE_KP_8, scan::kUp, false},
    {SDL_SCANCODE_KP_9, scan::kPageUp, false},
    {SDL_SCANCODE_KP_MINUS, scan::kKeypadMinus, false},
    {SDL_SCANCODE_KP_4, scan::kLeft, false},
    {SDL_SCANCODE_KP_5, scan::kKeypad5, false},
    {SDL_SCANCODE_KP_6, scan::kRight, false},
    {SDL_SCANCODE_KP_PLUS, scan::kKeypadPlus, false},
    {SDL_SCANCODE_KP_1, scan::kEnd, false},
    {SDL_SCANCODE_KP_2, scan::kDown, false},
    {SDL_SCANCODE_KP_3, scan::kPageDown, false},
    {SDL_SCANCODE_KP_0, scan::kInsert, false},
    {SDL_SCANCODE_KP_PERIOD, scan::kDelete, false},
    {SDL_SCANCODE_NONUSBACKSLASH, scan::kExtraBackslash, false},
    {SDL_SCANCODE_F11, scan::kF11, false},
    {SDL_SCANCODE_F12, scan::kF12, false},
    {SDL_SCANCODE_NONUSHASH, scan::kBackslash, false},
    {SDL_SCANCODE_KP_ENTER, scan::kEnter, true},
    {SDL_SCANCODE_RCTRL, scan::kCtrl, true},
    {SDL_SCANCODE_KP_DIVIDE, scan::kSlash, true},
    {SDL_SCANCODE_PRINTSCREEN, scan::kKeypadStar, true},
    {SDL_SCANCODE_RALT, scan::kAlt, true},
    {SDL_SCANCODE_HOME, scan::kHome, true},
    {SDL_SCANCODE_UP, scan::kUp, true},
    {SDL_SCANCODE_PAGEUP, scan::kPageUp, true},
    {SDL_SCANCODE_LEFT, scan::kLeft, true},
    {SDL_SCANCODE_RIGHT, scan::kRight, true},
    {SDL_SCANCODE_END, scan::kEnd, true},
    {SDL_SCANCODE_DOWN, scan::kDown, true},
    {SDL_SCANCODE_PAGEDOWN, scan::kPageDown, true},
    {SDL_SCANCODE_INSERT, scan::kInsert, true},
    {SDL_SCANCODE_DELETE, scan::kDelete, true},
    {SDL_SCANCODE_LGUI, scan::kLeftWindows, true},
    {SDL_SCANCODE_RGUI, scan::kRightWindows, true},
    {SDL_SCANCODE_APPLICATION, scan::kMenu, true},
};

bool IsLock(std::uint8_t code, bool extended) {
  return !extended && (code == scan::kNumLock || code == scan::kCapsLock);
}

bool IsAlt(SDL_Scancode scancode) {
  return scancode == SDL_SCANCODE_LALT || scancode == SDL_SCANCODE_RALT;
}

bool IsEnter(SDL_Scancode scancode) {
  return scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
}

void Tap(std::vector<pc::KeyEvent>& out, std::uint8_t code, bool extended) {
  out.push_back({code, extended, true});
  out.push_back({code, extended, false});
}

}  // namespace

std::optional<pc::KeyEvent> PcKeyFor(SDL_Scancode scancode, SDL_Keycode keycode) {
  if (keycode >= 'a' && keycode <= 'z') {
    if (const auto stroke = pc::StrokeForCharacter(static_cast<char>(keycode)))
      return pc::KeyEvent{stroke->scan, false, true};
  }
  for (const Place& place : kPlaces)
    if (place.sdl == scancode) return pc::KeyEvent{place.scan, place.extended, true};
  return std::nullopt;
}

bool WindowKeyboard::ctrl_held() const {
  for (const auto& [sdl, key] : held_)
    if (key.scan == scan::kCtrl) return true;
  return false;
}

WindowKeyboard::Keys WindowKeyboard::Key(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 mod,
                                         bool down, bool repeat) {
  Keys keys;
  if (down && IsEnter(scancode) && (mod & KMOD_ALT) != 0) {
    // The window's own key: neither the Enter nor an Alt held back for it reaches the PC.
    keys.switch_fullscreen = !repeat;
    if (lone_alt_) lone_alt_->served_enter = true;
    return keys;
  }
  if (lone_alt_) {
    if (scancode == lone_alt_->scancode) {
      if (down) return keys;  // the held-back Alt repeating
      // Released alone: the PC sees it pressed and released, as if it had been let through.
      if (!lone_alt_->served_enter) {
        Press(keys.events, lone_alt_->scancode, lone_alt_->keycode, mod);
        Release(keys.events, scancode);
      }
      lone_alt_.reset();
      return keys;
    }
    if (down) {
      // Any other key makes it an Alt for the PC, pressed first.
      Press(keys.events, lone_alt_->scancode, lone_alt_->keycode, mod);
      lone_alt_.reset();
    }
  }
  if (!down) {
    Release(keys.events, scancode);
  } else if (IsAlt(scancode) && !held_.contains(scancode) && !lone_alt_ && keys.events.empty()) {
    // An Alt alone might be the start of Alt+Enter: held back until the next key says.
    lone_alt_ = LoneAlt{scancode, keycode};
  } else {
    Press(keys.events, scancode, keycode, mod);
  }
  return keys;
}

void WindowKeyboard::Release(std::vector<pc::KeyEvent>& out, SDL_Scancode scancode) {
  const auto it = held_.find(scancode);
  if (it == held_.end()) return;
  out.push_back({it->second.scan, it->second.extended, false});
  held_.erase(it);
}

void WindowKeyboard::Press(std::vector<pc::KeyEvent>& out, SDL_Scancode scancode,
                           SDL_Keycode keycode, Uint16 mod) {
  if (scancode == SDL_SCANCODE_PAUSE) {
    // The Pause key sends E1 1D 45: the BIOS's pause, which the run-time's watcher takes out
    // as Ctrl+NumLock. With Ctrl held it is Break (E0 46), which the watcher takes out too.
    if (ctrl_held()) {
      Tap(out, scan::kScrollLock, true);
    } else {
      out.push_back({scan::kCtrl, false, true});
      Tap(out, scan::kNumLock, false);
      out.push_back({scan::kCtrl, false, false});
    }
    return;
  }

  const auto key = PcKeyFor(scancode, keycode);
  if (!key) return;
  if (IsLock(key->scan, key->extended)) {
    // Ctrl+NumLock never reaches the BIOS, so it toggles nothing on the PC.
    if (key->scan == scan::kNumLock && !ctrl_held()) num_lock_ = !num_lock_;
    if (key->scan == scan::kCapsLock) caps_lock_ = !caps_lock_;
  } else if (!ctrl_held()) {
    const bool num = (mod & KMOD_NUM) != 0;
    const bool caps = (mod & KMOD_CAPS) != 0;
    if (num != num_lock_) {
      Tap(out, scan::kNumLock, false);
      num_lock_ = num;
    }
    if (caps != caps_lock_) {
      Tap(out, scan::kCapsLock, false);
      caps_lock_ = caps;
    }
  }
  out.push_back(*key);
  held_[scancode] = *key;
}

}  // namespace korvanel::front
