// The tool's conversions, each from bytes in memory to bytes: PNG to image file (and mask),
// image file to PNG, and the report on an image file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bax/bsave_file.hpp"
#include "bax/colour_map.hpp"
#include "bax/image_block.hpp"

namespace korvanel::bax {

// The largest picture frompng takes: the 640 x 350 screen.
inline constexpr int kMaxPictureWidth = 640;
inline constexpr int kMaxPictureHeight = 350;

struct FromPngOptions {
  PaletteValues palette = DefaultPaletteValues();
  Dither dither = Dither::kNone;
  int background = 0;  // colour number under transparent parts
  bool mask = false;   // transparent parts become colour 0 and are set in the mask
};

struct Converted {
  Picture picture;
  std::optional<Picture> mask;  // colour 15 where transparent (kept by AND), 0 elsewhere
};

// Throws Error for an unreadable PNG, one larger than 640 x 350, or one whose block would
// not fit one BSAVE file.
Converted PictureFromPng(std::span<const std::uint8_t> png, const FromPngOptions& options);

// The image file of a picture: its block, saved from kArraySegment:kArrayOffset.
std::vector<std::uint8_t> ImageFileBytes(const Picture& picture);

struct ToPngOptions {
  PaletteValues palette = DefaultPaletteValues();
  int scale = 1;        // 1 to 8
  bool aspect = false;  // rows 1.37 times as tall as pixels are wide, as on a 4:3 screen
};

std::vector<std::uint8_t> PngFromPicture(const Picture& picture, const ToPngOptions& options);

// The blocks of a BSAVE file and their pictures; throws Error when the first cannot be one.
struct BlockPicture {
  BlockPlace place;
  Picture picture;
};
std::vector<BlockPicture> PicturesOf(const BsaveFile& file);

// The warning line that topng and view give when the data end inside the block, its tail
// then drawn as colour 0; empty when the block is whole.
std::string ShortBlockWarning(const std::string& file, const BlockPlace& place);

// The report of `bax info` on one file, several lines ending in a line end.
std::string DescribeImageFile(const std::filesystem::path& path, const BsaveFile& file);

}  // namespace korvanel::bax
