// PNG files through libpng: any colour type and bit depth in, 8-bit RGBA out; 8-bit indexed
// pictures out.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/rgb.hpp"

namespace korvanel::image {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, row by row
};

// Decodes a PNG held in memory. Throws Error for what is not a readable PNG, and refuses a
// picture larger than max_width x max_height before its pixels are allocated.
RgbaImage DecodePng(std::span<const std::uint8_t> bytes, int max_width, int max_height);

// For the PNG fuzz target only, never the tool: chunks are read whatever their CRC and
// Adler-32 checksums, so that mutated inputs reach the decoder beyond their first chunk.
void IgnorePngChecksumsForFuzzing();

// Encodes an indexed PNG: one byte a pixel, each an index into the palette.
std::vector<std::uint8_t> EncodeIndexedPng(int width, int height,
                                           std::span<const std::uint8_t> indices,
                                           std::span<const Rgb> palette);

}  // namespace korvanel::image
