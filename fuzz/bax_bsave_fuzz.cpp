// bax's image file reader on arbitrary bytes: the header, the blocks found in the data, the
// report of `bax info` and the drawing of every block. A bad file must end in an Error.
#include <cstdint>

#include "bax/convert.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvanel::bax;
  try {
    const BsaveFile file = ParseBsave({data, size});
    DescribeImageFile("FUZZ.BAX", file);
    for (const BlockPicture& block : PicturesOf(file)) PngFromPicture(block.picture, {});
  } catch (const Error&) {
  }
  return 0;
}
