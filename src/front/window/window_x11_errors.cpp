#include "front/window/window_x11_errors.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

namespace korvanel::front {

namespace {

// Xlib has one error handler a process, called without a context of ours.
XErrorHandler previous_handler = nullptr;
std::atomic<unsigned long> going_window{0};

int IgnoreGoneWindow(Display* display, XErrorEvent* error) {
  const unsigned long going = going_window.load();
  if (going != 0 && error->resourceid == going &&
      (error->error_code == BadWindow || error->error_code == BadDrawable))
    return 0;
  // Xlib names its default handler as the one before when no one had set one.
  return previous_handler != nullptr ? previous_handler(display, error) : 0;
}

}  // namespace

GoneWindowErrors::GoneWindowErrors() {
  going_window.store(0);
  previous_handler = XSetErrorHandler(IgnoreGoneWindow);
}

GoneWindowErrors::~GoneWindowErrors() {
  XSetErrorHandler(previous_handler);
  previous_handler = nullptr;
  going_window.store(0);
}

void GoneWindowErrors::WindowGoes(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
    WindowGoes(info.info.x11.window);
}

void GoneWindowErrors::WindowGoes(unsigned long x_window) {
  going_window.store(x_window);
}

}  // namespace korvanel::front
