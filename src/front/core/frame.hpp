// Frame conversion: the emulated screen, in either mode, as pixels. One routine for the PNG
// shots, the window and the terminal.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "pc/host.hpp"

namespace korvanel::front {

inline constexpr int kFrameWidth = 640;
inline constexpr int kFrameHeight = 350;
inline constexpr std::size_t kFramePixels = kFrameWidth * kFrameHeight;

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// The colour an EGA palette register value (6-bit rgbRGB) shows: each channel 0x55 for its
// secondary bit plus 0xAA for its primary bit.
constexpr Rgb EgaColour(std::uint8_t value) {
  auto channel = [value](int primary, int secondary) {
    return static_cast<std::uint8_t>(((value >> primary) & 1) * 0xAA +
                                     ((value >> secondary) & 1) * 0x55);
  };
  return {channel(2, 5), channel(1, 4), channel(0, 3)};
}

// Whether the view shows a picture in place of the planes (pc::PictureView).
bool HasPicture(const pc::ScreenView& view);

// Colour numbers 0-15 of every pixel, 640 x 350, row by row. Text mode is drawn with the
// view's font, cell (r, c) at pixel (8(c-1), h(r-1)), with no cursor; rows below the text
// are colour 0. A picture view is drawn over the whole frame, each colour as the nearest
// of the view's sixteen.
void RenderColourNumbers(const pc::ScreenView& view, std::span<std::uint8_t, kFramePixels> out);

// RGB bytes of every pixel, 640 x 350 x 3, each pixel the colour of its palette register;
// a picture view's pixels over the whole frame, each row and column repeated to fill it.
void ConvertFrame(const pc::ScreenView& view, std::span<std::uint8_t, kFramePixels * 3> out);

}  // namespace korvanel::front
