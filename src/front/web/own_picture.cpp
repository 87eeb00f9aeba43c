#include "front/web/own_picture.hpp"

#include <algorithm>

#include "image/bsave_file.hpp"
#include "image/colour_map.hpp"
#include "image/image_block.hpp"

namespace korvanel::front {

namespace {

// The largest picture frompng takes: the 640 x 350 screen.
constexpr int kMaxWidth = 640;
constexpr int kMaxHeight = 350;

std::string_view Stem(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

OwnPicture Refused(std::string_view name, const std::string& problem) {
  OwnPicture out;
  out.error = std::string(name) + ": " + problem;
  return out;
}

// The last step both kinds share: the fit that `--fits` asks for, and the DIM line.
OwnPicture Checked(std::string_view name, std::vector<std::uint8_t> file, std::size_t length,
                   const image::BlockPlace& block, const image::TutorialBuffer& buffer) {
  const image::Fit fit = image::FitInBuffer(buffer, length, block.bytes, block.width, block.height);
  if (fit.level != image::FitLevel::kFits)
    return Refused(name, "does not fit " + std::string(buffer.name) + ": " + fit.reason);
  OwnPicture out;
  out.file = std::move(file);
  out.dim_line = image::DimLine(Stem(name), std::max(length, block.bytes));
  out.width = block.width;
  out.height = block.height;
  return out;
}

}  // namespace

OwnPicture OwnPictureFromRgba(std::string_view name, int width, int height,
                              std::span<const std::uint8_t> rgba,
                              const image::TutorialBuffer& buffer) {
  if (width < 1 || height < 1) return Refused(name, "the picture has no pixels");
  if (width > kMaxWidth)
    return Refused(name, "the picture is " + std::to_string(width) + " pixels wide; at most " +
                             std::to_string(kMaxWidth) + " fit the screen");
  if (height > kMaxHeight)
    return Refused(name, "the picture is " + std::to_string(height) + " pixels high; at most " +
                             std::to_string(kMaxHeight) + " fit the screen");
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (rgba.size() != count * 4) return Refused(name, "the decoded picture is incomplete");
  const std::uint64_t block_bytes =
      image::BlockBytes(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
  if (block_bytes > image::kBsaveMaxData) {
    int rows = height;
    while (rows > 0 && image::BlockBytes(static_cast<std::uint64_t>(width),
                                         static_cast<std::uint64_t>(rows)) > image::kBsaveMaxData)
      --rows;
    return Refused(name, "the " + std::to_string(width) + "x" + std::to_string(height) +
                             " picture makes a block of " + std::to_string(block_bytes) +
                             " bytes; one BSAVE file holds at most 65535, at " +
                             std::to_string(width) + " pixels wide a picture of at most " +
                             std::to_string(rows) + " rows");
  }

  // Transparent parts are laid over colour 0, as frompng does without a mask.
  const image::Palette palette = image::PaletteFrom(image::DefaultPaletteValues());
  const image::Rgb under = palette[0];
  std::vector<image::Rgb> wanted(count);
  const std::vector<std::int16_t> fixed(count, -1);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = &rgba[i * 4];
    const int alpha = p[3];
    auto over = [alpha](int top, int bottom) {
      return static_cast<std::uint8_t>((top * alpha + bottom * (255 - alpha) + 127) / 255);
    };
    wanted[i] = {over(p[0], under.r), over(p[1], under.g), over(p[2], under.b)};
  }
  const image::Picture picture =
      image::MapToPalette(width, height, wanted, fixed, palette, image::Dither::kNone);
  std::vector<std::uint8_t> block = image::EncodeBlock(picture);
  const std::size_t length = block.size();
  image::BlockPlace place;
  place.width = width;
  place.height = height;
  place.bytes = length;
  place.available = length;
  return Checked(name, image::SerializeBsave(image::kArraySegment, image::kArrayOffset, block),
                 length, place, buffer);
}

OwnPicture OwnPictureFromBsave(std::string_view name, std::span<const std::uint8_t> bytes,
                               const image::TutorialBuffer& buffer) {
  try {
    const image::BsaveFile file = image::ParseBsave(bytes);
    // The tutorial's load takes the whole length or nothing.
    if (file.missing() > 0)
      return Refused(name, "file cut short: the header promises " + std::to_string(file.length) +
                               " data bytes, the file holds " + std::to_string(file.data.size()));
    const std::vector<image::BlockPlace> blocks = image::FindBlocks(file.data, file.segment);
    return Checked(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), file.data.size(),
                   blocks.front(), buffer);
  } catch (const image::Error& error) {
    return Refused(name, error.what());
  }
}

}  // namespace korvanel::front
