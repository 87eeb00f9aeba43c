#include "front/web/web_keys.hpp"

#include "front/core/key_places.hpp"

namespace korvanel::front {

namespace {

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
  if (const KeyPlace* place = PlaceForCode(code))
    return pc::KeyEvent{place->scan, place->extended, true};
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
