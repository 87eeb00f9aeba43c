// The EGA's sixteen colours, palette lists, and the mapping of true-colour pixels onto the
// colours of any palette (16 or 256 of them).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "image/picture.hpp"
#include "image/result.hpp"
#include "image/rgb.hpp"

namespace korvanel::image {

// Palette register values (6-bit rgbRGB) of colour numbers 0-15.
using PaletteValues = std::array<std::uint8_t, 16>;

// The palette an EGA sets at power-on and at every mode set: the CGA's sixteen colours, with
// brown (colour 6) as 0x14 rather than dark yellow.
inline constexpr PaletteValues kEgaDefaultPalette{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                  0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

PaletteValues DefaultPaletteValues();
Palette PaletteFrom(std::span<const std::uint8_t> values);

// "0,1,2,3,4,5,20,7,56,57,58,59,60,61,62,63": sixteen values 0-63 separated by commas.
// Error otherwise.
Result<PaletteValues> ParsePaletteValues(std::string_view text);
// The same for a list of `count` values (4 for the CGA's four colours, 2 for its two).
Result<std::vector<std::uint8_t>> ParsePaletteList(std::string_view text, std::size_t count);

enum class Dither { kNone, kOrdered, kFloyd, kAtkinson };

// Colour numbers for width x height pixels of wanted colours. A pixel whose colour is one of
// the palette's is that colour number; the others are the nearest colour in OKLab, or
// dithered in linear light: ordered, an 8x8 threshold map choosing among a mix of palette
// colours whose mean is the wanted colour, or by error diffusion along serpentine rows
// (Floyd-Steinberg or Atkinson).
// Exact pixels neither take nor pass on error, so flat areas of palette colours stay flat.
// fixed[i] >= 0 gives pixel i that colour number outright (transparent parts under a mask).
Picture MapToPalette(int width, int height, std::span<const Rgb> wanted,
                     std::span<const std::int16_t> fixed, std::span<const Rgb> palette,
                     Dither dither);

// The nearest palette colour by OKLab distance (the first of equals).
int NearestColour(const Rgb& colour, std::span<const Rgb> palette);

}  // namespace korvanel::image
