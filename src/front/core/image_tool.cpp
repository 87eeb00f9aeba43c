/*
 * Turns image files read into memory into PNGs, and PNGs back into BSAVE image files. Towards PNG,
 * a guess supplies the pictures and ChosenColours lays the user's colours over its palette. The
 * way back has two steps: PlanFromPng checks the choices and yields a plan, then MakeImageFile
 * applies that plan to the bytes of a PNG; UsingLines writes the BASIC for the result. Failures
 * come back as an Error in a Result.
 */
#include "front/core/image_tool.hpp"

#include "front/core/tutorial_buffers.hpp"
#include "image/kinds/kinds.hpp"
#include "pc/fonts.hpp"

namespace korvanel::front {

using namespace image;

namespace {

// An error that names its file once.
Error InFile(std::string_view name, const Error& error) {
  // With the name a.png, "bad size" becomes "a.png: bad size", while a text that already starts
  // with "a.png:" stays as it is.
  const std::string what = error.what();
  const std::string named(name);
  return Error(what.starts_with(named + ":") ? what : named + ": " + what);
}

}  // namespace

ReadOptions ImageChoices::ToolReading() {
  ReadOptions read;
  read.font = pc::kFont8x14;
  read.buffers = TutorialBuffers();
  return read;
}

Result<Palette> ChosenColours(const Kind& kind, const Palette& own, const ImageChoices& choices) {
  Palette palette = own;
  if (choices.palette) {
    if (kind.colours() != 16)
      return Error("--palette sets 16 colours; a " + std::string(kind.name()) + " picture has " +
                   std::to_string(kind.colours()) +
                   (kind.name().starts_with("cga") ? " (--cga-palette chooses them)"
                                                   : " (--palette-file sets them)"));
    palette = PaletteFrom(*choices.palette);
  }
  // The file's colours go on last, so they win over --palette. A file of 4 colours on a palette of
  // 16 replaces entries 0-3 and leaves 4-15.
  if (choices.palette_file)
    for (std::size_t i = 0; i < choices.palette_file->size() && i < palette.size(); ++i)
      palette[i] = (*choices.palette_file)[i];
  return palette;
}

Result<std::vector<std::uint8_t>> PictureAsPng(const Guess& guess, std::size_t index,
                                               const ImageChoices& choices, ToPngOptions options,
                                               bool whole_screen) {
  Result<Palette> palette = ChosenColours(*guess.kind, guess.reading.palette, choices);
  if (!palette) return palette.error();
  options.palette = std::move(*palette);
  options.screen = guess.reading.screen;
  // `index` is not checked here: it must be below the number of images in the reading.
  const Image& image = guess.reading.images[index];
  const Kind& kind = *guess.kind;
  // A block or a palette file comes out at its own size even when the whole screen is asked for;
  // the other kinds go on to the copy below.
  if (!whole_screen || kind.is_block() || &kind == &PaletteFileKind())
    return PngFromPicture(image.picture, options);
  Picture screen(guess.reading.screen.width, guess.reading.screen.height);
  // Rows and columns past the screen's edge are dropped: 80 columns placed at left 600 on a screen
  // 640 wide keep their first 40.
  for (int y = 0; y < image.picture.height && image.top + y < screen.height; ++y)
    for (int x = 0; x < image.picture.width && image.left + x < screen.width; ++x)
      screen.at(image.left + x, image.top + y) = image.picture.at(x, y);
  return PngFromPicture(screen, options);
}

// `index` counts from 0 and the names from 1: index 0 of 3 gives NAME-1.png.
std::string PictureFileName(std::string_view name, std::size_t index, std::size_t count) {
  return std::string(name) + (count == 1 ? "" : "-" + std::to_string(index + 1)) + ".png";
}

Result<FromPngPlan> PlanFromPng(const FromPngChoices& choices, bool* bad_choice) {
  const auto refused = [bad_choice](std::string text) {
    // Set here and never cleared, so the caller starts it at false. A colour error from
    // ChosenColours leaves it alone.
    if (bad_choice != nullptr) *bad_choice = true;
    return Error(std::move(text));
  };
  const Kind& kind = choices.reading.kind != nullptr ? *choices.reading.kind : TutorialKind();
  // A trial with a 1 x 1 picture finds out whether the kind can be written from a picture at all.
  if (!kind.Write(Picture(1, 1), pc::kFont8x14))
    return refused("--mode " + std::string(kind.name()) + ": frompng makes pictures, and " +
                   std::string(kind.title()) + " is none");
  FromPngPlan plan;
  plan.kind = &kind;
  FromPngOptions& options = plan.options;
  options.kind = &kind;
  options.cga = choices.reading.read.cga;
  Result<Palette> palette =
      ChosenColours(kind, kind.DefaultPalette(choices.reading.read.cga), choices.reading);
  if (!palette) return palette.error();
  options.palette = std::move(*palette);
  options.dither = choices.dither;
  options.background = choices.background;
  options.mask = choices.mask;
  options.aspect = choices.aspect;
  if (options.mask && !kind.is_block())
    return refused("--mask: a mask is PUT with AND before a block, and " +
                   std::string(kind.name()) + " is a screen dump");
  if (options.background < 0 || options.background >= kind.colours())
    return refused("--background: " + std::to_string(options.background) + " is no colour of " +
                   std::string(kind.name()) + ", whose colours are 0-" +
                   std::to_string(kind.colours() - 1));
  if (!choices.fits.empty()) {
    // Kinds are compared by address, so a kind has to be the one object its function returns, not
    // a copy of it.
    if (&kind != &TutorialKind())
      return refused("--fits: the tutorial's buffers hold " + std::string(TutorialKind().name()) +
                     " blocks, not " + std::string(kind.name()));
    plan.fits = FindTutorialBuffer(choices.fits);
    if (plan.fits == nullptr)
      return refused("--fits: no buffer " + choices.fits + "; the buffers are " +
                     TutorialBufferNames());
  }
  return plan;
}

Result<MadeFile> MakeImageFile(std::string_view name, std::span<const std::uint8_t> png,
                               const FromPngPlan& plan) {
  Result<Converted> converted = PictureFromPng(png, plan.options);
  if (!converted) return InFile(name, converted.error());
  MadeFile made;
  made.kind = plan.kind;
  made.width = converted->picture.width;
  made.height = converted->picture.height;
  Result<std::vector<std::uint8_t>> file =
      ImageFileBytes(converted->picture, *plan.kind, pc::kFont8x14);
  if (!file) return file.error();
  made.file = std::move(*file);
  if (plan.fits != nullptr) {
    // The BSAVE header stays in the file and takes no room in the buffer, so it is left out of the
    // size to fit.
    const std::size_t block_bytes = made.file.size() - kBsaveHeaderBytes;
    const Fit fit = FitInBuffer(*plan.fits, block_bytes, block_bytes, made.width, made.height);
    if (fit.level != FitLevel::kFits)
      return Error(std::string(name) + ": does not fit " + std::string(plan.fits->name) + ": " +
                   fit.reason);
  }
  if (converted->mask) {
    Result<std::vector<std::uint8_t>> mask =
        ImageFileBytes(*converted->mask, *plan.kind, pc::kFont8x14);
    if (!mask) return mask.error();
    made.mask = std::move(*mask);
  }
  return made;
}

std::vector<std::string> UsingLines(const MadeFile& made, std::string_view file_name,
                                    std::string_view mask_name) {
  return made.kind->BasicLines(file_name, made.file.size() - kBsaveHeaderBytes,
                               made.mask ? mask_name : std::string_view());
}

}  // namespace korvanel::front
