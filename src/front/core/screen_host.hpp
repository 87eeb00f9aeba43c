// Where a person sees the PC: a window or the terminal, chosen the same way for korvanel and
// `bax view`. Each lives in a module of its own (korvanel-window.so, korvanel-terminal.so),
// loaded only when chosen, so that a headless run or `bax info` loads neither SDL2 nor
// libchafa nor what they pull in.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "front/core/frame.hpp"
#include "front/core/options.hpp"
#include "front/core/shots.hpp"
#include "pc/host.hpp"

namespace korvanel::front {

// A host that shows the PC and takes its keys from a person.
class ScreenHost : public pc::Host {
 public:
  // After the program has ended, while the PC still holds its last screen: the terminal
  // shows it as the PC left it and gives the terminal back. The window has nothing to do.
  virtual void Leave(pc::HostLink&) {}
  // A finished frame shown in place of the PC's screen from now on, for a picture of a mode
  // the EGA has not (bax view); nothing gives the screen back to the PC. The window shows it
  // in the 4:3 shape as any frame, the terminal as a picture or a mosaic. It must stay valid
  // while it is shown.
  virtual void ShowFrame(std::optional<ConstRgbFrame> frame) = 0;
};

struct ScreenOptions {
  Frontend frontend = Frontend::kAuto;  // kWindow, kTerminal or kAuto
  ShotOptions shots;
  // The window's.
  Aspect aspect = Aspect::kFourThree;
  int scale = 0;  // 0: the largest whole scale that fits the desktop
  bool fullscreen = false;
  std::string title = "korvanel";
  // The terminal's.
  TerminalGraphics terminal_graphics = TerminalGraphics::kAuto;
};

struct OpenedScreen {
  enum class Failure { kNone, kWindow, kTerminal, kNowhere };
  std::unique_ptr<ScreenHost> host;
  Frontend frontend = Frontend::kAuto;  // the one that opened
  Failure failure = Failure::kNone;
  std::string error;  // one line, for kWindow and kTerminal
};

// A window when asked for, or when there is a display; else the terminal when asked for, or
// when standard input and output are one; else nothing (kNowhere). A window that cannot open
// falls back to the terminal only when neither was asked for.
OpenedScreen OpenScreenHost(const ScreenOptions& options);

// The entry point each frontend module exports (korvanel_open_window, korvanel_open_terminal):
// a new host, or nothing with a one-line reason when it cannot open.
using OpenScreenFunction = ScreenHost* (*)(const ScreenOptions& options, std::string& error);

}  // namespace korvanel::front
