// The picture in a window of any size, drawn by the window's own nearest-neighbour scaling
// into 32-bit pixels: where it goes, which window pixels show a part of the frame, and which
// parts of the frame changed since the last one. Nothing here needs SDL or a display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "front/core/frame.hpp"
#include "front/core/options.hpp"

namespace korvanel::front {

struct PictureRect {
  int x, y, w, h;
  bool operator==(const PictureRect&) const = default;
};

// Where the 640x350 picture goes in an output of width x height: as large as fits, in the
// aspect's shape, centred, with bars on the sides or at top and bottom.
PictureRect FitPicture(int width, int height, Aspect aspect);

// Where a pixel's red, green and blue bytes go in an output word, and the bits every output
// word has set (an opaque alpha). The default is the frame's own 0x00RRGGBB.
struct PixelPacking {
  int red_shift = 16, green_shift = 8, blue_shift = 0;
  std::uint32_t set_bits = 0;
  bool operator==(const PixelPacking&) const = default;
};

// Rows of 32-bit pixels, `pitch` bytes apart.
struct PictureOutput {
  std::byte* pixels;
  int width, height;
  std::ptrdiff_t pitch;
  PixelPacking packing;
};

using ConstXrgbFrame = std::span<const std::uint32_t, kFramePixels>;

// Draws the output pixels of `area` (clipped to the output; nothing outside it is written):
// where the picture is at `fit`, each pixel is the frame pixel under its centre; elsewhere
// black, the letterbox bars.
void DrawPicture(ConstXrgbFrame frame, PictureRect fit, PictureRect area, const PictureOutput& out);

// The output pixels that show the frame pixels of `part` when the picture is at `fit`; empty
// (w or h 0) when none does, as in an output smaller than the frame.
PictureRect ShownArea(PictureRect part, PictureRect fit);

// The parts of the frame where `next` differs from `shown`, top to bottom: bands of changed
// rows, each as wide as its changes. Bands a few rows apart are one: each part costs one
// request to the display, which outweighs the unchanged rows between them.
std::vector<PictureRect> ChangedParts(ConstXrgbFrame shown, ConstXrgbFrame next);

}  // namespace korvanel::front
