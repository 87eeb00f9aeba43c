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

// A palette file as programs save one, as a BSAVE file or raw: 16 to 256 x (R, G, B) of
// 0-63 as 16-bit words (an INTEGER array, 1536 bytes for all 256) or as bytes (768), one of
// them kBrightValue or more, with up to kPaletteSlack bytes after them (an array a little larger
// than its colours); 256 or 16 x (R, G, B) as bytes of 0-255 (768 or 48 bytes); or 16 EGA palette
// register values 0-63 (16 bytes, 17 with the border's, or 32 as words). Error for anything
// else, saying what sizes it takes.
Result<Palette> ParsePaletteFile(std::span<const std::uint8_t> bytes);

inline constexpr std::size_t kPaletteSlack = 15;
// A table of red, green and blue of 0-63 is a palette only with a value of at least this in
// it: small numbers of other tables (character widths, say) fit the form too, and a palette
// programs show has a bright colour.
inline constexpr int kBrightValue = 32;

// What palette data hold, for info: "256 colours, red, green and blue as words of 0-63".
struct PaletteForm {
  std::size_t entries = 0;  // 0: none of the forms
  std::size_t step = 1;     // bytes a value: 2 for words
  bool six_bit = true;      // values of 0-63, the DAC's
  bool registers = false;   // EGA palette register values, one a colour
  std::size_t slack = 0;    // bytes after the colours
  std::string what;
};
PaletteForm PaletteFormOf(std::span<const std::uint8_t> data);

}  // namespace korvanel::image
