/*
 * Turns the bytes of files into blocks for PUT and backgrounds to put them on, and a finished
 * composition into a PNG or BASIC text. A background that starts with the BSAVE magic byte goes
 * through ReadPutPicture, the same path as a block to be put; other bytes are decoded as a PNG.
 * Failures come back as an Error that leads with the file's name. The BASIC text is built from
 * file names, array sizes, positions and actions, without looking at pixels.
 */
#include "front/core/put_pictures.hpp"

#include <algorithm>
#include <map>

#include "image/buffers.hpp"
#include "image/convert.hpp"
#include "image/file_names.hpp"
#include "image/guess.hpp"
#include "image/png_io.hpp"
#include "pc/fonts.hpp"

namespace korvanel::front {

namespace {

using image::Error;

// An error that names its file once.
Error InFile(std::string_view name, const Error& error) {
  // The image code's message may already lead with the name: "A.BAX: too short" stays as it is,
  // while "too short" becomes "A.BAX: too short".
  const std::string what = error.what();
  const std::string named(name);
  return Error(what.starts_with(named + ":") ? what : named + ": " + what);
}

// "SCREEN 13" from the line that sets the kind's mode, or nothing.
std::string ScreenStatement(const image::Kind& kind) {
  const std::vector<std::string> lines = kind.BasicLines("A.BAX", 4, {});
  if (lines.empty()) return {};
  // The last SCREEN on the line counts, so whatever stands before it is dropped from the message.
  const std::size_t at = lines.front().rfind("SCREEN");
  return at == std::string::npos ? std::string() : lines.front().substr(at);
}

std::string Coordinates(std::int16_t x, std::int16_t y) {
  return std::to_string(x) + ", " + std::to_string(y);
}

}  // namespace

const PutActionName* FindPutAction(std::string_view word) {
  for (const PutActionName& action : kPutActions)
    if (action.word == word) return &action;
  return nullptr;
}

const PutActionName* PutActionOf(runtime::PutAction code) {
  for (const PutActionName& action : kPutActions)
    if (action.code == code) return &action;
  return nullptr;
}

std::vector<std::uint8_t> PutPicture::Array() const {
  std::vector<std::uint8_t> array = file.data;
  // Taking the larger size means resize can pad but not cut: 100 bytes of data for a 120-byte
  // block gain 20 zeros, while 130 bytes stay 130.
  array.resize(std::max(array.size(), first.bytes), 0);
  return array;
}

image::Result<PutPicture> ReadPutPicture(std::string_view name, const image::BsaveFile& file,
                                         const image::Kind* forced) {
  image::ReadOptions read;
  read.font = pc::kFont8x14;
  image::Result<image::Guess> guessed = image::GuessKind(file, read, forced);
  if (!guessed) return InFile(name, guessed.error());
  const image::Guess& guess = *guessed;
  const image::Kind& kind = *guess.kind;
  const std::string named(name);
  // Kinds are told apart by address, so this relies on TutorialKind() and the guess referring to
  // one and the same object.
  if (&kind != &image::TutorialKind()) {
    if (kind.BasicLines("A.BAX", 4, {}).empty())
      return Error(named + ": " + std::string(kind.title()) + " is no picture");
    std::string problem = named + ": bax put draws on the EGA's 640x350 16-colour screen; a " +
                          std::string(kind.name()) + (kind.is_block() ? " block" : " screen dump");
    const std::string screen = ScreenStatement(kind);
    problem += screen.empty() ? " is none of its" : " belongs to " + screen;
    const std::string own(image::TutorialKind().name());
    // The hint to force the mode is given when the guess itself held the 16-colour kind to be
    // possible.
    for (const image::Candidate& candidate : guess.candidates)
      if (candidate.kind == &image::TutorialKind())
        problem += " (--mode " + own + " after it reads it as a 16-colour block)";
    return Error(problem);
  }
  return PutPicture{file, guess.reading.images.front(), guess.reading.warnings};
}

image::Result<PutBackground> ReadPutBackground(std::string_view name,
                                               std::span<const std::uint8_t> bytes,
                                               const image::Kind* forced) {
  const std::string named(name);
  if (!bytes.empty() && bytes.front() == image::kBsaveMagic) {
    const image::Result<image::BsaveFile> file = image::ParseBsave(bytes);
    if (!file) return InFile(name, file.error());
    image::Result<PutPicture> block = ReadPutPicture(name, *file, forced);
    if (!block) return block.error();
    const image::Picture& picture = block->first.picture;
    // Checked before ScreenFromPicture, which crops without a word: a 700-pixel-wide block would
    // lose its last 60 columns.
    if (picture.width > kFrameWidth || picture.height > kFrameHeight)
      return Error(named + ": a " + std::to_string(picture.width) + "x" +
                   std::to_string(picture.height) + " block is larger than the 640x350 screen");
    // The picture is a reference into the block, so the screen has to be made before the block is
    // moved into the result.
    PutScreen screen = ScreenFromPicture(picture);
    return PutBackground{std::move(screen), std::move(*block)};
  }
  if (forced != nullptr)
    return Error(named + ": --mode reads an image file, and this is none (no 0xFD first)");
  // As frompng makes a PNG into the 16 colours: the nearest of each, transparent parts over
  // colour 0.
  const auto as_png = [&name](const Error& error) {
    return InFile(name, Error(std::string(error.what()) +
                              " (BACKGROUND is a PNG, an image file or a colour number 0 to 15)"));
  };
  const image::Result<image::RgbaImage> rgba = image::DecodePng(bytes, kFrameWidth, kFrameHeight);
  if (!rgba) return as_png(rgba.error());
  const image::Result<image::Converted> converted = image::PictureFromRgba(*rgba, {});
  if (!converted) return as_png(converted.error());
  return PutBackground{ScreenFromPicture(converted->picture), std::nullopt};
}

image::Result<std::vector<std::uint8_t>> PutScreenPng(const PutScreen& screen) {
  std::vector<image::Rgb> palette;
  // Entry i of the PNG's palette is the colour in register i, so the pixels are written as the
  // colour numbers they are.
  for (const std::uint8_t value : screen.palette) palette.push_back(image::EgaColour(value));
  return image::EncodeIndexedPng(kFrameWidth, kFrameHeight, screen.pixels, palette);
}

std::string PutBasicLines(const BackgroundSource& background, const image::PaletteValues& palette,
                          std::span<const NamedPut> puts) {
  std::vector<std::string> lines{"SCREEN 9"};
  for (std::size_t i = 0; i < 16; ++i)
    if (palette[i] != image::kEgaDefaultPalette[i])
      lines.push_back("PALETTE " + std::to_string(i) + ", " + std::to_string(palette[i]));
  // One array a file, named from it; files of one name in different folders apart.
  std::map<std::string, std::string> arrays;  // file -> array
  // Counts the files that asked for each array name; the second one to ask gets a 2 after it, the
  // third a 3.
  std::map<std::string, int> taken;
  // Emits the loading lines the first time a file is seen and returns its array's name; later
  // calls for that file add no lines.
  const auto load = [&](const std::string& file, std::size_t array_bytes) {
    if (const auto known = arrays.find(file); known != arrays.end()) return known->second;
    const std::string base(image::FileNameOf(file));
    std::string name = image::ArrayName(std::string(image::StemOf(base)));
    if (const int n = ++taken[name]; n > 1) name += std::to_string(n);
    arrays[file] = name;
    // Integers take two bytes and the array starts at element 0, so 7 bytes give DIM 4: five
    // elements, 10 bytes, one element more than needed.
    lines.push_back("DIM " + name + "%(" + std::to_string((array_bytes + 1) / 2) + ")");
    // BLOAD's offset is taken in the current segment, hence the array's own segment first; the
    // bare DEF SEG afterwards goes back to BASIC's.
    lines.push_back("DEF SEG = VARSEG(" + name + "%(0))");
    lines.push_back("BLOAD \"" + base + "\", VARPTR(" + name + "%(0))");
    lines.push_back("DEF SEG");
    return name;
  };
  if (background.wait) {
    lines.push_back("' the background: the tutorial's screen at its wait " +
                    std::to_string(*background.wait));
  } else if (background.colour) {
    // SCREEN 9 starts out cleared to colour 0, so that background needs no line.
    if (*background.colour != 0)
      lines.push_back("LINE (0, 0)-(639, 349), " + std::to_string(*background.colour) + ", BF");
  } else if (background.array_bytes > 0) {
    // load adds its lines while this argument is being built, so DIM and BLOAD come ahead of the
    // PUT that uses the array.
    lines.push_back("PUT (0, 0), " + load(background.file, background.array_bytes) + "%, PSET");
  } else {
    lines.push_back("' the background: " + std::string(image::FileNameOf(background.file)) +
                    ", a PNG, which BLOAD cannot read; bax frompng makes blocks of it");
  }
  // Every array is loaded before the first of these PUTs, which lets the next loop look its name
  // up; a file put twice, or also used as the background, is loaded once.
  for (const NamedPut& put : puts) load(put.file, put.array_bytes);
  for (const NamedPut& put : puts) {
    const PutActionName* action = PutActionOf(put.action);
    lines.push_back("PUT (" + Coordinates(put.x, put.y) + "), " + arrays[put.file] + "%, " +
                    std::string(action != nullptr ? action->keyword : "PSET"));
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace korvanel::front
