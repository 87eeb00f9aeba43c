// The window module's entry point, loaded by the core when a window is chosen.
#include "front/core/screen_host.hpp"
#include "front/window/window.hpp"

extern "C" __attribute__((visibility("default"))) korvanel::front::ScreenHost* korvanel_open_window(
    const korvanel::front::ScreenOptions& options, std::string& error) {
  korvanel::front::WindowOptions window;
  window.aspect = options.aspect;
  window.scale = options.scale;
  window.fullscreen = options.fullscreen;
  window.shots = options.shots;
  window.title = options.title;
  return korvanel::front::WindowHost::Open(window, error).release();
}
