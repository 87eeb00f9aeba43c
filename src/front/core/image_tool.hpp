// What bax's info, topng and frompng make of bytes in memory, with the PC's font and the
// tutorial's buffers: bax's command line calls these, and so does the web page's converter,
// so that the page gives the same reports and the same bytes. Reading and writing files,
// and reading the command line, are the callers'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/bsave_file.hpp"
#include "image/colour_map.hpp"
#include "image/convert.hpp"
#include "image/guess.hpp"
#include "image/kind.hpp"

namespace korvanel::front {

// A choice that cannot be used, or not with the others: for bax a bad command line, which it
// throws as it reads its line.
class BadChoice : public image::Error {
 public:
  using Error::Error;
};

// How files are read and coloured: --mode, --stride and --cga-palette (in `read`), --palette,
// --palette-file.
struct ImageChoices {
  const image::Kind* kind = nullptr;  // nullptr: the kind guessed
  image::ReadOptions read = ToolReading();
  std::optional<std::vector<std::uint8_t>> palette;  // 16 palette values 0-63
  std::optional<image::Palette> palette_file;        // over the kind's first colours

  // Reading with the PC's 8 x 14 font and the tutorial's buffers, as bax reads.
  static image::ReadOptions ToolReading();
};

// The kind's own colours with the chosen ones over them; Error for a --palette of 16 colours
// on a kind of other than 16.
image::Result<image::Palette> ChosenColours(const image::Kind& kind, const image::Palette& own,
                                            const ImageChoices& choices);

// topng: picture `index` of a reading as a PNG, in the chosen colours, at `options`' scale
// and shape (its palette and screen are the reading's); with `whole_screen`, a part of a
// screen on the whole of it at its place, the rest colour 0.
image::Result<std::vector<std::uint8_t>> PictureAsPng(const image::Guess& guess, std::size_t index,
                                                      const ImageChoices& choices,
                                                      image::ToPngOptions options,
                                                      bool whole_screen = false);

// The name topng --out-dir gives picture `index` of the `count` of file `name`: NAME.png
// alone, NAME-1.png, NAME-2.png, ... of several.
std::string PictureFileName(std::string_view name, std::size_t index, std::size_t count);

struct FromPngChoices {
  ImageChoices reading;  // its kind the one to make; none: the tutorial's
  image::Dither dither = image::Dither::kNone;
  int background = 0;
  bool mask = false;
  bool aspect = false;
  std::string fits;  // the name of a tutorial buffer it must fit; empty: none
};

// The choices checked, as frompng uses them.
struct FromPngPlan {
  const image::Kind* kind = nullptr;
  image::FromPngOptions options;
  const image::TutorialBuffer* fits = nullptr;
};

// Error for choices that cannot be used together: a kind not made from pictures, a mask for
// a screen dump, a colour the kind lacks, a buffer that is none or holds another kind (these
// set `bad_choice`, when given); and for colours the kind cannot take.
image::Result<FromPngPlan> PlanFromPng(const FromPngChoices& choices, bool* bad_choice = nullptr);

struct MadeFile {
  const image::Kind* kind = nullptr;
  std::vector<std::uint8_t> file;                 // the image file, BSAVE header and all
  std::optional<std::vector<std::uint8_t>> mask;  // its AND mask's image file, when asked
  int width = 0, height = 0;
};

// frompng: the image file of a PNG named `name`. Error, leading with `name`, for a PNG that
// cannot be made into one or does not fit the buffer.
image::Result<MadeFile> MakeImageFile(std::string_view name, std::span<const std::uint8_t> png,
                                      const FromPngPlan& plan);

// The BASIC lines that use the made file under the name `file_name` (its mask under the name
// `mask_name`, when there is one): SCREEN, DIM, BLOAD, PUT.
std::vector<std::string> UsingLines(const MadeFile& made, std::string_view file_name,
                                    std::string_view mask_name = {});

}  // namespace korvanel::front
