#include "front/terminal/terminal_keys.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "front/core/cp437.hpp"

namespace korvanel::front {

namespace {

namespace scan = pc::scan;

// Modifier bits of the xterm and kitty encodings (the parameter less one).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kCapsLock = 64, kNumLock = 128;
// A numeric parameter is held to this, far above any the terminal means, so that a long one
// cannot overflow.
constexpr int kLargestParameter = 99'999'999;
// A sequence or string still open after this many bytes is dropped whole: nothing a
// terminal sends is that long.
constexpr std::size_t kLongestUnit = 4096;
// The kitty protocol's number of the Pause key.
constexpr int kPause = 57362;

struct Key {
  std::uint8_t scan;
  bool extended = false;
  bool shift = false;  // Shift is needed to type it (a legacy character)
};

// The keypad's keys by their digit, for typing a character code with Alt held (NumLock off,
// they are the keypad's Insert, End, Down and so on).
constexpr std::uint8_t kPadDigit[10] = {
    scan::kInsert,  scan::kEnd,   scan::kDown, scan::kPageDown, scan::kLeft,
    scan::kKeypad5, scan::kRight, scan::kHome, scan::kUp,       scan::kPageUp};

// Keys by the kitty protocol's number: a Unicode code for text keys, 57344 and up for the
// others. Pause is reported apart; printable characters are typed as on a US keyboard.
struct CodeKey {
  int code;
  Key key;
};
constexpr CodeKey kCodeKeys[] = {
    {27, {scan::kEscape}},
    {13, {scan::kEnter}},
    {9, {scan::kTab}},
    {8, {scan::kBackspace}},
    {127, {scan::kBackspace}},
    {57358, {scan::kCapsLock}},
    {57359, {scan::kScrollLock}},
    {57360, {scan::kNumLock}},
    {57361, {scan::kKeypadStar, true}},  // Print Screen
    {57363, {scan::kMenu, true}},
    {57399, {scan::kInsert}},  // the keypad's 0 to 9
    {57400, {scan::kEnd}},
    {57401, {scan::kDown}},
    {57402, {scan::kPageDown}},
    {57403, {scan::kLeft}},
    {57404, {scan::kKeypad5}},
    {57405, {scan::kRight}},
    {57406, {scan::kHome}},
    {57407, {scan::kUp}},
    {57408, {scan::kPageUp}},
    {57409, {scan::kDelete}},  // the keypad's .
    {57410, {scan::kSlash, true}},
    {57411, {scan::kKeypadStar}},
    {57412, {scan::kKeypadMinus}},
    {57413, {scan::kKeypadPlus}},
    {57414, {scan::kEnter, true}},
    {57417, {scan::kLeft}},  // the keypad's arrows and the rest, NumLock off
    {57418, {scan::kRight}},
    {57419, {scan::kUp}},
    {57420, {scan::kDown}},
    {57421, {scan::kPageUp}},
    {57422, {scan::kPageDown}},
    {57423, {scan::kHome}},
    {57424, {scan::kEnd}},
    {57425, {scan::kInsert}},
    {57426, {scan::kDelete}},
    {57427, {scan::kKeypad5}},
    {57441, {scan::kLeftShift}},
    {57442, {scan::kCtrl}},
    {57443, {scan::kAlt}},
    {57444, {scan::kLeftWindows, true}},
    {57447, {scan::kRightShift}},
    {57448, {scan::kCtrl, true}},
    {57449, {scan::kAlt, true}},
    {57450, {scan::kRightWindows, true}},
};

// Keys by the final byte of a CSI or SS3 sequence; "~" says the number chooses.
struct FinalKey {
  char final;
  Key key;
};
constexpr FinalKey kFinalKeys[] = {
    {'A', {scan::kUp, true}},   {'B', {scan::kDown, true}}, {'C', {scan::kRight, true}},
    {'D', {scan::kLeft, true}}, {'H', {scan::kHome, true}}, {'F', {scan::kEnd, true}},
    {'E', {scan::kKeypad5}},    {'P', {scan::kF1}},         {'Q', {scan::kF2}},
    {'R', {scan::kF3}},         {'S', {scan::kF4}},         {'Z', {scan::kTab, false, true}},
};

// Keys by the number of a CSI ... ~ sequence.
struct NumberKey {
  int number;
  Key key;
};
constexpr NumberKey kTildeKeys[] = {
    {1, {scan::kHome, true}},   {7, {scan::kHome, true}},
    {2, {scan::kInsert, true}}, {3, {scan::kDelete, true}},
    {4, {scan::kEnd, true}},    {8, {scan::kEnd, true}},
    {5, {scan::kPageUp, true}}, {6, {scan::kPageDown, true}},
    {11, {scan::kF1}},          {12, {scan::kF2}},
    {13, {scan::kF3}},          {14, {scan::kF4}},
    {15, {scan::kF5}},          {17, {scan::kF6}},
    {18, {scan::kF7}},          {19, {scan::kF8}},
    {20, {scan::kF9}},          {21, {scan::kF10}},
    {23, {scan::kF11}},         {24, {scan::kF12}},
};

// The Linux console's F1 to F5: ESC [ [ A to E.
constexpr std::uint8_t kLinuxConsoleF[] = {scan::kF1, scan::kF2, scan::kF3, scan::kF4, scan::kF5};

// Control characters that are not Ctrl and a letter, with the modifiers that type them.
struct ControlKey {
  std::uint8_t character;
  std::uint8_t scan;
  int modifiers;
};
constexpr ControlKey kControlKeys[] = {
    {0x0D, scan::kEnter, 0},         {0x09, scan::kTab, 0},
    {0x08, scan::kBackspace, 0},     {0x7F, scan::kBackspace, 0},
    {0x1B, scan::kEscape, 0},        {0x00, scan::k2, kCtrl},  // Ctrl+Space sends it too
    {0x1C, scan::kBackslash, kCtrl}, {0x1D, scan::kRightBracket, kCtrl},
    {0x1E, scan::k6, kCtrl},         {0x1F, scan::kMinus, kCtrl},
};

template <typename Row, std::size_t N, typename Wanted>
std::optional<Key> Find(const Row (&table)[N], Wanted wanted, Wanted Row::*column) {
  for (const Row& row : table)
    if (row.*column == wanted) return row.key;
  return std::nullopt;
}

std::optional<Key> KeyForCode(int code) {
  if (const auto key = Find(kCodeKeys, code, &CodeKey::code)) return key;
  if (code >= 0x20 && code < 0x7F) {
    if (const auto stroke = pc::StrokeForCharacter(static_cast<char>(code)))
      return Key{stroke->scan, false, stroke->shift};
  }
  return std::nullopt;
}

// The key of an escape sequence's final byte (and its number for "~").
std::optional<Key> KeyForSequence(char final, int number) {
  if (final == '~') return Find(kTildeKeys, number, &NumberKey::number);
  return Find(kFinalKeys, final, &FinalKey::final);
}

bool IsModifier(std::uint8_t scan) {
  return scan == scan::kLeftShift || scan == scan::kRightShift || scan == scan::kCtrl ||
         scan == scan::kAlt;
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
  std::size_t at = 0;
  while (at < pending_.size()) {
    const std::size_t used = ParseOne(std::string_view(pending_).substr(at), false);
    if (used == 0) break;
    at += used;
  }
  pending_.erase(0, at);
  if (pending_.size() > kLongestUnit) pending_.clear();
}

void TerminalInput::Flush() {
  std::size_t at = 0;
  while (at < pending_.size())
    at += std::max<std::size_t>(1, ParseOne(std::string_view(pending_).substr(at), true));
  pending_.clear();
}

std::size_t TerminalInput::ParseOne(std::string_view in, bool final) {
  const auto b = static_cast<std::uint8_t>(in[0]);
  if (b == 0x1B) {
    if (in.size() == 1) {
      if (!final) return 0;
      Press(scan::kEscape, false, 0);
      return 1;
    }
    const char next = in[1];
    if (next == '[') {
      const std::size_t used = ParseCsi(in);
      return used != 0 || !final ? used : in.size();
    }
    if (next == 'O') {
      if (in.size() < 3) {
        if (!final) return 0;
        Character('O', kAlt);
        return 2;
      }
      const char key = in[2];
      if (key >= 'p' && key <= 'y') {
        Press(kPadDigit[key - 'p'], false, 0);
      } else if (key == 'M') {
        Press(scan::kEnter, true, 0);  // the keypad's Enter
      } else if (const auto k = KeyForSequence(key, 1)) {
        Press(k->scan, k->extended, k->shift ? kShift : 0);
      }
      return 3;
    }
    if (next == '_' || next == 'P' || next == ']') {
      // A string (APC, DCS, OSC) up to ST or BEL: kitty graphics answers come so.
      for (std::size_t i = 2; i < in.size(); ++i) {
        const bool bel = in[i] == '\x07';
        if (bel || (in[i] == '\x1b' && i + 1 < in.size() && in[i + 1] == '\\')) {
          if (next == '_' && in[2] == 'G') {
            const std::string_view body = in.substr(3, i - 3);
            const auto semicolon = body.find(';');
            replies_.push_back({TerminalReply::Kind::kKittyGraphics,
                                {},
                                semicolon == std::string::npos
                                    ? std::string()
                                    : std::string(body.substr(semicolon + 1))});
          } else if (next == 'P' && i >= 4 && in.substr(2, 2) == ">|") {
            replies_.push_back(
                {TerminalReply::Kind::kVersion, {}, std::string(in.substr(4, i - 4))});
          }
          return bel ? i + 1 : i + 2;
        }
      }
      return final ? in.size() : 0;
    }
    const auto n = static_cast<std::uint8_t>(next);
    if (n == 0x1B || n >= 0x80) {
      Press(scan::kEscape, false, 0);
      return 1;
    }
    Character(n, kAlt);
    return 2;
  }
  if (b >= 0x80) {
    const std::size_t length = Utf8Length(b);
    if (length == 0) return 1;
    if (in.size() < length) return final ? in.size() : 0;
    char32_t c = b & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i)
      c = (c << 6) | (static_cast<std::uint8_t>(in[i]) & 0x3F);
    const int code = UnicodeToCp437(c);
    if (code >= 0) {
      // A character the US keyboard has no key for: typed as on the PC, with Alt and its
      // code on the keypad.
      keys_.push_back({scan::kAlt, false, true});
      for (const char d : std::to_string(code)) {
        keys_.push_back({kPadDigit[d - '0'], false, true});
        keys_.push_back({kPadDigit[d - '0'], false, false});
      }
      keys_.push_back({scan::kAlt, false, false});
    }
    return length;
  }
  Character(b, 0);
  return 1;
}

std::size_t TerminalInput::ParseCsi(std::string_view in) {
  constexpr std::size_t start = 2;  // after ESC [
  if (start < in.size() && in[start] == '[') {
    if (start + 1 >= in.size()) return 0;
    const char key = in[start + 1];
    if (key >= 'A' && key <= 'E') Press(kLinuxConsoleF[key - 'A'], false, 0);
    return start + 2;
  }
  std::size_t end = start;
  while (end < in.size() &&
         (static_cast<std::uint8_t>(in[end]) < 0x40 || static_cast<std::uint8_t>(in[end]) > 0x7E)) {
    if (static_cast<std::uint8_t>(in[end]) < 0x20) return end;  // broken off: drop it
    ++end;
  }
  if (end >= in.size()) return 0;
  const char final = in[end];
  std::string_view params = in.substr(start, end - start);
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
      v = std::min(kLargestParameter, (v < 0 ? 0 : v) * 10 + (c - '0'));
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
  if (prefix == '?' && final == 'S') {
    if (field(0, 0, 0) == 2 && field(1, 0, -1) == 0)
      replies_.push_back(
          {TerminalReply::Kind::kGraphicsSize, {field(2, 0, 0), field(3, 0, 0)}, {}});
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

void TerminalInput::Press(std::uint8_t scan_code, bool extended, int modifiers) {
  const bool shift = modifiers & kShift, ctrl = modifiers & kCtrl, alt = modifiers & kAlt;
  if (shift) keys_.push_back({scan::kLeftShift, false, true});
  if (ctrl) keys_.push_back({scan::kCtrl, false, true});
  if (alt) keys_.push_back({scan::kAlt, false, true});
  keys_.push_back({scan_code, extended, true});
  keys_.push_back({scan_code, extended, false});
  if (alt) keys_.push_back({scan::kAlt, false, false});
  if (ctrl) keys_.push_back({scan::kCtrl, false, false});
  if (shift) keys_.push_back({scan::kLeftShift, false, false});
}

void TerminalInput::Character(std::uint8_t c, int modifiers) {
  for (const ControlKey& key : kControlKeys)
    if (key.character == c) return Press(key.scan, false, modifiers | key.modifiers);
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
    keys_.push_back({scan::kNumLock, false, true});
    keys_.push_back({scan::kNumLock, false, false});
    num_lock_ = num;
  }
  if (caps != caps_lock_) {
    keys_.push_back({scan::kCapsLock, false, true});
    keys_.push_back({scan::kCapsLock, false, false});
    caps_lock_ = caps;
  }
}

void TerminalInput::Kitty(int code, int modifiers, int event) {
  if (code == kPause) {  // Break with Ctrl, else the BIOS's pause; the watcher takes both
    if (event == 3) return;
    if (ctrl_down_) {
      keys_.push_back({scan::kScrollLock, true, true});
      keys_.push_back({scan::kScrollLock, true, false});
    } else {
      keys_.push_back({scan::kCtrl, false, true});
      keys_.push_back({scan::kNumLock, false, true});
      keys_.push_back({scan::kNumLock, false, false});
      keys_.push_back({scan::kCtrl, false, false});
    }
    return;
  }
  const auto key = KeyForCode(code);
  if (!key) return;
  KittyKey(key->scan, key->extended, modifiers, event);
}

void TerminalInput::KittyKey(std::uint8_t scan, bool extended, int modifiers, int event) {
  const bool down = event != 3;
  const bool lock = !extended && (scan == scan::kNumLock || scan == scan::kCapsLock);
  if (down && lock && event == 1) {
    if (scan == scan::kNumLock && !ctrl_down_) num_lock_ = !num_lock_;
    if (scan == scan::kCapsLock) caps_lock_ = !caps_lock_;
  } else if (down && !lock && !IsModifier(scan)) {
    SyncLocks(modifiers);
  }
  if (scan == scan::kCtrl) ctrl_down_ = down;
  keys_.push_back({scan, extended, down});
}

}  // namespace korvanel::front
