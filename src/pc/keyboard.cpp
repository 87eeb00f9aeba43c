#include "pc/keyboard.hpp"

#include <cstring>

namespace korvanel::pc {

namespace {

// BIOS codes of the main keys, as the IBM enhanced keyboard BIOS gives them: plain, with
// Shift, with Ctrl, with Alt. 0 means the combination gives no key.
struct Codes {
  std::uint16_t plain, shifted, ctrl, alt;
};

constexpr std::uint16_t K(std::uint8_t scan_code, std::uint8_t character) {
  return static_cast<std::uint16_t>(scan_code << 8 | character);
}

constexpr Codes Letter(std::uint8_t s, char lower) {
  return {K(s, static_cast<std::uint8_t>(lower)), K(s, static_cast<std::uint8_t>(lower - 32)),
          K(s, static_cast<std::uint8_t>(lower - 96)), K(s, 0)};
}

constexpr Codes kNone{0, 0, 0, 0};

// Indexed by scan code 00h..58h; modifier, lock and keypad keys are handled apart.
constexpr std::array<Codes, 0x59> kMain = [] {
  std::array<Codes, 0x59> t{};
  for (auto& c : t) c = kNone;
  t[scan::kEscape] = {K(0x01, 0x1B), K(0x01, 0x1B), K(0x01, 0x1B), K(0x01, 0)};
  const char* digits = "1234567890";
  const char* shifted_digits = "!@#$%^&*()";
  for (int i = 0; i < 10; ++i) {
    const auto s = static_cast<std::uint8_t>(scan::k1 + i);
    t[s] = {K(s, static_cast<std::uint8_t>(digits[i])),
            K(s, static_cast<std::uint8_t>(shifted_digits[i])), 0,
            K(static_cast<std::uint8_t>(0x78 + i), 0)};
  }
  t[scan::k2].ctrl = K(0x03, 0x00);  // Ctrl+2 gives NUL
  t[scan::k6].ctrl = K(0x07, 0x1E);  // Ctrl+6 gives RS
  t[scan::kMinus] = {K(0x0C, '-'), K(0x0C, '_'), K(0x0C, 0x1F), K(0x82, 0)};
  t[scan::kEquals] = {K(0x0D, '='), K(0x0D, '+'), 0, K(0x83, 0)};
  t[scan::kBackspace] = {K(0x0E, 0x08), K(0x0E, 0x08), K(0x0E, 0x7F), K(0x0E, 0)};
  t[scan::kTab] = {K(0x0F, 0x09), K(0x0F, 0x00), K(0x94, 0), K(0xA5, 0)};
  const char* row1 = "qwertyuiop";
  for (int i = 0; i < 10; ++i)
    t[static_cast<std::size_t>(scan::kQ + i)] =
        Letter(static_cast<std::uint8_t>(scan::kQ + i), row1[i]);
  t[scan::kLeftBracket] = {K(0x1A, '['), K(0x1A, '{'), K(0x1A, 0x1B), K(0x1A, 0)};
  t[scan::kRightBracket] = {K(0x1B, ']'), K(0x1B, '}'), K(0x1B, 0x1D), K(0x1B, 0)};
  t[scan::kEnter] = {K(0x1C, 0x0D), K(0x1C, 0x0D), K(0x1C, 0x0A), K(0x1C, 0)};
  const char* row2 = "asdfghjkl";
  for (int i = 0; i < 9; ++i)
    t[static_cast<std::size_t>(scan::kA + i)] =
        Letter(static_cast<std::uint8_t>(scan::kA + i), row2[i]);
  t[scan::kSemicolon] = {K(0x27, ';'), K(0x27, ':'), 0, K(0x27, 0)};
  t[scan::kApostrophe] = {K(0x28, '\''), K(0x28, '"'), 0, K(0x28, 0)};
  t[scan::kBackquote] = {K(0x29, '`'), K(0x29, '~'), 0, K(0x29, 0)};
  t[scan::kBackslash] = {K(0x2B, '\\'), K(0x2B, '|'), K(0x2B, 0x1C), K(0x2B, 0)};
  const char* row3 = "zxcvbnm";
  for (int i = 0; i < 7; ++i)
    t[static_cast<std::size_t>(scan::kZ + i)] =
        Letter(static_cast<std::uint8_t>(scan::kZ + i), row3[i]);
  t[scan::kComma] = {K(0x33, ','), K(0x33, '<'), 0, K(0x33, 0)};
  t[scan::kPeriod] = {K(0x34, '.'), K(0x34, '>'), 0, K(0x34, 0)};
  t[scan::kSlash] = {K(0x35, '/'), K(0x35, '?'), 0, K(0x35, 0)};
  t[scan::kKeypadStar] = {K(0x37, '*'), K(0x37, '*'), K(0x96, 0), K(0x37, 0)};
  t[scan::kSpace] = {K(0x39, ' '), K(0x39, ' '), K(0x39, ' '), K(0x39, ' ')};
  for (int i = 0; i < 10; ++i) {
    const auto f = static_cast<std::uint8_t>(scan::kF1 + i);
    t[f] = {K(f, 0), K(static_cast<std::uint8_t>(0x54 + i), 0),
            K(static_cast<std::uint8_t>(0x5E + i), 0), K(static_cast<std::uint8_t>(0x68 + i), 0)};
  }
  t[scan::kF11] = {K(0x85, 0), K(0x87, 0), K(0x89, 0), K(0x8B, 0)};
  t[scan::kF12] = {K(0x86, 0), K(0x88, 0), K(0x8A, 0), K(0x8C, 0)};
  return t;
}();

// Keypad 47h..53h: the cursor-key meaning, the digit meaning, Ctrl, and (for the grey
// duplicates) Alt.
struct Pad {
  std::uint8_t digit;  // character with NumLock (or Shift)
  std::uint8_t ctrl_scan;
  std::uint8_t grey_alt_scan;  // Alt with the grey key of the same name
  std::uint8_t grey_ctrl_scan;
};
constexpr std::array<Pad, 13> kPad{{
    {'7', 0x77, 0x97, 0x77},  // 47 Home
    {'8', 0x8D, 0x98, 0x8D},  // 48 Up
    {'9', 0x84, 0x99, 0x84},  // 49 PgUp
    {'-', 0x8E, 0x00, 0x00},  // 4A keypad -
    {'4', 0x73, 0x9B, 0x73},  // 4B Left
    {'5', 0x8F, 0x00, 0x00},  // 4C keypad 5
    {'6', 0x74, 0x9D, 0x74},  // 4D Right
    {'+', 0x90, 0x00, 0x00},  // 4E keypad +
    {'1', 0x75, 0x9F, 0x75},  // 4F End
    {'2', 0x91, 0xA0, 0x91},  // 50 Down
    {'3', 0x76, 0xA1, 0x76},  // 51 PgDn
    {'0', 0x92, 0xA2, 0x92},  // 52 Ins
    {'.', 0x93, 0xA3, 0x93},  // 53 Del
}};

bool IsLetter(std::uint8_t scan_code) {
  return (scan_code >= scan::kQ && scan_code <= scan::kP) ||
         (scan_code >= scan::kA && scan_code <= scan::kL) ||
         (scan_code >= scan::kZ && scan_code <= scan::kM);
}

}  // namespace

std::optional<KeyStroke> StrokeForCharacter(char c) {
  if (c == ' ') return KeyStroke{scan::kSpace, false};
  for (std::uint8_t s = 0; s < kMain.size(); ++s) {
    if (s == scan::kKeypadStar) continue;  // the keypad star; the main-row star is Shift+8
    const Codes& codes = kMain[s];
    if (codes.plain != 0 && (codes.plain & 0xFF) == static_cast<std::uint8_t>(c) &&
        (codes.plain & 0xFF) >= 0x20)
      return KeyStroke{s, false};
    if (codes.shifted != 0 && (codes.shifted & 0xFF) == static_cast<std::uint8_t>(c) &&
        (codes.shifted & 0xFF) >= 0x20)
      return KeyStroke{s, true};
  }
  return std::nullopt;
}

void Keyboard::Event(KeyEvent event) {
  // The run-time's watcher sees every raw event first.
  if (event.down) sleeping_ = false;
  if (event.down && ctrl()) {
    // Ctrl+Break (the Break key, or Ctrl+ScrollLock on keyboards without one) and Ctrl+NumLock
    // (pause) never reach the BIOS.
    if (event.scan == scan::kScrollLock || event.scan == scan::kNumLock) return;
  }
  Translate(event);
}

void Keyboard::ReleaseAll() {
  left_shift_ = right_shift_ = left_ctrl_ = right_ctrl_ = left_alt_ = right_alt_ = false;
  alt_number_ = -1;
}

std::uint16_t Keyboard::ReadKey() {
  if (!HasKey()) return 0;
  const std::uint16_t code = buffer_[static_cast<std::size_t>(head_)];
  head_ = (head_ + 1) % kBufferSlots;
  return code;
}

void Keyboard::Push(std::uint16_t code) {
  const int next = (tail_ + 1) % kBufferSlots;
  if (next == head_) return;  // full: the key is lost
  buffer_[static_cast<std::size_t>(tail_)] = code;
  tail_ = next;
}

void Keyboard::Translate(KeyEvent event) {
  const std::uint8_t s = event.scan;
  // Modifiers and locks change state and put nothing in the buffer.
  switch (s) {
    case scan::kLeftShift:
      if (!event.extended) left_shift_ = event.down;  // E0 2A is a fake shift some keyboards send
      return;
    case scan::kRightShift:
      right_shift_ = event.down;
      return;
    case scan::kCtrl:
      (event.extended ? right_ctrl_ : left_ctrl_) = event.down;
      return;
    case scan::kAlt:
      (event.extended ? right_alt_ : left_alt_) = event.down;
      if (!event.down && !alt()) {
        if (alt_number_ >= 0) Push(static_cast<std::uint16_t>(alt_number_ & 0xFF));
        alt_number_ = -1;
      }
      return;
    case scan::kCapsLock:
      if (event.down) caps_lock_ = !caps_lock_;
      return;
    case scan::kNumLock:
      if (event.down) num_lock_ = !num_lock_;
      return;
    case scan::kScrollLock:
      if (event.down && !event.extended) scroll_lock_ = !scroll_lock_;
      return;
    default:
      break;
  }
  if (!event.down) return;

  if (event.extended) {
    if (s == scan::kEnter) {
      Push(alt() ? K(0xA6, 0) : ctrl() ? K(0xE0, 0x0A) : K(0xE0, 0x0D));
    } else if (s == scan::kSlash) {  // keypad /
      Push(alt() ? K(0xA4, 0) : ctrl() ? K(0x95, 0) : K(0xE0, '/'));
    } else if (s >= scan::kHome && s <= scan::kDelete) {
      const Pad& pad = kPad[static_cast<std::size_t>(s - scan::kHome)];
      if (pad.grey_alt_scan == 0) return;
      if (s == scan::kInsert && !alt() && !ctrl()) insert_ = !insert_;
      Push(alt() ? K(pad.grey_alt_scan, 0) : ctrl() ? K(pad.grey_ctrl_scan, 0xE0) : K(s, 0xE0));
    }
    return;  // Print Screen, the Windows keys and the like give no key
  }

  if (s >= scan::kHome && s <= scan::kDelete) {
    const Pad& pad = kPad[static_cast<std::size_t>(s - scan::kHome)];
    if (alt()) {
      // Alt with keypad digits types a character code in decimal, given when Alt goes up.
      if (pad.digit >= '0' && pad.digit <= '9') {
        alt_number_ = ((alt_number_ < 0 ? 0 : alt_number_) * 10 + (pad.digit - '0')) % 256;
      }
      return;
    }
    if (ctrl()) {
      Push(K(pad.ctrl_scan, 0));
      return;
    }
    const bool digits = (pad.digit == '-' || pad.digit == '+') || (num_lock_ != shift());
    if (digits) {
      Push(K(s, pad.digit));
    } else {
      if (s == scan::kInsert) insert_ = !insert_;
      Push(K(s, 0));
    }
    return;
  }

  if (s >= kMain.size()) return;
  const Codes& codes = kMain[s];
  std::uint16_t code;
  if (alt()) {
    code = codes.alt;
  } else if (ctrl()) {
    code = codes.ctrl;
  } else {
    const bool shifted = IsLetter(s) ? (shift() != caps_lock_) : shift();
    code = shifted ? codes.shifted : codes.plain;
  }
  if (code != 0) Push(code);
}

}  // namespace korvanel::pc
