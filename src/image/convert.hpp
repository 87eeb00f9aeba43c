// The tool's conversions, each from bytes in memory to bytes: PNG to image file (and mask),
// image file to PNG, and the report on an image file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/bsave_file.hpp"
#include "image/colour_map.hpp"
#include "image/guess.hpp"
#include "image/image_block.hpp"
#include "image/kind.hpp"
#include "image/png_io.hpp"

namespace korvanel::image {

// The largest picture frompng takes for the tutorial's kind: the 640 x 350 screen.
inline constexpr int kMaxPictureWidth = 640;
inline constexpr int kMaxPictureHeight = 350;

// The 16-colour planar blocks of the tutorial: frompng's kind unless --mode says otherwise.
const Kind& TutorialKind();

struct FromPngOptions {
  const Kind* kind = nullptr;      // nullptr: TutorialKind()
  std::optional<Palette> palette;  // the colours to map to; the kind's own when not given
  CgaPalette cga;
  Dither dither = Dither::kNone;
  int background = 0;  // colour number under transparent parts
  bool mask = false;   // transparent parts become colour 0 and are set in the mask
  // Square pixels taken to the kind's pixel shape first: a photo for the 640 x 350 screen
  // squashed to 350 / 480 of its height, so that it does not stand 1.37 times too tall.
  bool aspect = false;
};

struct Converted {
  Picture picture;
  // All bits set (15, or 255 in the 256-colour mode) where transparent, kept by AND; 0
  // elsewhere.
  std::optional<Picture> mask;
};

// Error for an unreadable PNG, one larger than the kind's screen, or one whose file
// would not fit one BSAVE file (saying the largest height that does at its width).
Result<Converted> PictureFromPng(std::span<const std::uint8_t> png, const FromPngOptions& options);

// The colours of a decoded picture of any size mapped as PictureFromPng maps them (its
// palette, background, mask and dither; not its aspect). Error for a background
// that is no colour of the palette.
Result<Converted> PictureFromRgba(const RgbaImage& image, const FromPngOptions& options);

// PictureFromRgba's mapping with its palette given (the web page's, which has no kinds): the
// transparent parts laid over the background colour, or with a mask made colour 0 and set in
// the mask, then every pixel mapped to the palette with the dither.
Converted MapPixels(const RgbaImage& image, const Palette& palette, int background, bool mask,
                    Dither dither);

// Error when a width x height picture makes a file larger than one BSAVE file holds,
// naming the largest height that does at its width; bytes(rows) is the data the kind writes
// for that many rows.
Result<void> RefuseOverOneFile(int width, int height,
                               const std::function<std::uint64_t(int rows)>& bytes);

// The image file of a picture: its BSAVE file as the kind writes it. The tutorial's kind
// writes the block, saved from kArraySegment:kArrayOffset; a text screen needs the font.
Result<std::vector<std::uint8_t>> ImageFileBytes(const Picture& picture,
                                                 const Kind& kind = TutorialKind(), Font font = {});

struct ToPngOptions {
  Palette palette = PaletteFrom(DefaultPaletteValues());
  int scale = 1;  // 1 to 8
  // At the shape on a 4:3 screen: rows repeated where the screen's pixels are tall (1.37
  // times in the 640 x 350 mode), columns where they are wide.
  bool aspect = false;
  ScreenShape screen = kEgaScreen;
};

Result<std::vector<std::uint8_t>> PngFromPicture(const Picture& picture,
                                                 const ToPngOptions& options);

// The report of `bax info` on one file, several lines ending in a line end.
Result<std::string> DescribeImageFile(std::string_view path, const BsaveFile& file,
                                      const ReadOptions& options = {},
                                      const Kind* forced = nullptr);
// The line of `bax info --brief` on one file: "NAME: vga256, 40x40, 1 block, guessed".
Result<std::string> BriefImageFile(std::string_view path, const BsaveFile& file,
                                   const ReadOptions& options = {}, const Kind* forced = nullptr);

}  // namespace korvanel::image
