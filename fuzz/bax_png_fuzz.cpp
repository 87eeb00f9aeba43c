// bax frompng's reader and colour mapping on arbitrary bytes as a PNG. A bad PNG must end
// in an Error, never in a crash, a sanitizer report or an allocation sized by its header.
#include <cstdint>

#include "bax/convert.hpp"
#include "bax/png_io.hpp"

// Mutated chunks would nearly all fail their CRC and stop there: the reader takes them as
// they are, here only.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korvanel::bax::IgnorePngChecksumsForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvanel::bax;
  FromPngOptions options;
  // The last byte picks the dithering and whether a mask is made, so every path is reached.
  if (size > 0) {
    options.dither = static_cast<Dither>(data[size - 1] % 4);
    options.mask = (data[size - 1] & 4) != 0;
    options.background = data[size - 1] >> 4;
  }
  try {
    const Converted converted = PictureFromPng({data, size}, options);
    ImageFileBytes(converted.picture);
  } catch (const Error&) {
  }
  return 0;
}
