// The browser's host: the PC's screen on the page's canvas and its text in the page for
// screen readers, the page's keys to the PC, and the waits spent asleep in the browser's
// event loop (through Asyncify), so that a waiting tutorial costs no CPU and needs no timer:
// a key event or a restart wakes it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "front/web/web_keys.hpp"
#include "pc/host.hpp"

namespace korvanel::front {

// Sleeps in the browser's event loop until the page wakes the program; and wakes it.
void SleepUntilWoken();
void WakeProgram();

class WebHost final : public pc::Host {
 public:
  // While a host lives, the page hands it its keys; they stop when it goes.
  WebHost();
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  void Idle(pc::HostLink& pc, pc::IdleKind kind) override;
  void KeyWaitBegins(pc::HostLink& pc) override;
  void ProgramEnds(pc::HostLink& pc, int exit_code) override;

  // From the page's event handlers, which run while the program sleeps: they only queue,
  // and wake it. Returns whether the page keeps the key from the browser.
  bool Key(std::string_view code, std::string_view key, const BrowserModifiers& mods, bool down);
  void PressAndRelease(std::string_view code, std::string_view key);
  void FocusLost();
  // Ends the run at its next idle time, to start it again.
  void Stop();
  bool stopped() const { return stop_; }

 private:
  void Show(pc::HostLink& pc);
  void ShowWithText(pc::HostLink& pc);
  bool GivePending(pc::HostLink& pc);

  WebKeyboard keyboard_;
  std::vector<pc::KeyEvent> pending_;  // for the PC, from pending_[given_] on
  std::size_t given_ = 0;
  bool stop_ = false;
  std::uint64_t shown_ = 0;
  bool shown_once_ = false;
  int waits_ = 0;  // key waits begun, each told to the page with its frame on the canvas
  std::vector<std::uint8_t> colours_;  // the frame's colour numbers
  std::vector<std::uint32_t> rgba_;    // and its pixels for the canvas
};

}  // namespace korvanel::front
