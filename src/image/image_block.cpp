/*
 * Checks, finds, decodes and encodes 16-colour planar blocks. WhyNotABlock is the single test of a
 * header's width and height: FindBlocks uses its text for the error on the first header, and
 * PlanarBlockSize turns its answer into a size or nothing, which BackToBack takes as its rule for
 * stepping through the data. A BlockPlace from that list then goes to DecodeBlock, while
 * EncodeBlock lays a picture out in the same form.
 */
#include "image/image_block.hpp"

#include <algorithm>

#include "image/bsave_file.hpp"
#include "image/sheet.hpp"

namespace korvanel::image {

namespace {

// Segments of the colour and monochrome text screens: a file saved from there is a dump of
// characters and attributes.
bool IsTextScreenSegment(std::uint16_t segment) {
  return segment == 0xB800 || segment == 0xB000;
}

}  // namespace

std::optional<std::string> WhyNotABlock(std::uint32_t width, std::uint32_t height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width == 0 || height == 0) return "a block header of " + size + " holds no pixels";
  if (width > kMaxBlockWidth || height > kMaxBlockHeight)
    return "a block header of " + size + " is larger than any 16-colour screen (640x480)";
  // The screen limits alone do not bound the bytes: 640x480 passes them yet takes 4 + 480 * 4 * 80
  // = 153604.
  if (BlockBytes(width, height) > kBsaveMaxData)
    return "a " + size + " block takes " + std::to_string(BlockBytes(width, height)) +
           " bytes, more than one BSAVE file holds";
  return std::nullopt;
}

Result<std::vector<BlockPlace>> FindBlocks(std::span<const std::uint8_t> data,
                                           std::uint16_t segment) {
  // Memory of a text screen never holds a planar block, whatever its first words say.
  if (IsTextScreenSegment(segment)) return Error("a text-screen dump, not an image block");
  // Must come before the WordAt calls, which read bytes 0 to 3.
  if (data.size() < kBlockHeaderBytes)
    return Error("not an image block: " + std::to_string(data.size()) +
                 " data bytes cannot hold the 4-byte block header");
  if (const auto why = WhyNotABlock(WordAt(data, 0), WordAt(data, 2)))
    return Error("not an image block: " + *why);
  return BackToBack(data, PlanarBlockSize);
}

std::optional<std::size_t> PlanarBlockSize(std::uint16_t width, std::uint16_t height) {
  if (WhyNotABlock(width, height)) return std::nullopt;
  return static_cast<std::size_t>(BlockBytes(width, height));
}

Picture DecodeBlock(std::span<const std::uint8_t> data, const BlockPlace& place) {
  Picture picture(place.width, place.height);
  const std::size_t plane_row = (static_cast<std::size_t>(place.width) + 7) / 8;
  // Ends at the bytes the data hold, not at the size the header claims, so a cut-off block is
  // never read past its data.
  const std::size_t end = place.start + place.available;
  std::size_t at = place.start + kBlockHeaderBytes;
  for (int y = 0; y < place.height; ++y)
    for (int plane = 0; plane < 4; ++plane, at += plane_row)
      for (int x = 0; x < place.width; ++x) {
        const std::size_t byte_at = at + static_cast<std::size_t>(x) / 8;
        if (byte_at >= end) continue;
        // Pixel 10 is bit 5 of the row's second byte; set in plane 2, it adds 4 to the colour.
        if (data[byte_at] >> (7 - x % 8) & 1)
          picture.at(x, y) |= static_cast<std::uint8_t>(1 << plane);
      }
  return picture;
}

std::vector<std::uint8_t> EncodeBlock(const Picture& picture) {
  const std::size_t plane_row = (static_cast<std::size_t>(picture.width) + 7) / 8;
  // The vector starts as zeros and the loop only sets bits, which keeps the unused low bits 0.
  std::vector<std::uint8_t> block(
      static_cast<std::size_t>(BlockBytes(picture.width, picture.height)));
  // Low byte first: a width of 640 (0x0280) is stored as 80 02.
  block[0] = static_cast<std::uint8_t>(picture.width & 0xFF);
  block[1] = static_cast<std::uint8_t>(picture.width >> 8);
  block[2] = static_cast<std::uint8_t>(picture.height & 0xFF);
  block[3] = static_cast<std::uint8_t>(picture.height >> 8);
  std::size_t at = kBlockHeaderBytes;
  for (int y = 0; y < picture.height; ++y)
    for (int plane = 0; plane < 4; ++plane, at += plane_row)
      for (int x = 0; x < picture.width; ++x)
        if (picture.at(x, y) >> plane & 1)
          block[at + static_cast<std::size_t>(x) / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  return block;
}

}  // namespace korvanel::image
