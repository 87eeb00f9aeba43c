// Image blocks of the 16-colour planar modes, as GET writes them into an integer array:
// unsigned 16-bit width and height, then each pixel row as four plane rows (planes 0 to 3)
// of ceil(width / 8) bytes, leftmost pixel in bit 7, unused low bits of a row's last byte 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/picture.hpp"
#include "image/result.hpp"

namespace korvanel::image {

inline constexpr std::size_t kBlockHeaderBytes = 4;
// The largest picture the planar modes show: 640 x 350 (EGA) or 640 x 480 (VGA).
inline constexpr int kMaxBlockWidth = 640;
inline constexpr int kMaxBlockHeight = 480;

// 4 + height * 4 * ceil(width / 8); computed in 64 bits so any header is safe to size.
constexpr std::uint64_t BlockBytes(std::uint64_t width, std::uint64_t height) {
  return kBlockHeaderBytes + height * 4 * ((width + 7) / 8);
}

// Why a block header of this width and height cannot be a 16-colour block, or nothing when
// it can: at least 1 x 1, at most 640 x 480, and no more than one BSAVE file holds.
std::optional<std::string> WhyNotABlock(std::uint32_t width, std::uint32_t height);

// Where a block lies in a file's data.
struct BlockPlace {
  int width = 0;
  int height = 0;
  std::size_t start = 0;      // offset of the block header in the data
  std::size_t bytes = 0;      // the block's size by its header
  std::size_t available = 0;  // how many of those bytes the data hold
  bool complete() const { return available == bytes; }
};

// The blocks that lie one after another from the start of the data. The first may run past
// the end of the data (its missing tail reads as zeros, as in the zeroed array that loads
// such a file); each later one must lie wholly within the data, and the list ends at the
// first header that cannot be a block. Error when the first header cannot be one,
// and for data saved from a text screen's segment, naming it a text-screen dump.
Result<std::vector<BlockPlace>> FindBlocks(std::span<const std::uint8_t> data,
                                           std::uint16_t segment);

// The size of a block with this header, or nothing when it cannot be one.
std::optional<std::size_t> PlanarBlockSize(std::uint16_t width, std::uint16_t height);

// The pixels of a block; bytes beyond the data are taken as 0.
Picture DecodeBlock(std::span<const std::uint8_t> data, const BlockPlace& place);

// The block of a picture, unused bits 0. The picture must satisfy WhyNotABlock.
std::vector<std::uint8_t> EncodeBlock(const Picture& picture);

}  // namespace korvanel::image
