// The zlib streams under PNGs: our inflate on arbitrary bytes as a stream must end in what it
// unpacks or an Error, never in a crash, a sanitizer report or unbounded memory; our deflate
// at either effort, on the input and on what inflate made of it, must unpack to those very
// bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image/bsave_file.hpp"
#include "image/png_zlib.hpp"

namespace {

void RoundTrip(std::span<const std::uint8_t> data) {
  using namespace korvanel::image;
  for (const DeflateEffort effort : {DeflateEffort::kSmall, DeflateEffort::kQuick}) {
    const std::vector<std::uint8_t> packed = ZlibDeflate(data, effort);
    const std::vector<std::uint8_t> back = ZlibInflate(packed, data.size()).value();
    if (back.size() != data.size() || !std::equal(back.begin(), back.end(), data.begin()))
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvanel::image;
  const std::span<const std::uint8_t> input(data, size);
  RoundTrip(input);
  // Mutated streams would nearly all fail their Adler-32: it is not checked here.
  try {
    RoundTrip(ZlibInflate(input, 0, false).value());
  } catch (const Error&) {
  }
  return 0;
}
