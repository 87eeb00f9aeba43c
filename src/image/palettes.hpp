// The colours each mode shows at power-on, and palettes as programs save them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/kind.hpp"
#include "image/picture.hpp"

namespace korvanel::image {

// A 6-bit DAC value (0-63) as 8 bits: v * 255 / 63, rounded, so 21, 42 and 63 give 0x55,
// 0xAA and 0xFF, as the 16 colours are.
std::uint8_t DacTo8Bits(int value);

// The EGA's 16 colours through its power-on palette registers (also the CGA's, the Tandy's
// and the text modes' colours).
Palette EgaDefaultColours();

// The 256-colour mode's DAC at power-on: the 16 colours, 16 greys, then nine rings of 24
// hues (blue through red and green back to blue) at three intensities, each at three
// saturations, and 8 black.
Palette Vga256DefaultPalette();

// The CGA's four-colour palette: colour 0 black, then green, red, brown (palette 0) or cyan,
// magenta, light grey (palette 1), bright with the intensity bit.
Palette CgaFourColours(const CgaPalette& cga);

// The colours of a mode: CgaFourColours for kCgaFour, black and bright white for kCgaTwo.
Palette ModePalette(ModeColours colours, const CgaPalette& cga);

// A palette file as programs save one, as a BSAVE file or raw: 256 x (R, G, B) as 16-bit
// words of 0-63 (1536 bytes, an INTEGER array), or as bytes (768, a DAC file; bytes above 63
// are taken as 8-bit values); 16 x (R, G, B) likewise (96 or 48 bytes); or 16 EGA palette
// register values 0-63 (16 bytes, 17 with the border's, or 32 as words). Throws Error for
// anything else, saying what sizes it takes.
Palette ParsePaletteFile(std::span<const std::uint8_t> bytes);

// What a palette file was read as, for info: "256 colours, red, green and blue as words".
struct PaletteForm {
  std::size_t entries = 0;
  std::string what;
};
// The form of palette data, or entries 0 when they are none of them.
PaletteForm PaletteFormOf(std::span<const std::uint8_t> data);

}  // namespace korvanel::image
