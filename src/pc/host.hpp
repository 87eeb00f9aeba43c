// The seam between the emulated PC and whatever shows it. The tutorial is blocking code that
// polls; whenever it polls an empty keyboard or sleeps, the PC hands its idle time to the
// host, which may show the screen, give key events and wait a little for input. Registers
// and display memory never cross this seam: a host sees a read-only screen view and gives
// key events.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "pc/keys.hpp"

namespace korvanel::pc {

class GraphicsText;  // pc/graphics_text.hpp, for a host that reads the screen's text
class TextScreen;    // pc/text_screen.hpp, for a host that shows text mode

// What the screen shows, for reading only. Valid until the PC next runs.
struct ScreenView {
  bool graphics = false;
  // Text mode: the cell grid with its cursor.
  const TextScreen* text = nullptr;
  // Graphics mode: display memory from A000:0000, one word per address with plane k in byte
  // k; pixel row y starts at word 80 * y. Planes outside plane_mask are not shown.
  std::span<const std::uint32_t> planes;
  std::uint8_t plane_mask = 0x0F;
  // Graphics mode: what the screen says as text, the characters written and the pictures put.
  const GraphicsText* graphics_text = nullptr;
  std::array<std::uint8_t, 16> palette{};  // 6-bit rgbRGB values
  std::uint8_t border = 0;
  // The font the text mode is shown with.
  std::span<const std::uint8_t> font;
  int font_height = 14;
  // Changes whenever anything visible may have changed.
  std::uint64_t generation = 0;
};

// Why the program handed over its idle time.
enum class IdleKind {
  kPoll,     // a single poll of an empty keyboard that does not wait (the type-ahead skip)
  kKeyWait,  // a key wait polling an empty keyboard
  kSleep,    // a sleep until the next key-down
};

// What a host may do with the PC while it holds the idle time.
class HostLink {
 public:
  virtual ScreenView Screen() const = 0;
  virtual void Key(KeyEvent event) = 0;
  // Whether the BIOS buffer is full, so that a key-down given now would be dropped: a host
  // that holds keys back (typed while it was busy writing a frame) waits for room.
  virtual bool KeyBufferFull() const = 0;
  // Every key up, when the host's keyboard goes away (a window losing focus).
  virtual void ReleaseKeys() = 0;
  // When the program's sleep ends by itself, while it is in a sleep with a limit: a host
  // that waits for input waits no longer than that.
  virtual std::optional<std::chrono::steady_clock::time_point> SleepDeadline() const = 0;

 protected:
  ~HostLink() = default;
};

class Host {
 public:
  virtual ~Host() = default;
  // Idle time: show the screen if it changed, give pending key events, and when nothing is
  // pending and the kind is a wait, wait briefly for input. May throw ProgramEnd.
  virtual void Idle(HostLink& pc, IdleKind kind) = 0;
  // A key wait (or the notice's sleep, or the report's closing wait) begins.
  virtual void KeyWaitBegins(HostLink& pc) = 0;
  // The program ends with this code; the screen is still as the program left it, before the
  // display is restored.
  virtual void ProgramEnds(HostLink& pc, int exit_code) = 0;
};

}  // namespace korvanel::pc
