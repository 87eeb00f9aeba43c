// bax's image file readers on arbitrary bytes: the header, every kind's reading of it, the
// guess among them, the report of `bax info` and the drawing of every picture. A bad file
// must end in an Error, and no header may size an allocation.
#include <cstdint>

#include "bax/convert.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvanel::bax;
  try {
    const BsaveFile file = ParseBsave({data, size});
    try {
      DescribeImageFile("FUZZ.BAX", file);
      const Guess guess = GuessKind(file, {});
      ToPngOptions options;
      options.palette = guess.reading.palette;
      options.screen = guess.kind->screen();
      options.aspect = true;
      for (const Image& image : guess.reading.images) PngFromPicture(image.picture, options);
    } catch (const Error&) {
    }
    // Every kind by hand, as --mode reads it, and at a stride by hand.
    ReadOptions forced;
    forced.forced = true;
    if (size > 0) forced.stride = data[0] % 64 + 1;
    for (const Kind* kind : Kinds())
      if (kind->Identify(file, forced).possible) kind->Read(file, forced);
  } catch (const Error&) {
  }
  return 0;
}
