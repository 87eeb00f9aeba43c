// bax's image file readers on arbitrary bytes: the header, every kind's reading of it, the
// guess among them, the reports of `bax info` and `info --brief`, the drawing of every
// picture, and a plane joined with itself as the four planes of one picture, as topng joins
// the files of one. A bad file must end in an Error, and no header may size an allocation.
#include <cstdint>
#include <vector>

#include "front/core/tutorial_buffers.hpp"
#include "image/convert.hpp"
#include "image/kinds/kinds.hpp"
#include "image/planes.hpp"
#include "pc/fonts.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvanel::image;
  // As bax reads: text screens in the PC's font, blocks held against the tutorial's buffers.
  ReadOptions read;
  read.font = korvanel::pc::kFont8x14;
  read.buffers = korvanel::front::TutorialBuffers();
  try {
    const BsaveFile file = ParseBsave({data, size}).value();
    try {
      DescribeImageFile("FUZZ.BP0", file, read).value();
      BriefImageFile("FUZZ.BP0", file, read).value();
      const Guess guess = GuessKind(file, read).value();
      ToPngOptions options;
      options.palette = guess.reading.palette;
      options.screen = guess.reading.screen;
      options.aspect = true;
      for (const Image& image : guess.reading.images)
        PngFromPicture(image.picture, options).value();
      if (guess.kind == &Ega16PlaneKind()) {
        const Image& plane = guess.reading.images.front();
        std::vector<PlaneRows> planes;
        for (int p = 0; p < 4; ++p) planes.push_back({p, plane.top + p, &plane.picture});
        PngFromPicture(JoinPlanes(planes), options).value();
      }
    } catch (const Error&) {
    }
    // Every kind by hand, as --mode reads it, and at a stride by hand.
    ReadOptions forced = read;
    forced.forced = true;
    if (size > 0) forced.stride = data[0] % 64 + 1;
    for (const Kind* kind : Kinds())
      if (kind->Identify(file, forced).possible) static_cast<void>(kind->Read(file, forced));
  } catch (const Error&) {
  }
  return 0;
}
