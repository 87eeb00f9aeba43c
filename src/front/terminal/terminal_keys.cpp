#include "front/terminal/terminal_keys.hpp"

#include <optional>

#include "front/terminal/terminal_screen.hpp"

namespace korvanel::front {

namespace {

// Modifier bits of the xterm and kitty encodings (the parameter less one).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kCapsLock = 64, kNumLock = 128;

struct Key {
  std::uint8_t scan;
  bool extended;
  bool shift;  // Shift is needed to type it (a legacy character)
};

// The keypad digits' scan codes, for typing a character code with Alt held.
constexpr std::uint8_t kPadDigit[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};

// A key by the kitty protocol's number (a Unicode code for text keys, 57344 and up for the
// others); Pause is reported apart.
std::optional<Key> KeyForCode(int code) {
  switch (code) {
    case 27:
      return Key{pc::scan::kEscape, false, false};
    case 13:
      return Key{pc::scan::kEnter, false, false};
    case 9:
      return Key{pc::scan::kTab, false, false};
    case 8:
    case 127:
      return Key{pc::scan::kBackspace, false, false};
    case 57358:
      return Key{pc::scan::kCapsLock, false, false};
    case 57359:
      return Key{pc::scan::kScrollLock, false, false};
    case 57360:
      return Key{pc::scan::kNumLock, false, false};
    case 57361:
      return Key{0x37, true, false};  // Print Screen
    case 57363:
      return Key{0x5D, true, false};  // Menu
    case 57409:
      return Key{0x53, false, false};  // keypad .
    case 57410:
      return Key{0x35, true, false};  // keypad /
    case 57411:
      return Key{0x37, false, false};  // keypad *
    case 57412:
      return Key{0x4A, false, false};  // keypad -
    case 57413:
      return Key{0x4E, false, false};  // keypad +
    case 57414:
      return Key{0x1C, true, false};  // keypad Enter
    case 57417:
      return Key{0x4B, false, false};  // keypad Left
    case 57418:
      return Key{0x4D, false, false};
    case 57419:
      return Key{0x48, false, false};
    case 57420:
      return Key{0x50, false, false};
    case 57421:
      return Key{0x49, false, false};
    case 57422:
      return Key{0x51, false, false};
    case 57423:
      return Key{0x47, false, false};
    case 57424:
      return Key{0x4F, false, false};
    case 57425:
      return Key{0x52, false, false};
    case 57426:
      return Key{0x53, false, false};
    case 57427:
      return Key{0x4C, false, false};  // keypad 5 without NumLock
    case 57441:
      return Key{pc::scan::kLeftShift, false, false};
    case 57442:
      return Key{pc::scan::kCtrl, false, false};
    case 57443:
      return Key{pc::scan::kAlt, false, false};
    case 57444:
      return Key{0x5B, true, false};
    case 57447:
      return Key{pc::scan::kRightShift, false, false};
    case 57448:
      return Key{pc::scan::kCtrl, true, false};
    case 57449:
      return Key{pc::scan::kAlt, true, false};
    case 57450:
      return Key{0x5C, true, false};
    default:
      break;
  }
  if (code >= 57399 && code <= 57408) return Key{kPadDigit[code - 57399], false, false};
  if (code >= 0x20 && code < 0x7F) {
    if (const auto stroke = pc::StrokeForCharacter(static_cast<char>(code)))
      return Key{stroke->scan, false, stroke->shift};
  }
  return std::nullopt;
}

// The key of an escape sequence's final byte (and its number for "~").
std::optional<Key> KeyForSequence(char final, int number) {
  switch (final) {
    case 'A':
      return Key{pc::scan::kUp, true, false};
    case 'B':
      return Key{pc::scan::kDown, true, false};
    case 'C':
      return Key{pc::scan::kRight, true, false};
    case 'D':
      return Key{pc::scan::kLeft, true, false};
    case 'H':
      return Key{pc::scan::kHome, true, false};
    case 'F':
      return Key{pc::scan::kEnd, true, false};
    case 'E':
      return Key{0x4C, false, false};  // keypad 5
    case 'P':
      return Key{0x3B, false, false};
    case 'Q':
      return Key{0x3C, false, false};
    case 'R':
      return Key{0x3D, false, false};
    case 'S':
      return Key{0x3E, false, false};
    case 'Z':
      return Key{pc::scan::kTab, false, true};  // Shift+Tab
    case '~':
      break;
    default:
      return std::nullopt;
  }
  switch (number) {
    case 1:
    case 7:
      return Key{pc::scan::kHome, true, false};
    case 2:
      return Key{pc::scan::kInsert, true, false};
    case 3:
      return Key{pc::scan::kDelete, true, false};
    case 4:
    case 8:
      return Key{pc::scan::kEnd, true, false};
    case 5:
      return Key{pc::scan::kPageUp, true, false};
    case 6:
      return Key{pc::scan::kPageDown, true, false};
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return Key{static_cast<std::uint8_t>(0x3B + number - 11), false, false};
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return Key{static_cast<std::uint8_t>(0x40 + number - 17), false, false};
    case 23:
      return Key{pc::scan::kF11, false, false};
    case 24:
      return Key{pc::scan::kF12, false, false};
    default:
      return std::nullopt;
  }
}

bool IsModifier(std::uint8_t scan) {
  return scan == pc::scan::kLeftShift || scan == pc::scan::kRightShift || scan == pc::scan::kCtrl ||
         scan == pc::scan::kAlt;
}

// The length of a UTF-8 sequence from its first byte; 0 for a byte that starts none.
std::size_t Utf8Length(std::uint8_t b) {
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 0;
}

}  // namespace

void TerminalInput::Feed(std::string_view bytes) {
  pending_.append(bytes);
  while (!pending_.empty()) {
    const std::size_t used = ParseOne(false);
    if (used == 0) break;
    pending_.erase(0, used);
  }
}

void TerminalInput::Flush() {
  while (!pending_.empty()) pending_.erase(0, std::max<std::size_t>(1, ParseOne(true)));
}

std::size_t TerminalInput::ParseOne(bool final) {
  const auto b = static_cast<std::uint8_t>(pending_[0]);
  if (b == 0x1B) {
    if (pending_.size() == 1) {
      if (!final) return 0;
      Press(pc::scan::kEscape, false, 0);
      return 1;
    }
    const char next = pending_[1];
    if (next == '[') {
      const std::size_t used = ParseCsi(2, false);
      return used != 0 || !final ? used : pending_.size();
    }
    if (next == 'O') {
      if (pending_.size() < 3) {
        if (!final) return 0;
        Character('O', kAlt);
        return 2;
      }
      const char key = pending_[2];
      if (key >= 'p' && key <= 'y') {
        Press(kPadDigit[key - 'p'], false, 0);
      } else if (key == 'M') {
        Press(0x1C, true, 0);
      } else if (const auto k = KeyForSequence(key, 1)) {
        Press(k->scan, k->extended, k->shift ? kShift : 0);
      }
      return 3;
    }
    if (next == '_' || next == 'P' || next == ']') {
      // A string (APC, DCS, OSC) up to ST or BEL: kitty graphics answers come so.
      for (std::size_t i = 2; i < pending_.size(); ++i) {
        const bool bel = pending_[i] == '\x07';
        if (bel || (pending_[i] == '\x1b' && i + 1 < pending_.size() && pending_[i + 1] == '\\')) {
          if (next == '_' && pending_[2] == 'G') {
            const std::string body = pending_.substr(3, i - 3);
            const auto semicolon = body.find(';');
            replies_.push_back(
                {TerminalReply::Kind::kKittyGraphics,
                 {},
                 semicolon == std::string::npos ? std::string() : body.substr(semicolon + 1)});
          }
          return bel ? i + 1 : i + 2;
        }
      }
      return final ? pending_.size() : 0;
    }
    const auto n = static_cast<std::uint8_t>(next);
    if (n == 0x1B || n >= 0x80) {
      Press(pc::scan::kEscape, false, 0);
      return 1;
    }
    Character(n, kAlt);
    return 2;
  }
  if (b >= 0x80) {
    const std::size_t length = Utf8Length(b);
    if (length == 0) return 1;
    if (pending_.size() < length) return final ? pending_.size() : 0;
    char32_t c = b & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i)
      c = (c << 6) | (static_cast<std::uint8_t>(pending_[i]) & 0x3F);
    const int code = UnicodeToCp437(c);
    if (code >= 0) {
      // A character the US keyboard has no key for: typed as on the PC, with Alt and its
      // code on the keypad.
      keys_.push_back({pc::scan::kAlt, false, true});
      const std::string digits = std::to_string(code);
      for (const char d : digits) {
        keys_.push_back({kPadDigit[d - '0'], false, true});
        keys_.push_back({kPadDigit[d - '0'], false, false});
      }
      keys_.push_back({pc::scan::kAlt, false, false});
    }
    return length;
  }
  Character(b, 0);
  return 1;
}

std::size_t TerminalInput::ParseCsi(std::size_t start, bool) {
  if (start < pending_.size() && pending_[start] == '[') {
    // The Linux console's F1-F5: ESC [ [ A ... E.
    if (start + 1 >= pending_.size()) return 0;
    const char key = pending_[start + 1];
    if (key >= 'A' && key <= 'E') Press(static_cast<std::uint8_t>(0x3B + key - 'A'), false, 0);
    return start + 2;
  }
  std::size_t end = start;
  while (end < pending_.size() && (static_cast<std::uint8_t>(pending_[end]) < 0x40 ||
                                   static_cast<std::uint8_t>(pending_[end]) > 0x7E)) {
    if (static_cast<std::uint8_t>(pending_[end]) < 0x20) return end;  // broken off: drop it
    ++end;
  }
  if (end >= pending_.size()) return 0;
  const char final = pending_[end];
  std::string_view params(pending_.data() + start, end - start);
  char prefix = 0;
  if (!params.empty() &&
      (params[0] == '?' || params[0] == '>' || params[0] == '<' || params[0] == '=')) {
    prefix = params[0];
    params.remove_prefix(1);
  }
  // Fields split by ';', each with sub-fields split by ':'; an empty one is -1.
  std::vector<std::vector<int>> fields(1, std::vector<int>(1, -1));
  for (const char c : params) {
    if (c == ';') {
      fields.emplace_back(1, -1);
    } else if (c == ':') {
      fields.back().push_back(-1);
    } else if (c >= '0' && c <= '9') {
      int& v = fields.back().back();
      v = (v < 0 ? 0 : v) * 10 + (c - '0');
    }
  }
  auto field = [&](std::size_t i, std::size_t sub, int fallback) {
    if (i >= fields.size() || sub >= fields[i].size() || fields[i][sub] < 0) return fallback;
    return fields[i][sub];
  };
  const std::size_t used = end + 1;
  if (prefix == '?' && final == 'c') {
    TerminalReply reply{TerminalReply::Kind::kDeviceAttributes, {}, {}};
    for (const auto& f : fields) reply.numbers.push_back(f[0]);
    replies_.push_back(std::move(reply));
    return used;
  }
  if (prefix == '?' && final == 'u') {
    replies_.push_back({TerminalReply::Kind::kKittyKeyboard, {field(0, 0, 0)}, {}});
    return used;
  }
  if (prefix != 0) return used;
  if (final == 't') {
    if (field(0, 0, 0) == 6)
      replies_.push_back({TerminalReply::Kind::kCellSize, {field(1, 0, 0), field(2, 0, 0)}, {}});
    return used;
  }
  if (params.empty() && final == 'I') {
    replies_.push_back({TerminalReply::Kind::kFocusIn, {}, {}});
    return used;
  }
  if (params.empty() && final == 'O') {
    replies_.push_back({TerminalReply::Kind::kFocusOut, {}, {}});
    return used;
  }
  const int modifiers = field(1, 0, 1) - 1;
  const int event = field(1, 1, 1);
  if (final == 'u') {
    const int code = field(0, 0, -1);
    if (kitty_) {
      Kitty(code, modifiers, event);
    } else if (const auto key = KeyForCode(code)) {
      Press(key->scan, key->extended, modifiers | (key->shift ? kShift : 0));
    }
    return used;
  }
  const auto key = KeyForSequence(final, field(0, 0, 1));
  if (!key) return used;
  if (kitty_) {
    KittyKey(key->scan, key->extended, modifiers, event);
  } else {
    Press(key->scan, key->extended, modifiers | (key->shift ? kShift : 0));
  }
  return used;
}

void TerminalInput::Press(std::uint8_t scan, bool extended, int modifiers) {
  const bool shift = modifiers & kShift, ctrl = modifiers & kCtrl, alt = modifiers & kAlt;
  if (shift) keys_.push_back({pc::scan::kLeftShift, false, true});
  if (ctrl) keys_.push_back({pc::scan::kCtrl, false, true});
  if (alt) keys_.push_back({pc::scan::kAlt, false, true});
  keys_.push_back({scan, extended, true});
  keys_.push_back({scan, extended, false});
  if (alt) keys_.push_back({pc::scan::kAlt, false, false});
  if (ctrl) keys_.push_back({pc::scan::kCtrl, false, false});
  if (shift) keys_.push_back({pc::scan::kLeftShift, false, false});
}

void TerminalInput::Character(std::uint8_t c, int modifiers) {
  switch (c) {
    case 0x0D:
      return Press(pc::scan::kEnter, false, modifiers);
    case 0x09:
      return Press(pc::scan::kTab, false, modifiers);
    case 0x08:
    case 0x7F:
      return Press(pc::scan::kBackspace, false, modifiers);
    case 0x1B:
      return Press(pc::scan::kEscape, false, modifiers);
    case 0x00:
      return Press(0x03, false, modifiers | kCtrl);  // Ctrl+2 (Ctrl+Space sends it too)
    case 0x1C:
      return Press(0x2B, false, modifiers | kCtrl);  // Ctrl+\ .
    case 0x1D:
      return Press(0x1B, false, modifiers | kCtrl);  // Ctrl+]
    case 0x1E:
      return Press(0x07, false, modifiers | kCtrl);  // Ctrl+6
    case 0x1F:
      return Press(0x0C, false, modifiers | kCtrl);  // Ctrl+-
    default:
      break;
  }
  if (c < 0x20) {
    // Ctrl+A ... Ctrl+Z; Ctrl+C among them, an ordinary key.
    const auto stroke = pc::StrokeForCharacter(static_cast<char>('a' + c - 1));
    if (stroke) Press(stroke->scan, false, modifiers | kCtrl);
    return;
  }
  if (const auto stroke = pc::StrokeForCharacter(static_cast<char>(c))) {
    Press(stroke->scan, false, modifiers | (stroke->shift ? kShift : 0));
  }
}

void TerminalInput::SyncLocks(int modifiers) {
  if (ctrl_down_) return;  // Ctrl+NumLock never reaches the BIOS
  const bool num = modifiers & kNumLock, caps = modifiers & kCapsLock;
  if (num != num_lock_) {
    keys_.push_back({pc::scan::kNumLock, false, true});
    keys_.push_back({pc::scan::kNumLock, false, false});
    num_lock_ = num;
  }
  if (caps != caps_lock_) {
    keys_.push_back({pc::scan::kCapsLock, false, true});
    keys_.push_back({pc::scan::kCapsLock, false, false});
    caps_lock_ = caps;
  }
}

void TerminalInput::Kitty(int code, int modifiers, int event) {
  if (code == 57362) {  // Pause: Break with Ctrl, else the BIOS's pause; the watcher takes both
    if (event == 3) return;
    if (ctrl_down_) {
      keys_.push_back({pc::scan::kScrollLock, true, true});
      keys_.push_back({pc::scan::kScrollLock, true, false});
    } else {
      keys_.push_back({pc::scan::kCtrl, false, true});
      keys_.push_back({pc::scan::kNumLock, false, true});
      keys_.push_back({pc::scan::kNumLock, false, false});
      keys_.push_back({pc::scan::kCtrl, false, false});
    }
    return;
  }
  const auto key = KeyForCode(code);
  if (!key) return;
  KittyKey(key->scan, key->extended, modifiers, event);
}

void TerminalInput::KittyKey(std::uint8_t scan, bool extended, int modifiers, int event) {
  const bool down = event != 3;
  const bool lock = !extended && (scan == pc::scan::kNumLock || scan == pc::scan::kCapsLock);
  if (down && lock && event == 1) {
    if (scan == pc::scan::kNumLock && !ctrl_down_) num_lock_ = !num_lock_;
    if (scan == pc::scan::kCapsLock) caps_lock_ = !caps_lock_;
  } else if (down && !lock && !IsModifier(scan)) {
    SyncLocks(modifiers);
  }
  if (scan == pc::scan::kCtrl) ctrl_down_ = down;
  keys_.push_back({scan, extended, down});
}

}  // namespace korvanel::front
