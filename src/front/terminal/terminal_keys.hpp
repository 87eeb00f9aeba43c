// The terminal's keyboard as the PC's: the bytes and escape sequences a terminal sends become
// PC key events. A plain terminal only says which key was typed, so each becomes a whole
// press (modifiers down, the key down and up, modifiers up). With the kitty keyboard
// protocol the terminal reports every key going down and up, modifiers alone included, and
// the events pass one for one. Answers to the terminal queries come through the same input
// and are taken out here.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/keys.hpp"

namespace korvanel::front {

// An answer of the terminal to one of the queries at start, or a focus change.
struct TerminalReply {
  enum class Kind {
    kDeviceAttributes,  // CSI ? Ps ; ... c: the primary device attributes
    kKittyKeyboard,     // CSI ? flags u: the kitty keyboard protocol is there
    kKittyGraphics,     // APC G ... ST: an answer of the kitty graphics protocol
    kCellSize,          // CSI 6 ; height ; width t
    kGraphicsSize,      // CSI ? 2 ; 0 ; width ; height S: the largest sixel image
    kVersion,           // DCS > | name and version ST
    kFocusIn,
    kFocusOut,
  };
  Kind kind;
  std::vector<int> numbers;  // the parameters (device attributes, cell size, sixel size)
  std::string text;          // the kitty graphics answer's text ("OK" or an error), the version
};

class TerminalInput {
 public:
  // Events come one for one from the kitty keyboard protocol (flags 1, 2 and 8).
  void set_kitty_keyboard(bool on) { kitty_ = on; }

  void Feed(std::string_view bytes);
  // A lone ESC is the Escape key only when nothing follows it for a moment: the caller says
  // when that moment has passed.
  bool waiting_for_more() const { return !pending_.empty(); }
  void Flush();

  std::vector<pc::KeyEvent> TakeKeys() { return std::exchange(keys_, {}); }
  std::vector<TerminalReply> TakeReplies() { return std::exchange(replies_, {}); }

 private:
  // Parses one whole input unit from the front of `in`; returns the bytes it used, or 0 when
  // the unit is not complete yet.
  std::size_t ParseOne(std::string_view in, bool final);
  std::size_t ParseCsi(std::string_view in);
  void Press(std::uint8_t scan_code, bool extended, int modifiers);
  void Character(std::uint8_t c, int modifiers);
  void Kitty(int code, int modifiers, int event);
  void KittyKey(std::uint8_t scan, bool extended, int modifiers, int event);
  void SyncLocks(int modifiers);

  bool kitty_ = false;
  std::string pending_;
  std::vector<pc::KeyEvent> keys_;
  std::vector<TerminalReply> replies_;
  bool ctrl_down_ = false;  // kitty: whether a Ctrl key is down on the PC
  bool num_lock_ = false;   // kitty: the PC's lock states, as sent to it
  bool caps_lock_ = false;
};

}  // namespace korvanel::front
