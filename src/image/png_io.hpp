// PNG files through libpng: any colour type and bit depth in, 8-bit RGBA out; indexed
// pictures out, 8 or 4 bits a pixel (bax's pictures and korvanel's shots).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/bsave_file.hpp"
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

// Throws Error, in the words DecodePng refuses it with, for a picture larger than
// max_width x max_height.
inline void RefuseLargerThan(std::uint64_t width, std::uint64_t height, int max_width,
                             int max_height) {
  if (width > static_cast<std::uint64_t>(max_width))
    throw Error("the picture is " + std::to_string(width) + " pixels wide; at most " +
                std::to_string(max_width) + " fit the screen");
  if (height > static_cast<std::uint64_t>(max_height))
    throw Error("the picture is " + std::to_string(height) + " pixels high; at most " +
                std::to_string(max_height) + " fit the screen");
}

// For the PNG fuzz target only, never the tool: chunks are read whatever their CRC and
// Adler-32 checksums, so that mutated inputs reach the decoder beyond their first chunk.
void IgnorePngChecksumsForFuzzing();

// An indexed picture to encode: a row a pointer, each `width` indexes into the palette at
// `bit_depth` bits (8, or 4 with the left pixel in the high four bits).
struct IndexedRows {
  int width = 0;
  int bit_depth = 8;
  std::span<const std::uint8_t* const> rows;
  std::span<const Rgb> palette;
};

enum class PngCompression {
  kDefault,  // libpng's row filters and zlib level
  // Unfiltered rows at a low zlib level: screens, mostly wide runs of one colour, come out
  // small for a small part of the time.
  kQuick,
};

// Encodes an indexed PNG; throws Error for what libpng refuses.
std::vector<std::uint8_t> EncodePng(const IndexedRows& picture,
                                    PngCompression compression = PngCompression::kDefault);

// The same for one byte a pixel, row by row, at libpng's defaults.
std::vector<std::uint8_t> EncodeIndexedPng(int width, int height,
                                           std::span<const std::uint8_t> indices,
                                           std::span<const Rgb> palette);

}  // namespace korvanel::image
