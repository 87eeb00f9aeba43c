// bax's readers as --mode runs them: arbitrary bytes read as every kind in turn, the
// palette file among them, whatever the guess would say, through info's reports and topng's
// drawing (a plane also joined with itself as the four of one picture); and the same bytes
// as a palette file (--palette-file) over each kind's colours.
// The first byte of an input chooses how the file is read, the second which kind's pictures
// are drawn and how (drawing them all would take most of the time); the rest is the file. A
// file that cannot be the kind must end in an Error, and no header may size an allocation.
#include <cstdint>
#include <optional>
#include <vector>

#include "front/core/tutorial_buffers.hpp"
#include "image/convert.hpp"
#include "image/kinds/kinds.hpp"
#include "image/palettes.hpp"
#include "image/planes.hpp"
#include "pc/fonts.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvanel::image;
  if (size < 2) return 0;
  const std::uint8_t choice = data[0], draw = data[1];
  const std::span<const std::uint8_t> bytes(data + 2, size - 2);
  const std::span<const Kind* const> kinds = Kinds();

  // As bax reads: text screens in the PC's font, blocks held against the tutorial's buffers.
  ReadOptions options;
  options.font = korvanel::pc::kFont8x14;
  options.buffers = korvanel::front::TutorialBuffers();
  // --stride of 1 to 16 bytes, one time in four; --cga-palette 0, 1, dark or bright.
  if ((choice & 3) == 3) options.stride = 1 + ((choice >> 6) << 2 | ((choice >> 2) & 3));
  options.cga = {(choice >> 4) & 1, (choice & 0x20) != 0};
  const Kind* drawn = kinds[(draw & 0x3F) % kinds.size()];
  ToPngOptions drawing;
  drawing.aspect = (draw & 0x40) != 0;
  drawing.scale = draw & 0x80 ? 2 : 1;

  // The file as a palette, as --palette-file reads one: a BSAVE file or raw bytes.
  std::optional<Palette> palette_file;
  try {
    palette_file = ParsePaletteFile(bytes).value();
  } catch (const Error&) {
  }
  try {
    const BsaveFile file = ParseBsave(bytes).value();
    PaletteFormOf(file.data);
    for (const Kind* kind : kinds) {
      try {
        DescribeImageFile("FUZZ.BAX", file, options, kind).value();
        if (kind != drawn) continue;
        BriefImageFile("FUZZ.BAX", file, options, kind).value();
        const Guess guess = GuessKind(file, options, kind).value();
        drawing.palette = guess.reading.palette;
        if (palette_file)
          for (std::size_t i = 0; i < palette_file->size() && i < drawing.palette.size(); ++i)
            drawing.palette[i] = (*palette_file)[i];
        drawing.screen = guess.reading.screen;
        // The first picture, as topng draws it, and the last of a sheet, as --all does.
        const auto& images = guess.reading.images;
        if (!images.empty()) PngFromPicture(images.front().picture, drawing).value();
        if (images.size() > 1) PngFromPicture(images.back().picture, drawing).value();
        if (kind == &Ega16PlaneKind() && !images.empty()) {
          std::vector<PlaneRows> planes;
          for (int p = 0; p < 4; ++p)
            planes.push_back({p, images.front().top + (draw & 3) * p, &images.front().picture});
          PngFromPicture(JoinPlanes(planes), drawing).value();
        }
      } catch (const Error&) {
      }
    }
  } catch (const Error&) {
  }
  return 0;
}
