// Where the GET blocks of an array lie: one after another, each with its own header, or
// several of one size at a stride. Real programs keep sprite sheets in three layouts: back
// to back; padded to the stride their loader computes, ((w * h) \ 2 + 3) words for a
// 256-colour block (one spare word after each); and a fixed stride of their own. The first
// two are found by trying them, the third by where the first header comes again: a few
// words after the block, or anywhere when the blocks at that stride fill the data to their
// end; --stride names any stride by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/image_block.hpp"

namespace korvanel::image {

// The size of a block with this header, or nothing when the header cannot be one.
using BlockSize =
    std::function<std::optional<std::size_t>(std::uint16_t width_field, std::uint16_t height)>;

struct Sheet {
  std::vector<BlockPlace> blocks;  // width holds the header's width field
  std::size_t stride = 0;          // 0: back to back
  std::string layout;              // for info: "every 286 bytes (the loader's stride)"
};

// The blocks of the data by the layout that finds the most; the first block may run past
// the end of the data, the others lie wholly within it. The first header must be one:
// call only when size_of accepts it.
Sheet FindSheet(std::span<const std::uint8_t> data, const BlockSize& size_of,
                std::optional<std::size_t> stride);

// Whether the blocks of a sheet account for every one of `size` bytes: the last ends the data,
// or, at a stride, the data end within its stride.
bool Fills(const Sheet& sheet, std::size_t size);

// Blocks one after another, each with a header of its own, to the first that is no block
// or is cut short (the first may run past the end of the data).
std::vector<BlockPlace> BackToBack(std::span<const std::uint8_t> data, const BlockSize& size_of);

// The header words at a place in the data.
std::uint16_t WordAt(std::span<const std::uint8_t> data, std::size_t at);

}  // namespace korvanel::image
