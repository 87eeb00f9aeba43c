// bax frompng's reader, colour mapping and writers on arbitrary bytes as a PNG. A bad PNG
// must end in an Error, never in a crash, a sanitizer report or an allocation sized by its
// header.
#include <cstdint>

#include "image/convert.hpp"
#include "image/png_io.hpp"
#include "pc/fonts.hpp"

// Mutated chunks would nearly all fail their CRC and stop there: the reader takes them as
// they are, here only.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korvanel::image::IgnorePngChecksumsForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvanel::image;
  FromPngOptions options;
  // The last byte picks the dithering, whether a mask is made and whether the picture is
  // taken to the mode's shape, the one before it the kind written, so every path is reached.
  const std::span<const Kind* const> kinds = Kinds();
  if (size > 0) {
    options.dither = static_cast<Dither>(data[size - 1] % 4);
    options.mask = (data[size - 1] & 4) != 0;
    options.aspect = (data[size - 1] & 8) != 0;
    options.background = data[size - 1] >> 6;
  }
  if (size > 1) options.kind = kinds[data[size - 2] % kinds.size()];
  try {
    const Converted converted = PictureFromPng({data, size}, options).value();
    const Kind& kind = options.kind != nullptr ? *options.kind : TutorialKind();
    ImageFileBytes(converted.picture, kind, korvanel::pc::kFont8x14).value();
    if (converted.mask) ImageFileBytes(*converted.mask, kind, korvanel::pc::kFont8x14).value();
  } catch (const Error&) {
  }
  return 0;
}
