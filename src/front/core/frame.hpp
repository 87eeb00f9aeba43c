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

// Colour numbers 0-15 of every pixel, 640 x 350, row by row. Text mode is drawn with the
// view's font, cell (r, c) at pixel (8(c-1), h(r-1)), with no cursor; rows below the text
// are colour 0.
void RenderColourNumbers(const pc::ScreenView& view, std::span<std::uint8_t, kFramePixels> out);

using RgbFrame = std::span<std::uint8_t, kFramePixels * 3>;
using ConstRgbFrame = std::span<const std::uint8_t, kFramePixels * 3>;
// A pixel a 32-bit word 0x00RRGGBB (bytes blue, green, red, 0): the layout displays take.
using XrgbFrame = std::span<std::uint32_t, kFramePixels>;

// Every pixel in the colour of its palette register, as RGB bytes (640 x 350 x 3) or XRGB
// words, by the fastest of FrameConversions() that this CPU runs.
void ConvertFrame(const pc::ScreenView& view, RgbFrame out);
void ConvertFrame(const pc::ScreenView& view, XrgbFrame out);

// One way of converting a whole frame: the portable one, and on x86 the vector units'. They
// differ only in how they take the screen apart, never in the pixels they give.
struct FrameConversion {
  const char* name;
  bool (*runs)();  // whether this CPU has the instructions it needs
  void (*rgb)(const pc::ScreenView& view, RgbFrame out);
  void (*xrgb)(const pc::ScreenView& view, XrgbFrame out);
};

// Every conversion this build has, the portable one first and the fastest last.
std::span<const FrameConversion> FrameConversions();

}  // namespace korvanel::front
