// The window frontend: the PC's screen in an SDL window with its 4:3 shape and sharp pixels,
// the desktop's keyboard as the PC's. It scales the picture itself into SDL's window surface
// and sends the display only the parts that changed; SDL's renderer stands in where there is
// no window surface, or when KORVANEL_WINDOW_DRAW=renderer asks for it. It draws only when
// the screen changed, and while the program waits for a key it blocks in SDL's event wait
// until an event (or the end of a timed sleep) arrives, so a polling tutorial costs no CPU
// and wakes for nothing.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "front/core/screen_host.hpp"
#include "front/core/shots.hpp"
#include "front/window/window_keys.hpp"
#include "front/window/window_picture.hpp"
#include "front/window/window_x11_errors.hpp"
#include "pc/host.hpp"

namespace korvanel::front {

// The exit code when the window is closed before the program has ended.
inline constexpr int kWindowClosedExitCode = 4;

struct WindowOptions {
  Aspect aspect = Aspect::kFourThree;
  int scale = 0;  // 0: the largest whole scale that fits the desktop
  bool fullscreen = false;
  ShotOptions shots;
  std::string title = "korvanel";
};

// The window's size at scale 1: 640x480 for 4:3 (and stretch), 640x350 for square.
PictureRect BaseSize(Aspect aspect);

// The largest whole scale (at least 1) at which the window fits a usable desktop area.
int FirstScale(int desktop_width, int desktop_height, Aspect aspect);

class WindowHost final : public ScreenHost {
 public:
  // Opens the window; nothing, with a one-line reason, when no window can be opened.
  static std::unique_ptr<WindowHost> Open(const WindowOptions& options, std::string& error);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  void Idle(pc::HostLink& pc, pc::IdleKind kind) override;
  void KeyWaitBegins(pc::HostLink& pc) override;
  void ProgramEnds(pc::HostLink& pc, int exit_code) override;
  void ShowFrame(std::optional<ConstRgbFrame> frame) override;

 private:
  // Both null when the window is drawn into SDL's window surface.
  WindowHost(const WindowOptions& options, std::unique_ptr<GoneWindowErrors> gone_window_errors,
             SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture);

  // Handles one event; returns whether it gave the PC a key event.
  bool Handle(pc::HostLink& pc, const SDL_Event& event);
  void Present(pc::HostLink& pc);
  void DrawWithRenderer();
  void DrawOnSurface(const std::vector<PictureRect>& changed);
  void ToggleFullscreen();

  Aspect aspect_;
  // Outlives SDL_Quit, which may read the X server's late answers about the closed window.
  std::unique_ptr<GoneWindowErrors> gone_window_errors_;
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  WindowKeyboard keyboard_;
  ShotSeries shots_;
  std::vector<std::uint32_t> pixels_;    // the frame as XRGB words
  std::vector<std::uint32_t> incoming_;  // the next frame, held against the last
  std::optional<std::uint64_t> shown_generation_;
  std::optional<ConstRgbFrame> frame_;  // shown in place of the PC's screen
  // The whole window to be sent again (shown, exposed, resized); on the window surface the
  // picture is scaled again only when the surface is a new one.
  bool needs_draw_ = true;
  // A window surface in a format other than 32-bit pixels with 8-bit channels gets the
  // picture through these XRGB pixels of its size, converted by SDL.
  SDL_Surface* staging_ = nullptr;
};

}  // namespace korvanel::front
