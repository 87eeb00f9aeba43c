// Pictures as colour indexes, the palettes that show them, and the shape of the screen a
// picture belongs to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/rgb.hpp"

namespace korvanel::image {

// A picture as colour indexes (0-15 in the 16-colour modes, 0-255 in the 256-colour mode),
// row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  Picture() = default;
  Picture(int w, int h, std::uint8_t colour = 0)
      : width(w),
        height(h),
        pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), colour) {}
  std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool operator==(const Picture&) const = default;
};

// The colour of each index.
using Palette = std::vector<Rgb>;

// The screen of a mode: its pixels fill a 4:3 display, so a pixel is (3 / height) /
// (4 / width) times as tall as it is wide: 96/70 in the EGA's 640 x 350, 1.2 in 320 x 200,
// 0.6 in the Tandy's 160 x 200.
struct ScreenShape {
  int width = 640;
  int height = 350;
  bool operator==(const ScreenShape&) const = default;
};

inline constexpr ScreenShape kEgaScreen{640, 350};

}  // namespace korvanel::image
