// The terminal module's entry point, loaded by the core when the terminal is chosen.
#include "front/core/screen_host.hpp"
#include "front/terminal/terminal.hpp"

extern "C" __attribute__((visibility("default"))) korvanel::front::ScreenHost*
korvanel_open_terminal(const korvanel::front::ScreenOptions& options, std::string& error) {
  korvanel::front::TerminalOptions terminal;
  terminal.graphics = options.terminal_graphics;
  terminal.shots = options.shots;
  return korvanel::front::TerminalHost::Open(terminal, error).release();
}
