// bax view: a file's picture shown on the emulated PC, in a window or in the terminal, chosen
// as korvanel chooses its frontend. A 16-colour block is put on the 640 x 350 screen as PUT
// puts it; a text screen is the PC's text screen; the pictures of other modes, which the EGA
// cannot show, fill the 4:3 screen as their mode does, a block centred on its screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <vector>

#include "front/core/options.hpp"
#include "image/bsave_file.hpp"
#include "image/kind.hpp"

namespace korvanel::bax {

// There is no window or terminal to show the block in; bax exits with 2 for it.
class NoDisplay : public image::Error {
 public:
  using image::Error::Error;
};

// What is shown: the first picture of a reading, in its palette, at its place on its screen.
struct Shown {
  const image::Kind* kind = nullptr;
  image::BsaveFile file;  // its segment tells a monochrome text screen
  image::Reading reading;
  image::Palette palette;
  std::string warnings;  // lines for standard error once the picture has been shown
};

struct ViewOptions {
  // kWindow, kTerminal or kAuto: a window when there is a display, else the terminal when
  // standard input and output are one.
  front::Frontend frontend = front::Frontend::kAuto;
  int scale = 0;  // the window's first size; 0: the largest that fits
};

// A picture of a mode the EGA has not as the frame a frontend shows: 640 x 350 RGB, each of
// the picture's rows and columns repeated to fill it (so that it fills the 4:3 screen as its
// mode does), an index past the palette in the palette's first colour.
std::vector<std::uint8_t> PictureFrame(const image::Picture& picture,
                                       const image::Palette& palette);

// Shows the picture until a key is pressed (or the window is closed). Throws Error when a
// 16-colour block does not fit the screen, and NoDisplay when neither a window nor a
// terminal can be opened. The warnings go to `err`, after the terminal is given back.
void View(const std::filesystem::path& file, const Shown& shown, const ViewOptions& options,
          std::ostream& err);

}  // namespace korvanel::bax
