// The window frontend: the PC's screen in an SDL window with its 4:3 shape and sharp pixels,
// the desktop's keyboard as the PC's. It draws only when the screen changed, and while the
// program waits for a key it blocks in SDL's event wait until an event (or the end of a
// timed sleep) arrives, so a polling tutorial costs no CPU and wakes for nothing.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "front/core/screen_host.hpp"
#include "front/core/shots.hpp"
#include "front/window/window_keys.hpp"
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

struct PictureRect {
  int x, y, w, h;
  bool operator==(const PictureRect&) const = default;
};

// Where the 640x350 picture goes in an output of width x height: as large as fits, in the
// aspect's shape, centred, with bars on the sides or at top and bottom.
PictureRect FitPicture(int width, int height, Aspect aspect);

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

 private:
  WindowHost(const WindowOptions& options, SDL_Window* window, SDL_Renderer* renderer,
             SDL_Texture* texture);

  // Handles one event; returns whether it gave the PC a key event.
  bool Handle(pc::HostLink& pc, const SDL_Event& event);
  void Present(pc::HostLink& pc);
  void Draw();
  void ToggleFullscreen();

  Aspect aspect_;
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  WindowKeyboard keyboard_;
  ShotSeries shots_;
  std::vector<std::uint32_t> pixels_;  // the frame as XRGB words
  std::optional<std::uint64_t> shown_generation_;
  bool needs_draw_ = true;
};

}  // namespace korvanel::front
