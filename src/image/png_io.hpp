// PNG files, read and written by code of our own (png_io.cpp, and the zlib streams of
// png_zlib.hpp), the same in the native programs and the web page: any colour type and bit
// depth in, 8-bit RGBA out; indexed pictures out, 8 or 4 bits a pixel (bax's pictures and
// korvanel's shots).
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

// Decodes a PNG held in memory. Error for what is not a readable PNG (a critical
// chunk's bad CRC, a bad Adler-32, a file or stream cut short, a palette index beyond the
// palette...), and refuses a picture larger than max_width x max_height before anything is
// allocated for its pixels. 16-bit samples are scaled to 8 with rounding (0x5555 reads as
// 0x55), low depths widened (a 4-bit grey 5 reads as 0x55), tRNS becomes alpha; gamma and
// the other ancillary chunks are ignored.
Result<RgbaImage> DecodePng(std::span<const std::uint8_t> bytes, int max_width, int max_height);

// Error, in the words DecodePng refuses it with, for a picture larger than
// max_width x max_height.
inline Result<void> RefuseLargerThan(std::uint64_t width, std::uint64_t height, int max_width,
                                     int max_height) {
  if (width > static_cast<std::uint64_t>(max_width))
    return Error("the picture is " + std::to_string(width) + " pixels wide; at most " +
                 std::to_string(max_width) + " fit the screen");
  if (height > static_cast<std::uint64_t>(max_height))
    return Error("the picture is " + std::to_string(height) + " pixels high; at most " +
                 std::to_string(max_height) + " fit the screen");
  return {};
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

// Rows are written unfiltered either way, as suits palette pictures.
enum class PngCompression {
  kDefault,  // lazy matching over long chains: about as small as zlib's default level
  // The first match over short chains: screens, mostly wide runs of one colour, come out
  // small for a small part of the time.
  kQuick,
};

// Encodes an indexed PNG; Error for a picture of no pixels, a depth other than 8 or
// 4, a palette of no colours or more than the depth holds, or an index beyond the palette.
Result<std::vector<std::uint8_t>> EncodePng(const IndexedRows& picture,
                                            PngCompression compression = PngCompression::kDefault);

// The same for one byte a pixel, row by row, at the default compression.
Result<std::vector<std::uint8_t>> EncodeIndexedPng(int width, int height,
                                                   std::span<const std::uint8_t> indices,
                                                   std::span<const Rgb> palette);

// An RGBA picture, 4 bytes a pixel row by row, as an 8-bit RGBA PNG, each row under the
// filter that suits it best; Error for a picture of no pixels or the wrong number of
// bytes.
Result<std::vector<std::uint8_t>> EncodeRgbaPng(int width, int height,
                                                std::span<const std::uint8_t> rgba);

}  // namespace korvanel::image
