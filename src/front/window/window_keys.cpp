#include "front/window/window_keys.hpp"

#include "front/core/key_places.hpp"

namespace korvanel::front {

namespace {

namespace scan = pc::scan;

// SDL's scancodes are the keys' USB usages, by which the places are listed.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_NONUSHASH == 0x32 &&
              SDL_SCANCODE_APPLICATION == 0x65 && SDL_SCANCODE_LCTRL == 0xE0 &&
              SDL_SCANCODE_RGUI == 0xE7);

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
  if (const KeyPlace* place = PlaceForUsb(static_cast<std::uint16_t>(scancode)))
    return pc::KeyEvent{place->scan, place->extended, true};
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
