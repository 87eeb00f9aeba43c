#include "front/web/web_host.hpp"

#include <emscripten.h>

#include <array>
#include <span>

#include "front/core/frame.hpp"
#include "front/core/screen_text.hpp"
#include "pc/program_end.hpp"

// The page's side, in page.js: Module.page.
// clang-format off
EM_JS(void, page_attach_keys, (int attached), { Module.page.attachKeys(!!attached); });
EM_JS(void, page_show, (const void* rgba), { Module.page.show(rgba); });
EM_JS(void, page_show_text, (const char* text), { Module.page.showText(UTF8ToString(text)); });
EM_JS(void, page_wait_shown, (int waits), { Module.page.waitShown(waits); });
// Sleeps in the browser's event loop until the page wakes the program (a key, a restart).
EM_JS(void, page_sleep, (), { Asyncify.handleSleep(function(wake) { Module.page.sleep(wake); }); });
EM_JS(void, page_wake, (), { Module.page.wake(); });
// clang-format on

namespace korvanel::front {

namespace {

// In the queue of key events: every key up, where the page lost the focus.
constexpr pc::KeyEvent kReleaseAll{0, false, false};

}  // namespace

void SleepUntilWoken() {
  page_sleep();
}
void WakeProgram() {
  page_wake();
}

WebHost::WebHost() : colours_(kFramePixels), rgba_(kFramePixels) {
  page_attach_keys(1);
}

WebHost::~WebHost() {
  page_attach_keys(0);
}

void WebHost::Show(pc::HostLink& pc) {
  const pc::ScreenView view = pc.Screen();
  if (shown_once_ && view.generation == shown_) return;
  RenderColourNumbers(view, std::span<std::uint8_t, kFramePixels>(colours_.data(), kFramePixels));
  std::array<std::uint32_t, 16> rgba{};
  for (std::size_t i = 0; i < 16; ++i) {
    const Rgb c = EgaColour(view.palette[i]);
    rgba[i] = 0xFF000000u | static_cast<std::uint32_t>(c.b) << 16 |
              static_cast<std::uint32_t>(c.g) << 8 | c.r;
  }
  for (std::size_t i = 0; i < kFramePixels; ++i) rgba_[i] = rgba[colours_[i] & 0x0F];
  page_show(rgba_.data());
  shown_ = view.generation;
  shown_once_ = true;
}

void WebHost::ShowWithText(pc::HostLink& pc) {
  Show(pc);
  page_show_text(ScreenText(pc.Screen()).c_str());
}

bool WebHost::GivePending(pc::HostLink& pc) {
  bool gave = false;
  // A key-down is held back while the BIOS buffer is full, where it would be dropped: keys
  // typed in a burst reach the program one wait at a time.
  for (; given_ < pending_.size(); ++given_) {
    const pc::KeyEvent event = pending_[given_];
    if (event.down && pc.KeyBufferFull()) break;
    if (event == kReleaseAll)
      pc.ReleaseKeys();
    else
      pc.Key(event);
    gave = true;
  }
  if (given_ == pending_.size()) {
    pending_.clear();
    given_ = 0;
  }
  return gave;
}

// A run the page starts again ends at its next idle time; its exit code is never shown.
void WebHost::Idle(pc::HostLink& pc, pc::IdleKind kind) {
  if (stop_) throw pc::ProgramEnd{0};
  const bool gave = GivePending(pc);
  // A lone poll must not wait; a wait gives back as soon as the PC has a key event to see.
  if (kind == pc::IdleKind::kPoll || gave) return;
  Show(pc);
  page_sleep();
  if (stop_) throw pc::ProgramEnd{0};
  GivePending(pc);
}

// Every wait is told, with its screen and text, also where keys typed ahead answer it at once.
void WebHost::KeyWaitBegins(pc::HostLink& pc) {
  ShowWithText(pc);
  page_wait_shown(++waits_);
}

void WebHost::ProgramEnds(pc::HostLink& pc, int) {
  ShowWithText(pc);
}

bool WebHost::Key(std::string_view code, std::string_view key, const BrowserModifiers& mods,
                  bool down) {
  const PageKey page_key = keyboard_.Key(code, key, mods, down);
  if (page_key.events.empty()) return page_key.taken;
  pending_.insert(pending_.end(), page_key.events.begin(), page_key.events.end());
  page_wake();
  return page_key.taken;
}

void WebHost::PressAndRelease(std::string_view code, std::string_view key) {
  Key(code, key, {}, true);
  Key(code, key, {}, false);
}

void WebHost::FocusLost() {
  keyboard_.Released();
  pending_.push_back(kReleaseAll);
  page_wake();
}

void WebHost::Stop() {
  stop_ = true;
  page_wake();
}

}  // namespace korvanel::front
