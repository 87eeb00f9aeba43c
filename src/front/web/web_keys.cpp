#include "front/web/web_keys.hpp"

#include <array>

namespace korvanel::front {

namespace {

struct Place {
  std::string_view code;
  std::uint8_t scan;
  bool extended;
};

// Every key of the PC's 102-key keyboard by its place, under the names the browsers give
// the places (the system keys under both of their names).
constexpr Place kPlaces[] = {
    {"Escape", 0x01, false},
    {"Digit1", 0x02, false},
    {"Digit2", 0x03, false},
    {"Digit3", 0x04, false},
    {"Digit4", 0x05, false},
    {"Digit5", 0x06, false},
    {"Digit6", 0x07, false},
    {"Digit7", 0x08, false},
    {"Digit8", 0x09, false},
    {"Digit9", 0x0A, false},
    {"Digit0", 0x0B, false},
    {"Minus", 0x0C, false},
    {"Equal", 0x0D, false},
    {"Backspace", 0x0E, false},
    {"Tab", 0x0F, false},
    {"KeyQ", 0x10, false},
    {"KeyW", 0x11, false},
    {"KeyE", 0x12, false},
    {"KeyR", 0x13, false},
    {"KeyT", 0x14, false},
    {"KeyY", 0x15, false},
    {"KeyU", 0x16, false},
    {"KeyI", 0x17, false},
    {"KeyO", 0x18, false},
    {"KeyP", 0x19, false},
    {"BracketLeft", 0x1A, false},
    {"BracketRight", 0x1B, false},
    {"Enter", 0x1C, false},
    {"ControlLeft", 0x1D, false},
    {"KeyA", 0x1E, false},
    {"KeyS", 0x1F, false},
    {"KeyD", 0x20, false},
    {"KeyF", 0x21, false},
    {"KeyG", 0x22, false},
    {"KeyH", 0x23, false},
    {"KeyJ", 0x24, false},
    {"KeyK", 0x25, false},
    {"KeyL", 0x26, false},
    {"Semicolon", 0x27, false},
    {"Quote", 0x28, false},
    {"Backquote", 0x29, false},
    {"ShiftLeft", 0x2A, false},
    {"Backslash", 0x2B, false},
    {"KeyZ", 0x2C, false},
    {"KeyX", 0x2D, false},
    {"KeyC", 0x2E, false},
    {"KeyV", 0x2F, false},
    {"KeyB", 0x30, false},
    {"KeyN", 0x31, false},
    {"KeyM", 0x32, false},
    {"Comma", 0x33, false},
    {"Period", 0x34, false},
    {"Slash", 0x35, false},
    {"ShiftRight", 0x36, false},
    {"NumpadMultiply", 0x37, false},
    {"AltLeft", 0x38, false},
    {"Space", 0x39, false},
    {"CapsLock", 0x3A, false},
    {"F1", 0x3B, false},
    {"F2", 0x3C, false},
    {"F3", 0x3D, false},
    {"F4", 0x3E, false},
    {"F5", 0x3F, false},
    {"F6", 0x40, false},
    {"F7", 0x41, false},
    {"F8", 0x42, false},
    {"F9", 0x43, false},
    {"F10", 0x44, false},
    {"NumLock", 0x45, false},
    {"ScrollLock", 0x46, false},
    {"Numpad7", 0x47, false},
    {"Numpad8", 0x48, false},
    {"Numpad9", 0x49, false},
    {"NumpadSubtract", 0x4A, false},
    {"Numpad4", 0x4B, false},
    {"Numpad5", 0x4C, false},
    {"Numpad6", 0x4D, false},
    {"NumpadAdd", 0x4E, false},
    {"Numpad1", 0x4F, false},
    {"Numpad2", 0x50, false},
    {"Numpad3", 0x51, false},
    {"Numpad0", 0x52, false},
    {"NumpadDecimal", 0x53, false},
    {"IntlBackslash", 0x56, false},
    {"F11", 0x57, false},
    {"F12", 0x58, false},
    {"NumpadEnter", 0x1C, true},
    {"ControlRight", 0x1D, true},
    {"NumpadDivide", 0x35, true},
    {"PrintScreen", 0x37, true},
    {"AltRight", 0x38, true},
    {"Home", 0x47, true},
    {"ArrowUp", 0x48, true},
    {"PageUp", 0x49, true},
    {"ArrowLeft", 0x4B, true},
    {"ArrowRight", 0x4D, true},
    {"End", 0x4F, true},
    {"ArrowDown", 0x50, true},
    {"PageDown", 0x51, true},
    {"Insert", 0x52, true},
    {"Delete", 0x53, true},
    {"MetaLeft", 0x5B, true},
    {"OSLeft", 0x5B, true},
    {"MetaRight", 0x5C, true},
    {"OSRight", 0x5C, true},
    {"ContextMenu", 0x5D, true},
};

bool IsLock(const pc::KeyEvent& key) {
  return !key.extended && (key.scan == pc::scan::kNumLock || key.scan == pc::scan::kCapsLock);
}

// The lower-case letter a key types in the visitor's layout, or 0.
char LetterOf(std::string_view key) {
  if (key.size() != 1) return 0;
  const char c = key[0];
  if (c >= 'a' && c <= 'z') return c;
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return 0;
}

void Tap(std::vector<pc::KeyEvent>& out, std::uint8_t scan, bool extended) {
  out.push_back({scan, extended, true});
  out.push_back({scan, extended, false});
}

}  // namespace

std::optional<pc::KeyEvent> PcKeyForCode(std::string_view code, std::string_view key) {
  // Only the letter keys follow the layout; the same letter typed elsewhere (a keypad in
  // some layouts) stays the key of its place.
  if (code.starts_with("Key")) {
    if (const char letter = LetterOf(key))
      if (const auto stroke = pc::StrokeForCharacter(letter))
        return pc::KeyEvent{stroke->scan, false, true};
  }
  for (const Place& place : kPlaces)
    if (place.code == code) return pc::KeyEvent{place.scan, place.extended, true};
  return std::nullopt;
}

bool BrowserShortcut(std::string_view code, std::string_view key, const BrowserModifiers& mods) {
  // Tab moves the focus, as on every page: the tutorial needs no Tab, and a page that kept it
  // would hold keyboard users on the screen.
  if (mods.meta || code == "Tab") return true;
  if (mods.alt && code == "F4") return true;
  if (!mods.ctrl || mods.alt) return false;
  if (code == "PageUp" || code == "PageDown") return true;
  switch (LetterOf(key)) {
    case 'w':
    case 't':
    case 'l':
    case 'n':
    case 'q':
      return true;
    default:
      return false;
  }
}

bool WebKeyboard::ctrl_held() const {
  for (const auto& [code, key] : held_)
    if (key.scan == pc::scan::kCtrl) return true;
  return false;
}

PageKey WebKeyboard::Key(std::string_view code, std::string_view key, const BrowserModifiers& mods,
                         bool down) {
  PageKey out;
  if (!down) {
    const auto it = held_.find(code);
    if (it == held_.end()) return out;
    out.events.push_back({it->second.scan, it->second.extended, false});
    out.taken = true;
    held_.erase(it);
    return out;
  }
  if (BrowserShortcut(code, key, mods)) return out;

  if (code == "Pause") {
    // The Pause key sends E1 1D 45: the BIOS's pause, which the run-time's watcher takes out
    // as Ctrl+NumLock. With Ctrl held it is Break (E0 46), which the watcher takes out too.
    out.taken = true;
    if (ctrl_held()) {
      Tap(out.events, pc::scan::kScrollLock, true);
    } else {
      out.events.push_back({pc::scan::kCtrl, false, true});
      Tap(out.events, pc::scan::kNumLock, false);
      out.events.push_back({pc::scan::kCtrl, false, false});
    }
    return out;
  }

  const auto pc_key = PcKeyForCode(code, key);
  if (!pc_key) return out;
  out.taken = true;
  if (IsLock(*pc_key)) {
    // Ctrl+NumLock never reaches the BIOS, so it toggles nothing on the PC.
    if (pc_key->scan == pc::scan::kNumLock && !ctrl_held()) num_lock_ = !num_lock_;
    if (pc_key->scan == pc::scan::kCapsLock) caps_lock_ = !caps_lock_;
  } else if (!ctrl_held()) {
    if (mods.num_lock != num_lock_) {
      Tap(out.events, pc::scan::kNumLock, false);
      num_lock_ = mods.num_lock;
    }
    if (mods.caps_lock != caps_lock_) {
      Tap(out.events, pc::scan::kCapsLock, false);
      caps_lock_ = mods.caps_lock;
    }
  }
  out.events.push_back(*pc_key);
  held_.insert_or_assign(std::string(code), *pc_key);
  return out;
}

}  // namespace korvanel::front
