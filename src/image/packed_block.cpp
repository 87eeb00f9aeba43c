/*
 * Checks, unpacks and packs blocks of pixels that share bytes, 8 / bits to a byte. A header is
 * judged by WhyNotAPackedBlock, which DecodePackedBlock does not call itself; decoding reads the
 * two header words and leaves the rows to UnpackRows. EncodePackedBlock goes the other way, sizing
 * a zeroed block, writing the header and filling each row through PackRow.
 */
#include "image/packed_block.hpp"

#include "image/sheet.hpp"

namespace korvanel::image {

std::optional<std::string> WhyNotAPackedBlock(const PackedMode& mode, std::uint32_t width_field,
                                              std::uint32_t height) {
  const std::string header = std::to_string(width_field) + "x" + std::to_string(height);
  // Zero has to be caught here, since 0 passes the remainder test below as a whole number of
  // pixels.
  if (width_field == 0 || height == 0) return "a block header of " + header + " holds no pixels";
  if (width_field % static_cast<std::uint32_t>(mode.bits) != 0)
    return "a width field of " + std::to_string(width_field) + " bits is no whole number of " +
           std::to_string(mode.bits) + "-bit pixels";
  const std::uint32_t width = width_field / static_cast<std::uint32_t>(mode.bits);
  if (width > static_cast<std::uint32_t>(mode.max_width) ||
      height > static_cast<std::uint32_t>(mode.max_height))
    return "a block of " + std::to_string(width) + "x" + std::to_string(height) +
           " pixels is larger than the " + std::to_string(mode.max_width) + "x" +
           std::to_string(mode.max_height) + " screen";
  return std::nullopt;
}

void UnpackRows(std::span<const std::uint8_t> data, std::size_t start, std::size_t row_bytes,
                int bits, Picture& picture) {
  const int per_byte = 8 / bits;
  const std::uint8_t mask = static_cast<std::uint8_t>((1 << bits) - 1);
  for (int y = 0; y < picture.height; ++y) {
    const std::size_t row = start + static_cast<std::size_t>(y) * row_bytes;
    for (int x = 0; x < picture.width; ++x) {
      const std::size_t at = row + static_cast<std::size_t>(x / per_byte);
      // A pixel past the end of the data is left as the picture had it, which is 0 in the fresh
      // picture DecodePackedBlock passes.
      if (at >= data.size()) continue;
      // At 2 bits, pixel 5 lies in byte 1 as its second pixel, so the shift is 8 - 2 - 1 * 2 = 4.
      const int shift = 8 - bits - (x % per_byte) * bits;
      picture.at(x, y) = static_cast<std::uint8_t>(data[at] >> shift & mask);
    }
  }
}

Picture DecodePackedBlock(std::span<const std::uint8_t> data, std::size_t start, int bits) {
  const std::uint16_t width_field = WordAt(data, start);
  Picture picture(width_field / bits, WordAt(data, start + 2));
  UnpackRows(data, start + 4, (width_field + 7u) / 8u, bits, picture);
  return picture;
}

// Pixels are ORed in, so the row must arrive zeroed, as EncodePackedBlock's new vector is; colour
// bits above the mask are dropped.
void PackRow(const Picture& picture, int y, int bits, std::span<std::uint8_t> out) {
  const int per_byte = 8 / bits;
  const int mask = (1 << bits) - 1;
  for (int x = 0; x < picture.width; ++x)
    out[static_cast<std::size_t>(x / per_byte)] |=
        static_cast<std::uint8_t>((picture.at(x, y) & mask) << (8 - bits - (x % per_byte) * bits));
}

std::vector<std::uint8_t> EncodePackedBlock(const Picture& picture, int bits) {
  const std::uint32_t width_field = static_cast<std::uint32_t>(picture.width * bits);
  const std::size_t row_bytes = (width_field + 7) / 8;
  std::vector<std::uint8_t> block(
      static_cast<std::size_t>(PackedBlockBytes(width_field, picture.height)));
  // Low byte first: 320 pixels of 8 bits give 2560, or 0x0A00, stored as 00 0A.
  block[0] = static_cast<std::uint8_t>(width_field & 0xFF);
  block[1] = static_cast<std::uint8_t>(width_field >> 8);
  block[2] = static_cast<std::uint8_t>(picture.height & 0xFF);
  block[3] = static_cast<std::uint8_t>(picture.height >> 8);
  for (int y = 0; y < picture.height; ++y)
    PackRow(picture, y, bits,
            std::span<std::uint8_t>(block).subspan(4 + static_cast<std::size_t>(y) * row_bytes,
                                                   row_bytes));
  return block;
}

}  // namespace korvanel::image
