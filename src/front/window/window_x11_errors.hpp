// Errors from the X server about the window after it is gone, which must not end the program.
//
// SDL's X11 driver, blocked in its event wait, answers each event it queues with a wake-up
// message that it sends to the window over a second connection to the X server. The server
// keeps the order of requests only within one connection: a busy server can handle that
// message after the window has been destroyed over the first, and answer BadWindow. SDL_Quit
// reads that answer as it closes the second connection, and Xlib's default error handler then
// ends the process with exit code 1 in place of the window's own exit code. No order of our
// calls avoids it, so while the window frontend runs, an error handler of ours ignores the
// errors that name the window once it is going, and passes every other error to the handler
// that was there before it.
#pragma once

#include <SDL.h>

namespace korvanel::front {

class GoneWindowErrors {
 public:
  // Installs the handler. Made before SDL_Init: SDL's own handler, which it puts in front,
  // passes errors on to it, and SDL_Quit gives it back before closing its connections.
  GoneWindowErrors();
  // Gives the handler back to the one before; after SDL_Quit.
  ~GoneWindowErrors();
  GoneWindowErrors(const GoneWindowErrors&) = delete;
  GoneWindowErrors& operator=(const GoneWindowErrors&) = delete;

  // From now on, BadWindow and BadDrawable naming the window are ignored: called just before
  // the window is destroyed. Nothing when the window is not on an X display.
  void WindowGoes(SDL_Window* window);
  // The same for the X window of that id.
  void WindowGoes(unsigned long x_window);
};

}  // namespace korvanel::front
