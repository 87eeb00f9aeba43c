// Frame conversion: the emulated screen, in either mode, as pixels. One routine for the PNG
// shots, the window and the terminal.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "image/rgb.hpp"
#include "pc/host.hpp"

namespace korvanel::front {

inline constexpr int kFrameWidth = 640;
inline constexpr int kFrameHeight = 350;
inline constexpr std::size_t kFramePixels = kFrameWidth * kFrameHeight;

// The frontends name the colour type as their own.
using image::EgaColour;
using image::Rgb;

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
