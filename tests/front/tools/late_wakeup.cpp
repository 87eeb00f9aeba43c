// Preloaded (LD_PRELOAD) into a window's process by the end-to-end run of its close: SDL's
// X11 driver, blocked in its event wait, answers each event it queues with a wake-up message
// that it sends to the window over a second connection to the X server. This library holds
// those messages back in that connection's output until the connection is closed (at
// SDL_Quit), after the window is destroyed over the first: the order in which a busy X server
// may handle them, every time in place of now and then. The first time it holds one back it
// creates the file that KORVANEL_LATE_WAKEUP names, so the run can tell that it did.
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

Display* held = nullptr;  // the connection whose output is held back

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool IsWakeUp(Display* display, const XEvent& event) {
  if (event.type != ClientMessage) return false;
  char* name = XGetAtomName(display, event.xclient.message_type);
  const bool wake_up = name != nullptr && std::strcmp(name, "_SDL_WAKEUP") == 0;
  if (name != nullptr) XFree(name);
  return wake_up;
}

}  // namespace

extern "C" Status XSendEvent(Display* display, Window window, Bool propagate, long mask,
                             XEvent* event) {
  static const auto next = Next<Status (*)(Display*, Window, Bool, long, XEvent*)>("XSendEvent");
  if (held == nullptr && IsWakeUp(display, *event)) {
    held = display;
    if (const char* mark = std::getenv("KORVANEL_LATE_WAKEUP")) {
      const int fd = open(mark, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) close(fd);
    }
  }
  return next(display, window, propagate, mask, event);
}

extern "C" int XFlush(Display* display) {
  static const auto next = Next<int (*)(Display*)>("XFlush");
  return display == held ? 1 : next(display);
}
