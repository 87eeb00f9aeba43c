// The adapter's character fonts in code-page-437 order: 256 glyphs, one byte per pixel row,
// top row first, bit 7 the leftmost pixel. Made by tools/fonts/make_fonts.py; see
// tools/fonts/README.md for where the glyphs come from.
#pragma once

#include <array>
#include <cstdint>

namespace korvanel::pc {

inline constexpr int kGlyphCount = 256;

extern const std::array<std::uint8_t, kGlyphCount * 14> kFont8x14;
extern const std::array<std::uint8_t, kGlyphCount * 8> kFont8x8;

}  // namespace korvanel::pc
