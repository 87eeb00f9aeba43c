/*
 * Turns a picture file or decoded pixels into an image file for one tutorial buffer, or into a
 * one-line refusal. The file's first bytes choose the route: a PNG is decoded, mapped to the
 * default palette and serialized anew, while a BSAVE file is parsed and kept byte for byte. Both
 * routes end in one fit check, which also leads to the DIM line. Failures travel as a result with
 * its error set, so callers test that field before using the rest.
 */
#include "front/web/own_picture.hpp"

#include <algorithm>

#include "image/bsave_file.hpp"
#include "image/convert.hpp"
#include "image/file_names.hpp"
#include "image/image_block.hpp"
#include "image/png_io.hpp"

namespace korvanel::front {

namespace {

std::string_view Stem(std::string_view name) {
  return image::StemOf(image::FileNameOf(name, "/\\"));
}

// Only the error is set: the file and DIM line stay empty and the size 0 x 0, so a refusal carries
// nothing to load.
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
  // The array has to hold the whole load as well as the block, so the larger count sizes it: 1000
  // bytes loaded with a block of 1004 gives 1004.
  out.dim_line = image::DimLine(Stem(name), std::max(length, block.bytes));
  out.width = block.width;
  out.height = block.height;
  return out;
}

}  // namespace

OwnPicture OwnPictureFromRgba(std::string_view name, int width, int height,
                              std::span<const std::uint8_t> rgba,
                              const image::TutorialBuffer& buffer) {
  // What `bax frompng` does with the tutorial's kind: its refusals, then its own mapping of
  // the pixels (the default palette, no dithering, transparent parts over colour 0) and the
  // block saved from the array's place.
  if (const image::Result<void> fits =
          image::RefuseLargerThan(static_cast<std::uint64_t>(std::max(width, 0)),
                                  static_cast<std::uint64_t>(std::max(height, 0)),
                                  image::kMaxPictureWidth, image::kMaxPictureHeight);
      !fits)
    return Refused(name, fits.error().what());
  // A negative size was raised to 0 for the limit check and so passes it; it has to stop here,
  // because the unsigned conversion below would turn -5 into a huge width.
  if (width < 1 || height < 1) return Refused(name, "the picture has no pixels");
  const auto w = static_cast<std::uint64_t>(width);
  if (const image::Result<void> fits = image::RefuseOverOneFile(
          width, height,
          [w](int rows) { return image::BlockBytes(w, static_cast<std::uint64_t>(rows)); });
      !fits)
    return Refused(name, fits.error().what());
  // The count must match exactly, neither short nor long: 2 x 3 pixels need 24 bytes.
  if (rgba.size() != w * static_cast<std::uint64_t>(height) * 4)
    return Refused(name, "the decoded picture is incomplete");
  const image::RgbaImage pixels{width, height, {rgba.begin(), rgba.end()}};
  const image::Converted converted = image::MapPixels(
      pixels, image::PaletteFrom(image::DefaultPaletteValues()), 0, false, image::Dither::kNone);
  const std::vector<std::uint8_t> block = image::EncodeBlock(converted.picture);
  image::BlockPlace place;
  place.width = width;
  place.height = height;
  place.bytes = block.size();
  // A block just encoded is complete, so what is available equals what it needs.
  place.available = block.size();
  image::Result<std::vector<std::uint8_t>> file =
      image::SerializeBsave(image::kArraySegment, image::kArrayOffset, block);
  if (!file) return Refused(name, file.error().what());
  return Checked(name, std::move(*file), block.size(), place, buffer);
}

OwnPicture OwnPictureFromPng(std::string_view name, std::span<const std::uint8_t> png,
                             const image::TutorialBuffer& buffer) {
  const image::Result<image::RgbaImage> image =
      image::DecodePng(png, image::kMaxPictureWidth, image::kMaxPictureHeight);
  if (!image) return Refused(name, image.error().what());
  return OwnPictureFromRgba(name, image->width, image->height, image->rgba, buffer);
}

OwnPicture OwnPictureFromBsave(std::string_view name, std::span<const std::uint8_t> bytes,
                               const image::TutorialBuffer& buffer) {
  const image::Result<image::BsaveFile> file = image::ParseBsave(bytes);
  if (!file) return Refused(name, file.error().what());
  // The tutorial's load takes the whole length or nothing.
  if (file->missing() > 0)
    return Refused(name, "file cut short: the header promises " + std::to_string(file->length) +
                             " data bytes, the file holds " + std::to_string(file->data.size()));
  const image::Result<std::vector<image::BlockPlace>> blocks =
      image::FindBlocks(file->data, file->segment);
  if (!blocks) return Refused(name, blocks.error().what());
  // The bytes are copied whole, header included, while the fit is judged on the data alone and on
  // the first block found.
  return Checked(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), file->data.size(),
                 blocks->front(), buffer);
}

OwnPicture OwnPictureFromFile(std::string_view name, std::span<const std::uint8_t> bytes,
                              const image::TutorialBuffer& buffer) {
  static constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The length test comes first because std::equal reads eight bytes from the input. Whatever is
  // no PNG goes to the BSAVE parser, whatever its name says.
  if (bytes.size() >= sizeof kPngSignature &&
      std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin()))
    return OwnPictureFromPng(name, bytes, buffer);
  return OwnPictureFromBsave(name, bytes, buffer);
}

}  // namespace korvanel::front
