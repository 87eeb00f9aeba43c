// bax's image file readers on arbitrary bytes: the header, every kind's reading of it, the
// guess among them, the report of `bax info` and the drawing of every picture. A bad file
// must end in an Error, and no header may size an allocation.
#include <cstdint>

#include "front/core/tutorial_buffers.hpp"
#include "image/convert.hpp"
#include "pc/fonts.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvanel::image;
  // As bax reads: text screens in the PC's font, blocks held against the tutorial's buffers.
  ReadOptions read;
  read.font = korvanel::pc::kFont8x14;
  read.buffers = korvanel::front::TutorialBuffers();
  try {
    const BsaveFile file = ParseBsave({data, size});
    try {
      DescribeImageFile("FUZZ.BAX", file, read);
      const Guess guess = GuessKind(file, read);
      ToPngOptions options;
      options.palette = guess.reading.palette;
      options.screen = guess.kind->screen();
      options.aspect = true;
      for (const Image& image : guess.reading.images) PngFromPicture(image.picture, options);
    } catch (const Error&) {
    }
    // Every kind by hand, as --mode reads it, and at a stride by hand.
    ReadOptions forced = read;
    forced.forced = true;
    if (size > 0) forced.stride = data[0] % 64 + 1;
    for (const Kind* kind : Kinds())
      if (kind->Identify(file, forced).possible) kind->Read(file, forced);
  } catch (const Error&) {
  }
  return 0;
}
