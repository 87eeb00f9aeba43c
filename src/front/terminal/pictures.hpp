// The terminal's picture protocols: a picture as sixels (drawn by chafa) or by the kitty
// graphics protocol, and taking a shown picture away, each written once here. Inside tmux a
// kitty sequence goes wrapped, so that tmux passes it on to the terminal it runs in.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "front/core/options.hpp"

namespace korvanel::front {

// Where a picture goes: over columns x rows cells from the cursor, each cell this many pixels.
struct PictureCells {
  int columns = 0, rows = 0;
  int cell_width = 0, cell_height = 0;
  bool operator==(const PictureCells&) const = default;
};

class PictureWriter {
 public:
  // `protocol` is kSixel or kKitty; for any other Remove gives nothing.
  PictureWriter(TerminalGraphics protocol, bool tmux) : protocol_(protocol), tmux_(tmux) {}

  // What shows a width x height RGB picture in place of the one shown before.
  std::string Show(std::span<const std::uint8_t> rgb, int width, int height,
                   const PictureCells& cells) const;
  // What takes a shown picture away: kitty's deletion. Sixels are cells the terminal clears
  // like any others, so for them nothing.
  std::string Remove() const;

 private:
  std::string Wrapped(std::string_view sequence) const;

  TerminalGraphics protocol_;
  bool tmux_;
};

// tmux passes a sequence on to the terminal it runs in when it is wrapped so.
std::string ThroughTmux(std::string_view sequence);

// The kitty graphics protocol's command that shows a width x height RGB picture over
// columns x rows cells from the cursor, which stays where it is: the pixels zlib-compressed,
// in base64, in pieces of at most 4096 characters, and no answer asked for.
std::string KittyPicture(std::span<const std::uint8_t> rgb, int width, int height, int columns,
                         int rows);

// The picture as one sixel image over the cells, drawn by chafa without dithering.
std::string SixelPicture(std::span<const std::uint8_t> rgb, int width, int height,
                         const PictureCells& cells);

}  // namespace korvanel::front
