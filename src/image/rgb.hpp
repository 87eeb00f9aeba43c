// A colour as a display shows it, and the colour an EGA palette register value gives.
#pragma once

#include <cstdint>

namespace korvanel::image {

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

}  // namespace korvanel::image
