// bax view: a block shown on the emulated PC's screen, put as PUT puts it, in a window or in
// the terminal, chosen as korvanel chooses its frontend.
#pragma once

#include <filesystem>
#include <ostream>

#include "bax/bsave_file.hpp"
#include "front/core/options.hpp"

namespace korvanel::bax {

// There is no window or terminal to show the block in; bax exits with 2 for it.
class NoDisplay : public Error {
 public:
  using Error::Error;
};

// Shows the first block of the file centred on the 640 x 350 screen until a key is pressed
// (or the window is closed). `frontend` is kWindow, kTerminal or kAuto: a window when there
// is a display, else the terminal when standard input and output are one. Throws Error when
// the file holds no block that fits the screen, and NoDisplay when neither can be opened.
// A block the file holds only in part is shown with its tail as colour 0, and topng's
// warning goes to `err`.
void View(const std::filesystem::path& file, front::Frontend frontend, std::ostream& err);

}  // namespace korvanel::bax
