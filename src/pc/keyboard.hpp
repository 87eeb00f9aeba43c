// The PC keyboard as the BIOS sees it: raw key events with set-1 scan codes, the keyboard
// interrupt that turns them into BIOS key codes (scan code in the high byte, character in
// the low byte), and the BIOS keyboard buffer.
//
// The run-time services watch the raw events before the BIOS does (a key-down ends a sleep;
// Ctrl+Break and Ctrl+NumLock are taken out of the stream), so that watcher lives here too,
// in front of the translation.
#pragma once

#include <array>
#include <cstdint>

#include "pc/keys.hpp"

namespace korvanel::pc {

class Keyboard {
 public:
  // The BIOS buffer has 16 slots and holds at most 15 keys, one slot always free so that
  // head == tail means empty. A key pressed while it is full is dropped (the BIOS beeps),
  // exactly as on the PC.
  static constexpr int kBufferSlots = 16;

  // The keyboard interrupt: watcher first, then translation into the buffer.
  void Event(KeyEvent event);

  bool HasKey() const { return head_ != tail_; }
  // Enhanced read (with the E0h grey-key codes kept); 0 when empty.
  std::uint16_t ReadKey();
  int Count() const { return (tail_ - head_ + kBufferSlots) % kBufferSlots; }
  void Flush() { head_ = tail_; }

  // The sleep flag that SleepUntilKey sets and the next key-down clears.
  void SetSleeping(bool sleeping) { sleeping_ = sleeping; }
  bool sleeping() const { return sleeping_; }

  bool shift() const { return left_shift_ || right_shift_; }
  bool ctrl() const { return left_ctrl_ || right_ctrl_; }
  bool alt() const { return left_alt_ || right_alt_; }
  bool num_lock() const { return num_lock_; }
  bool caps_lock() const { return caps_lock_; }
  // Every key up: a host calls this when it loses the keyboard (window focus lost).
  void ReleaseAll();

 private:
  void Translate(KeyEvent event);
  void Push(std::uint16_t code);

  std::array<std::uint16_t, kBufferSlots> buffer_{};
  int head_ = 0;
  int tail_ = 0;
  bool sleeping_ = false;
  bool left_shift_ = false, right_shift_ = false;
  bool left_ctrl_ = false, right_ctrl_ = false;
  bool left_alt_ = false, right_alt_ = false;
  bool num_lock_ = false, caps_lock_ = false, scroll_lock_ = false;
  bool insert_ = false;
  int alt_number_ = -1;  // character code being typed on the keypad with Alt held
};

}  // namespace korvanel::pc
