/*
 * Turns PNG bytes into 16-colour pictures and image-file bytes, turns pictures back into PNG, and
 * writes the text report on an image file. PictureFromPng blends or masks the pixels and has them
 * mapped to the palette; ImageFileBytes then wraps the result as a block. In the other direction
 * PicturesOf finds and decodes the blocks, and PngFromPicture scales one picture. Nothing is kept
 * between calls.
 */
#include "bax/convert.hpp"

#include <algorithm>
#include <cstdio>

#include "bax/buffers.hpp"
#include "bax/png_io.hpp"

namespace korvanel::bax {

namespace {

// Pads to four digits, so 0x5 gives "0x0005"; with the terminating zero that is 7 of the 8 chars.
std::string Hex(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

std::string Size(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

Converted PictureFromPng(std::span<const std::uint8_t> png, const FromPngOptions& options) {
  const RgbaImage image = DecodePng(png, kMaxPictureWidth, kMaxPictureHeight);
  // The PNG limits alone don't make a picture fit: 640x350 is accepted by them, yet needs 4 + 80 *
  // 4 * 350 = 112004 bytes.
  const std::uint64_t block_bytes =
      BlockBytes(static_cast<std::uint64_t>(image.width), static_cast<std::uint64_t>(image.height));
  if (block_bytes > kBsaveMaxData)
    throw Error("the " + Size(image.width, image.height) + " picture makes a block of " +
                std::to_string(block_bytes) + " bytes; one BSAVE file holds at most 65535");

  const Palette palette = PaletteFrom(options.palette);
  // The background number indexes the palette directly, so it must be a valid colour number by the
  // time it gets here.
  const front::Rgb under = palette[static_cast<std::size_t>(options.background)];
  const std::size_t count =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  std::vector<front::Rgb> wanted(count);
  // -1 marks a pixel still to be matched to the palette; a masked pixel is pinned to colour 0
  // instead.
  std::vector<std::int8_t> fixed(count, -1);
  Converted out;
  if (options.mask) out.mask = Picture(image.width, image.height);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = &image.rgba[i * 4];
    const int alpha = p[3];
    // With a mask, alpha 127 is cut out and alpha 128 stays, still blended with the background.
    // Colour 15 sets all four planes in the mask, so AND keeps the screen there.
    if (options.mask && alpha < 128) {
      fixed[i] = 0;
      out.mask->pixels[i] = 15;
      continue;
    }
    // Blends in int and adds 127 to round to nearest: top 100 over 0 at alpha 129 gives (12900 +
    // 127) / 255 = 51. Alpha 255 returns the top value unchanged.
    auto over = [alpha](int top, int bottom) {
      return static_cast<std::uint8_t>((top * alpha + bottom * (255 - alpha) + 127) / 255);
    };
    wanted[i] = {over(p[0], under.r), over(p[1], under.g), over(p[2], under.b)};
  }
  out.picture = MapToPalette(image.width, image.height, wanted, fixed, palette, options.dither);
  return out;
}

// Holds one picture per file, so a mask needs a call of its own.
std::vector<std::uint8_t> ImageFileBytes(const Picture& picture) {
  return SerializeBsave(kArraySegment, kArrayOffset, EncodeBlock(picture));
}

std::vector<std::uint8_t> PngFromPicture(const Picture& picture, const ToPngOptions& options) {
  // Clamped first because the scale is a divisor below; 0 becomes 1.
  const int scale = std::clamp(options.scale, 1, 8);
  const int width = picture.width * scale;
  // A pixel of the 640 x 350 mode on a 4:3 screen is (3 / 350) / (4 / 640) = 96 / 70 times
  // as tall as it is wide.
  const int height =
      options.aspect ? (picture.height * scale * 96 + 35) / 70 : picture.height * scale;
  // One colour number per output pixel, row by row; the palette goes to the encoder separately.
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // With aspect on, takes the source row under the middle of output row y. At scale 1, 350 rows
    // become 480: output rows 1 and 2 both read row 1 (105 / 96 and 175 / 96), and row 479 reads
    // row 349.
    const int from_y =
        options.aspect ? std::min(picture.height - 1, (y * 70 + 35) / (96 * scale)) : y / scale;
    for (int x = 0; x < width; ++x)
      indices[static_cast<std::size_t>(y) * width + x] = picture.at(x / scale, from_y);
  }
  const Palette palette = PaletteFrom(options.palette);
  return EncodeIndexedPng(width, height, indices, palette);
}

std::vector<BlockPicture> PicturesOf(const BsaveFile& file) {
  std::vector<BlockPicture> pictures;
  // Each place holds offsets into file.data, so it must be decoded against those same bytes.
  for (const BlockPlace& place : FindBlocks(file.data, file.segment))
    pictures.push_back({place, DecodeBlock(file.data, place)});
  return pictures;
}

std::string DescribeImageFile(const std::filesystem::path& path, const BsaveFile& file) {
  const std::vector<BlockPlace> blocks = FindBlocks(file.data, file.segment);
  // FindBlocks throws rather than return an empty list, so front() and back() have an element.
  const BlockPlace& first = blocks.front();
  const std::size_t length = file.data.size();
  std::string text = path.string() + ": segment " + Hex(file.segment) + ", offset " +
                     Hex(file.offset) + ", length " + std::to_string(length) + "\n";
  if (file.trailing > 0)
    text += "  " + std::to_string(file.trailing) + " bytes after the data are not part of it\n";
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const BlockPlace& b = blocks[i];
    text += "  block";
    if (blocks.size() > 1)
      text += " " + std::to_string(i + 1) + " at byte " + std::to_string(b.start);
    text += ": " + Size(b.width, b.height) + ", " + std::to_string(b.bytes) + " bytes\n";
  }
  // Blocks lie end to end, so the end of the last one is the total used. Only the first can be cut
  // short, and then it is alone and used exceeds length; testing complete() first keeps length -
  // used from wrapping.
  const std::size_t used = blocks.back().start + blocks.back().bytes;
  if (!first.complete())
    text += "  the data end " + std::to_string(first.bytes - first.available) +
            " bytes short of the block: its tail shows as colour 0\n";
  else if (used == length)
    text += blocks.size() > 1 ? "  the length matches the blocks\n"
                              : "  the length matches the block\n";
  else
    text += "  " + std::to_string(length - used) + " bytes follow the block" +
            (blocks.size() > 1 ? "s" : "") + " (an array saved whole)\n";

  std::string fits;
  std::string not_whole;
  for (const TutorialBuffer& buffer : TutorialBuffers()) {
    // Judged by the whole data length but by the size of the first block only. A buffer at any
    // other level appears in neither list.
    const Fit fit = FitInBuffer(buffer, length, first.bytes, first.width, first.height);
    if (fit.level == FitLevel::kFits) fits += (fits.empty() ? "" : ", ") + std::string(buffer.name);
    if (fit.level == FitLevel::kNotWhole)
      not_whole += (not_whole.empty() ? "" : ", ") + std::string(buffer.name) + " (" +
                   Size(buffer.whole_width, buffer.whole_height) + " at most)";
  }
  text += "  fits: " + (fits.empty() ? std::string("none of the tutorial's buffers") : fits) + "\n";
  if (!not_whole.empty())
    text += "  loads, but is not left whole in its place: " + not_whole + "\n";
  // The larger of the two sizes, so the array has room for bytes after the block as well as for
  // the full block of a file cut short.
  text += "  " + DimLine(path.stem().string(), std::max(length, first.bytes)) + "\n";
  return text;
}

// Both counts start at the block's header: a 16x16 block takes 4 + 2 * 4 * 16 = 132 bytes, so with
// 100 available it is 32 short.
std::string ShortBlockWarning(const std::string& file, const BlockPlace& place) {
  if (place.complete()) return {};
  return "bax: warning: " + file + ": the data end " +
         std::to_string(place.bytes - place.available) +
         " bytes short of the block; its tail is drawn as colour 0\n";
}

}  // namespace korvanel::bax
