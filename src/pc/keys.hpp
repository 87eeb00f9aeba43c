// Keys as the PC's keyboard sends them: the raw event a host gives, the set-1 make codes by
// the key's name, and the key that types a character. A header of its own, apart from the
// keyboard device, so that the host seam and the frontends' key maps need nothing more.
#pragma once

#include <cstdint>
#include <optional>

namespace korvanel::pc {

struct KeyEvent {
  std::uint8_t scan = 0;  // set-1 make code, 01h..58h
  // Sent with the E0h prefix: grey keys, right Ctrl and Alt, keypad / and Enter.
  bool extended = false;
  bool down = true;
  bool operator==(const KeyEvent&) const = default;
};

// Set-1 make codes by the key's name on a US keyboard. The keypad's digits share their codes
// with the grey keys, which come with E0h.
namespace scan {
inline constexpr std::uint8_t kEscape = 0x01;
inline constexpr std::uint8_t k1 = 0x02;
inline constexpr std::uint8_t k2 = 0x03;
inline constexpr std::uint8_t k3 = 0x04;
inline constexpr std::uint8_t k4 = 0x05;
inline constexpr std::uint8_t k5 = 0x06;
inline constexpr std::uint8_t k6 = 0x07;
inline constexpr std::uint8_t k7 = 0x08;
inline constexpr std::uint8_t k8 = 0x09;
inline constexpr std::uint8_t k9 = 0x0A;
inline constexpr std::uint8_t k0 = 0x0B;
inline constexpr std::uint8_t kMinus = 0x0C;
inline constexpr std::uint8_t kEquals = 0x0D;
inline constexpr std::uint8_t kBackspace = 0x0E;
inline constexpr std::uint8_t kTab = 0x0F;
inline constexpr std::uint8_t kQ = 0x10;
inline constexpr std::uint8_t kW = 0x11;
inline constexpr std::uint8_t kE = 0x12;
inline constexpr std::uint8_t kR = 0x13;
inline constexpr std::uint8_t kT = 0x14;
inline constexpr std::uint8_t kY = 0x15;
inline constexpr std::uint8_t kU = 0x16;
inline constexpr std::uint8_t kI = 0x17;
inline constexpr std::uint8_t kO = 0x18;
inline constexpr std::uint8_t kP = 0x19;
inline constexpr std::uint8_t kLeftBracket = 0x1A;
inline constexpr std::uint8_t kRightBracket = 0x1B;
inline constexpr std::uint8_t kEnter = 0x1C;  // with E0h: keypad Enter
inline constexpr std::uint8_t kCtrl = 0x1D;   // with E0h: right Ctrl
inline constexpr std::uint8_t kA = 0x1E;
inline constexpr std::uint8_t kS = 0x1F;
inline constexpr std::uint8_t kD = 0x20;
inline constexpr std::uint8_t kF = 0x21;
inline constexpr std::uint8_t kG = 0x22;
inline constexpr std::uint8_t kH = 0x23;
inline constexpr std::uint8_t kJ = 0x24;
inline constexpr std::uint8_t kK = 0x25;
inline constexpr std::uint8_t kL = 0x26;
inline constexpr std::uint8_t kSemicolon = 0x27;
inline constexpr std::uint8_t kApostrophe = 0x28;
inline constexpr std::uint8_t kBackquote = 0x29;
inline constexpr std::uint8_t kLeftShift = 0x2A;
inline constexpr std::uint8_t kBackslash = 0x2B;
inline constexpr std::uint8_t kZ = 0x2C;
inline constexpr std::uint8_t kX = 0x2D;
inline constexpr std::uint8_t kC = 0x2E;
inline constexpr std::uint8_t kV = 0x2F;
inline constexpr std::uint8_t kB = 0x30;
inline constexpr std::uint8_t kN = 0x31;
inline constexpr std::uint8_t kM = 0x32;
inline constexpr std::uint8_t kComma = 0x33;
inline constexpr std::uint8_t kPeriod = 0x34;
inline constexpr std::uint8_t kSlash = 0x35;  // with E0h: keypad /
inline constexpr std::uint8_t kRightShift = 0x36;
inline constexpr std::uint8_t kKeypadStar = 0x37;  // with E0h: Print Screen
inline constexpr std::uint8_t kAlt = 0x38;         // with E0h: right Alt
inline constexpr std::uint8_t kSpace = 0x39;
inline constexpr std::uint8_t kCapsLock = 0x3A;
inline constexpr std::uint8_t kF1 = 0x3B;
inline constexpr std::uint8_t kF2 = 0x3C;
inline constexpr std::uint8_t kF3 = 0x3D;
inline constexpr std::uint8_t kF4 = 0x3E;
inline constexpr std::uint8_t kF5 = 0x3F;
inline constexpr std::uint8_t kF6 = 0x40;
inline constexpr std::uint8_t kF7 = 0x41;
inline constexpr std::uint8_t kF8 = 0x42;
inline constexpr std::uint8_t kF9 = 0x43;
inline constexpr std::uint8_t kF10 = 0x44;
inline constexpr std::uint8_t kNumLock = 0x45;
inline constexpr std::uint8_t kScrollLock = 0x46;  // with E0h and Ctrl held: the Break key
inline constexpr std::uint8_t kHome =
    0x47;  // the keypad's 7; with E0h the grey key, and so on to kDelete
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPageUp = 0x49;
inline constexpr std::uint8_t kKeypadMinus = 0x4A;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kKeypad5 = 0x4C;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kKeypadPlus = 0x4E;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPageDown = 0x51;
inline constexpr std::uint8_t kInsert = 0x52;
inline constexpr std::uint8_t kDelete = 0x53;
inline constexpr std::uint8_t kExtraBackslash = 0x56;  // the 102nd key, beside the left Shift
inline constexpr std::uint8_t kF11 = 0x57;
inline constexpr std::uint8_t kF12 = 0x58;
// The keys of the 104-key keyboard, each only with E0h.
inline constexpr std::uint8_t kLeftWindows = 0x5B;
inline constexpr std::uint8_t kRightWindows = 0x5C;
inline constexpr std::uint8_t kMenu = 0x5D;
}  // namespace scan

// The scan code and whether Shift is needed to type a printable ASCII character on a US
// keyboard; nothing for other bytes.
struct KeyStroke {
  std::uint8_t scan;
  bool shift;
};
std::optional<KeyStroke> StrokeForCharacter(char c);

}  // namespace korvanel::pc
