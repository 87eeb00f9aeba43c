// The keys of the PC's 102-key keyboard (and the 104-key one's three) by their place, one
// table for every frontend that names places: the key's USB usage (keyboard page 07h, the
// numbers SDL's scancodes are), the browser's name of the place (KeyboardEvent.code, which
// follows the same usages), the PC's set-1 scan code, and the word --keys has for it.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/keys.hpp"

namespace korvanel::front {

// One row for each name of a key, not for each key. PlaceForUsb, PlaceForCode and PlaceForToken
// scan the rows from the top and return the first that matches, so where two rows share a usage or
// a code the earlier one answers, and the order of such rows matters.
struct KeyPlace {
  // Not unique: 0xE3 and 0xE7 each stand on two rows, one for each browser name of the system key.
  std::uint16_t usb;
  // Compared exactly, capitals included. Backslash stands on two rows with different usages, 0x31
  // and 0x32, but the same scan code.
  std::string_view code;
  // Not enough to tell keys apart: Numpad8 and ArrowUp both carry pc::scan::kUp, and only
  // `extended` separates them.
  std::uint8_t scan;
  // Has to travel with `scan` into the key event: without it NumpadEnter would turn into Enter,
  // and Home into the keypad's 7.
  bool extended = false;  // sent with E0h
  // Empty for a key without a word, such as the letters, which --keys spells by their character.
  // Where the keypad and the grey keys share a scan code, the grey key has the word: up is
  // ArrowUp, not Numpad8. The longest word also feeds the limit on a name's length in
  // key_tokens.cpp, so a longer one raises that limit by itself.
  std::string_view token = {};
};

// In the order of the scan codes; the keypad's digits are the grey keys' codes without E0h.
inline constexpr KeyPlace kKeyPlaces[] = {
    {0x29, "Escape", pc::scan::kEscape, false, "esc"},
    {0x1E, "Digit1", pc::scan::k1},
    {0x1F, "Digit2", pc::scan::k2},
    {0x20, "Digit3", pc::scan::k3},
    {0x21, "Digit4", pc::scan::k4},
    {0x22, "Digit5", pc::scan::k5},
    {0x23, "Digit6", pc::scan::k6},
    {0x24, "Digit7", pc::scan::k7},
    {0x25, "Digit8", pc::scan::k8},
    {0x26, "Digit9", pc::scan::k9},
    {0x27, "Digit0", pc::scan::k0},
    {0x2D, "Minus", pc::scan::kMinus},
    {0x2E, "Equal", pc::scan::kEquals},
    {0x2A, "Backspace", pc::scan::kBackspace, false, "bksp"},
    {0x2B, "Tab", pc::scan::kTab, false, "tab"},
    {0x14, "KeyQ", pc::scan::kQ},
    {0x1A, "KeyW", pc::scan::kW},
    {0x08, "KeyE", pc::scan::kE},
    {0x15, "KeyR", pc::scan::kR},
    {0x17, "KeyT", pc::scan::kT},
    {0x1C, "KeyY", pc::scan::kY},
    {0x18, "KeyU", pc::scan::kU},
    {0x0C, "KeyI", pc::scan::kI},
    {0x12, "KeyO", pc::scan::kO},
    {0x13, "KeyP", pc::scan::kP},
    {0x2F, "BracketLeft", pc::scan::kLeftBracket},
    {0x30, "BracketRight", pc::scan::kRightBracket},
    {0x28, "Enter", pc::scan::kEnter, false, "enter"},
    {0xE0, "ControlLeft", pc::scan::kCtrl, false, "ctrl"},
    {0x04, "KeyA", pc::scan::kA},
    {0x16, "KeyS", pc::scan::kS},
    {0x07, "KeyD", pc::scan::kD},
    {0x09, "KeyF", pc::scan::kF},
    {0x0A, "KeyG", pc::scan::kG},
    {0x0B, "KeyH", pc::scan::kH},
    {0x0D, "KeyJ", pc::scan::kJ},
    {0x0E, "KeyK", pc::scan::kK},
    {0x0F, "KeyL", pc::scan::kL},
    {0x33, "Semicolon", pc::scan::kSemicolon},
    {0x34, "Quote", pc::scan::kApostrophe},
    {0x35, "Backquote", pc::scan::kBackquote},
    {0xE1, "ShiftLeft", pc::scan::kLeftShift, false, "shift"},
    {0x31, "Backslash", pc::scan::kBackslash},
    {0x32, "Backslash", pc::scan::kBackslash},  // the 102-key keyboard's key beside Enter
    {0x1D, "KeyZ", pc::scan::kZ},
    {0x1B, "KeyX", pc::scan::kX},
    {0x06, "KeyC", pc::scan::kC},
    {0x19, "KeyV", pc::scan::kV},
    {0x05, "KeyB", pc::scan::kB},
    {0x11, "KeyN", pc::scan::kN},
    {0x10, "KeyM", pc::scan::kM},
    {0x36, "Comma", pc::scan::kComma, false, "comma"},
    {0x37, "Period", pc::scan::kPeriod},
    {0x38, "Slash", pc::scan::kSlash},
    {0xE5, "ShiftRight", pc::scan::kRightShift},
    {0x55, "NumpadMultiply", pc::scan::kKeypadStar},
    {0xE2, "AltLeft", pc::scan::kAlt, false, "alt"},
    {0x2C, "Space", pc::scan::kSpace, false, "space"},
    {0x39, "CapsLock", pc::scan::kCapsLock},
    {0x3A, "F1", pc::scan::kF1, false, "f1"},
    {0x3B, "F2", pc::scan::kF2, false, "f2"},
    {0x3C, "F3", pc::scan::kF3, false, "f3"},
    {0x3D, "F4", pc::scan::kF4, false, "f4"},
    {0x3E, "F5", pc::scan::kF5, false, "f5"},
    {0x3F, "F6", pc::scan::kF6, false, "f6"},
    {0x40, "F7", pc::scan::kF7, false, "f7"},
    {0x41, "F8", pc::scan::kF8, false, "f8"},
    {0x42, "F9", pc::scan::kF9, false, "f9"},
    {0x43, "F10", pc::scan::kF10, false, "f10"},
    {0x53, "NumLock", pc::scan::kNumLock},
    {0x47, "ScrollLock", pc::scan::kScrollLock},
    {0x5F, "Numpad7", pc::scan::kHome},
    {0x60, "Numpad8", pc::scan::kUp},
    {0x61, "Numpad9", pc::scan::kPageUp},
    {0x56, "NumpadSubtract", pc::scan::kKeypadMinus},
    {0x5C, "Numpad4", pc::scan::kLeft},
    {0x5D, "Numpad5", pc::scan::kKeypad5},
    {0x5E, "Numpad6", pc::scan::kRight},
    {0x57, "NumpadAdd", pc::scan::kKeypadPlus},
    {0x59, "Numpad1", pc::scan::kEnd},
    {0x5A, "Numpad2", pc::scan::kDown},
    {0x5B, "Numpad3", pc::scan::kPageDown},
    {0x62, "Numpad0", pc::scan::kInsert},
    {0x63, "NumpadDecimal", pc::scan::kDelete},
    {0x64, "IntlBackslash", pc::scan::kExtraBackslash},
    {0x44, "F11", pc::scan::kF11, false, "f11"},
    {0x45, "F12", pc::scan::kF12, false, "f12"},
    {0x58, "NumpadEnter", pc::scan::kEnter, true},
    {0xE4, "ControlRight", pc::scan::kCtrl, true},
    {0x54, "NumpadDivide", pc::scan::kSlash, true},
    {0x46, "PrintScreen", pc::scan::kKeypadStar, true},
    {0xE6, "AltRight", pc::scan::kAlt, true},
    {0x4A, "Home", pc::scan::kHome, true, "home"},
    {0x52, "ArrowUp", pc::scan::kUp, true, "up"},
    {0x4B, "PageUp", pc::scan::kPageUp, true, "pgup"},
    {0x50, "ArrowLeft", pc::scan::kLeft, true, "left"},
    {0x4F, "ArrowRight", pc::scan::kRight, true, "right"},
    {0x4D, "End", pc::scan::kEnd, true, "end"},
    {0x51, "ArrowDown", pc::scan::kDown, true, "down"},
    {0x4E, "PageDown", pc::scan::kPageDown, true, "pgdn"},
    {0x49, "Insert", pc::scan::kInsert, true, "ins"},
    {0x4C, "Delete", pc::scan::kDelete, true, "del"},
    {0xE3, "MetaLeft", pc::scan::kLeftWindows, true},
    {0xE3, "OSLeft", pc::scan::kLeftWindows, true},  // the system keys' older names in browsers
    {0xE7, "MetaRight", pc::scan::kRightWindows, true},
    {0xE7, "OSRight", pc::scan::kRightWindows, true},
    {0x65, "ContextMenu", pc::scan::kMenu, true},
};

// Gives null for a usage without a row, so callers test the result. The pointer leads into the
// constant table: it stays good for the whole run and is not to be freed. 0xE3 gives the MetaLeft
// row, which stands above OSLeft.
constexpr const KeyPlace* PlaceForUsb(std::uint16_t usb) {
  for (const KeyPlace& place : kKeyPlaces)
    if (place.usb == usb) return &place;
  return nullptr;
}

// Finds a system key under its newer and its older name: MetaLeft and OSLeft give different rows
// with the same usage and scan code. Backslash gives the row of usage 0x31.
constexpr const KeyPlace* PlaceForCode(std::string_view code) {
  for (const KeyPlace& place : kKeyPlaces)
    if (place.code == code) return &place;
  return nullptr;
}

// Takes one whole word, without modifiers or "pre:", which key_tokens.cpp removes first. The match
// is exact: esc is found, Esc is not.
constexpr const KeyPlace* PlaceForToken(std::string_view token) {
  // Without this test an empty word would match the first row that has no word, Digit1, and be
  // typed as a 1.
  if (token.empty()) return nullptr;
  for (const KeyPlace& place : kKeyPlaces)
    if (place.token == token) return &place;
  return nullptr;
}

}  // namespace korvanel::front
