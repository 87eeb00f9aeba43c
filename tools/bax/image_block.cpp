/*
 * Finds, decodes and encodes planar image blocks. A block is a 4-byte header, width then height,
 * followed by the rows; each row is stored as four one-bit planes in turn, plane 0 first, the
 * leftmost pixel in the high bit. FindBlocks checks the headers and yields the places DecodeBlock
 * reads from, and EncodeBlock writes the same layout, so the two loops must change together.
 */
#include "bax/image_block.hpp"

#include <algorithm>

#include "bax/bsave_file.hpp"

namespace korvanel::bax {

namespace {

// Low byte first: 0x40, 0x01 reads as 320. The caller must make sure that both bytes exist.
std::uint16_t Word(std::span<const std::uint8_t> data, std::size_t at) {
  return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
}

// Segments of the colour and monochrome text screens: a file saved from there is a dump of
// characters and attributes.
bool IsTextScreenSegment(std::uint16_t segment) {
  return segment == 0xB800 || segment == 0xB000;
}

}  // namespace

// Returns the reason for refusal, or nullopt when the size is acceptable. The last test still
// matters after the screen limit: 640x350 passes that but takes 112004 bytes.
std::optional<std::string> WhyNotABlock(std::uint32_t width, std::uint32_t height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width == 0 || height == 0) return "a block header of " + size + " holds no pixels";
  if (width > kMaxBlockWidth || height > kMaxBlockHeight)
    return "a block header of " + size + " is larger than any 16-colour screen (640x480)";
  if (BlockBytes(width, height) > kBsaveMaxData)
    return "a " + size + " block takes " + std::to_string(BlockBytes(width, height)) +
           " bytes, more than one BSAVE file holds";
  return std::nullopt;
}

std::vector<BlockPlace> FindBlocks(std::span<const std::uint8_t> data, std::uint16_t segment) {
  // Memory of a text screen never holds a planar block, whatever its first words say.
  if (IsTextScreenSegment(segment)) throw Error("a text-screen dump, not an image block");
  std::vector<BlockPlace> blocks;
  std::size_t start = 0;
  while (data.size() - start >= kBlockHeaderBytes) {
    const std::uint16_t width = Word(data, start);
    const std::uint16_t height = Word(data, start + 2);
    const std::optional<std::string> why = WhyNotABlock(width, height);
    // A bad first header condemns the file; a bad later one only ends the list, as leftover array
    // bytes may follow. Zeros there read as 0x0 and stop the search.
    if (blocks.empty() && why) throw Error("not an image block: " + *why);
    if (why) break;
    BlockPlace place;
    place.width = width;
    place.height = height;
    place.start = start;
    place.bytes = static_cast<std::size_t>(BlockBytes(width, height));
    place.available = std::min(place.bytes, data.size() - start);
    // Only the first block may be cut short; a later partial one counts as leftover bytes.
    if (!blocks.empty() && !place.complete()) break;
    blocks.push_back(place);
    start += place.bytes;
    // A short first block puts start past the end, and the loop's unsigned subtraction would then
    // wrap.
    if (start >= data.size()) break;
  }
  // Reached only with fewer than 4 data bytes, when the loop never ran.
  if (blocks.empty())
    throw Error("not an image block: " + std::to_string(data.size()) +
                " data bytes cannot hold the 4-byte block header");
  return blocks;
}

Picture DecodeBlock(std::span<const std::uint8_t> data, const BlockPlace& place) {
  Picture picture(place.width, place.height);
  // Plane rows take whole bytes: a width of 10 needs 2.
  const std::size_t plane_row = (static_cast<std::size_t>(place.width) + 7) / 8;
  const std::size_t end = place.start + place.available;
  std::size_t at = place.start + kBlockHeaderBytes;
  for (int y = 0; y < place.height; ++y)
    for (int plane = 0; plane < 4; ++plane, at += plane_row)
      for (int x = 0; x < place.width; ++x) {
        const std::size_t byte_at = at + static_cast<std::size_t>(x) / 8;
        // Missing bits stay 0 plane by plane: where only planes 0 and 1 of a row are present,
        // colour 15 decodes as 3.
        if (byte_at >= end) continue;
        if (data[byte_at] >> (7 - x % 8) & 1)
          picture.at(x, y) |= static_cast<std::uint8_t>(1 << plane);
      }
  return picture;
}

std::vector<std::uint8_t> EncodeBlock(const Picture& picture) {
  const std::size_t plane_row = (static_cast<std::size_t>(picture.width) + 7) / 8;
  // Starts as zeros, so only set bits are written below and the padding bits at the end of a plane
  // row stay 0.
  std::vector<std::uint8_t> block(
      static_cast<std::size_t>(BlockBytes(picture.width, picture.height)));
  block[0] = static_cast<std::uint8_t>(picture.width & 0xFF);
  block[1] = static_cast<std::uint8_t>(picture.width >> 8);
  block[2] = static_cast<std::uint8_t>(picture.height & 0xFF);
  block[3] = static_cast<std::uint8_t>(picture.height >> 8);
  // Colour 5 at x = 10 sets bit 0x20 in the second byte of planes 0 and 2.
  std::size_t at = kBlockHeaderBytes;
  for (int y = 0; y < picture.height; ++y)
    for (int plane = 0; plane < 4; ++plane, at += plane_row)
      for (int x = 0; x < picture.width; ++x)
        if (picture.at(x, y) >> plane & 1)
          block[at + static_cast<std::size_t>(x) / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  return block;
}

}  // namespace korvanel::bax
