// GET blocks of the packed-pixel modes: the 256-colour mode (8 bits a pixel), the Tandy's
// 16-colour modes (4), the CGA's four-colour (2) and two-colour (1) modes. A block is an
// unsigned 16-bit width field counting the bits of a row (8 times the pixels in the
// 256-colour mode, 4 times in the Tandy's), a 16-bit height, then each row as
// ceil(width field / 8) bytes, the leftmost pixel in the high bits of the first byte and the
// unused bits of a row's last byte 0. So a block of every one of these modes with the same
// header takes the same bytes, and only its pixels tell the modes apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/picture.hpp"

namespace korvanel::image {

struct PackedMode {
  int bits;       // a pixel
  int max_width;  // pixels: the mode's screen
  int max_height;
};

// 4 + height * ceil(width field / 8), in 64 bits so that any header is safe to size.
constexpr std::uint64_t PackedBlockBytes(std::uint64_t width_field, std::uint64_t height) {
  return 4 + height * ((width_field + 7) / 8);
}

// Why a header cannot be a block of the mode, or nothing when it can: a width field a
// whole number of pixels, at least 1 x 1 and no larger than the mode's screen.
std::optional<std::string> WhyNotAPackedBlock(const PackedMode& mode, std::uint32_t width_field,
                                              std::uint32_t height);

// The pixels of the block whose header is at `start`; bytes beyond the data read as 0.
Picture DecodePackedBlock(std::span<const std::uint8_t> data, std::size_t start, int bits);

// Rows of packed pixels, `row_bytes` apart from `start`, into a picture of width x height;
// bytes beyond the data read as 0.
void UnpackRows(std::span<const std::uint8_t> data, std::size_t start, std::size_t row_bytes,
                int bits, Picture& picture);

// The block of a picture whose colours fit the bits.
std::vector<std::uint8_t> EncodePackedBlock(const Picture& picture, int bits);

// One row of a picture as packed pixels, into `out`, which holds ceil(width * bits / 8) bytes.
void PackRow(const Picture& picture, int y, int bits, std::span<std::uint8_t> out);

}  // namespace korvanel::image
