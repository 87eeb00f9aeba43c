#include "image/sheet.hpp"

#include <algorithm>

namespace korvanel::image {

namespace {

// How far past a block's end a fixed stride is looked for whatever it finds: a few words of
// padding. Further strides are taken only when their blocks fill the data.
constexpr std::size_t kMostPadding = 64;
// How many places where the first header comes again are tried as a further stride: the
// pixels of a picture may repeat a header's four bytes by chance, but seldom so often.
constexpr std::size_t kMostFarStrides = 256;

BlockPlace PlaceAt(std::span<const std::uint8_t> data, std::size_t start, std::size_t bytes) {
  BlockPlace place;
  place.width = WordAt(data, start);
  place.height = WordAt(data, start + 2);
  place.start = start;
  place.bytes = bytes;
  place.available = std::min(bytes, data.size() - start);
  return place;
}

bool SameHeader(std::span<const std::uint8_t> data, std::size_t a, std::size_t b) {
  return std::equal(data.begin() + static_cast<std::ptrdiff_t>(a),
                    data.begin() + static_cast<std::ptrdiff_t>(a + kBlockHeaderBytes),
                    data.begin() + static_cast<std::ptrdiff_t>(b));
}

}  // namespace

std::vector<BlockPlace> BackToBack(std::span<const std::uint8_t> data, const BlockSize& size_of) {
  std::vector<BlockPlace> blocks;
  std::size_t start = 0;
  while (data.size() - start >= kBlockHeaderBytes) {
    const std::optional<std::size_t> bytes = size_of(WordAt(data, start), WordAt(data, start + 2));
    if (!bytes) break;
    const BlockPlace place = PlaceAt(data, start, *bytes);
    if (!blocks.empty() && !place.complete()) break;
    blocks.push_back(place);
    start += *bytes;
    if (start >= data.size()) break;
  }
  return blocks;
}

namespace {

// Blocks every `stride` bytes. With `same`, each later header must repeat the first, as in
// a sheet of one size; otherwise each may be any block that fits its stride.
std::vector<BlockPlace> AtStride(std::span<const std::uint8_t> data, const BlockSize& size_of,
                                 std::size_t stride, bool same) {
  std::vector<BlockPlace> blocks;
  for (std::size_t start = 0; data.size() - start >= kBlockHeaderBytes; start += stride) {
    const std::optional<std::size_t> bytes = size_of(WordAt(data, start), WordAt(data, start + 2));
    if (!bytes || (same && !blocks.empty() && !SameHeader(data, 0, start))) break;
    if (!blocks.empty() && *bytes > stride) break;
    const BlockPlace place = PlaceAt(data, start, *bytes);
    if (!blocks.empty() && !place.complete()) break;
    blocks.push_back(place);
    if (data.size() - start <= stride) break;
  }
  return blocks;
}

}  // namespace

bool Fills(const Sheet& sheet, std::size_t size) {
  if (sheet.blocks.empty() || !sheet.blocks.back().complete()) return false;
  const BlockPlace& last = sheet.blocks.back();
  const std::size_t end = last.start + last.bytes;
  if (sheet.stride == 0 || sheet.blocks.size() == 1) return end == size;
  return end <= size && size <= last.start + sheet.stride;
}

std::uint16_t WordAt(std::span<const std::uint8_t> data, std::size_t at) {
  return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
}

Sheet FindSheet(std::span<const std::uint8_t> data, const BlockSize& size_of,
                std::optional<std::size_t> stride) {
  if (stride) {
    Sheet sheet{AtStride(data, size_of, std::max<std::size_t>(*stride, 1), false), *stride, {}};
    sheet.layout = "every " + std::to_string(*stride) + " bytes (--stride)";
    return sheet;
  }
  Sheet best{BackToBack(data, size_of), 0, "back to back"};
  const std::size_t bytes = best.blocks.front().bytes;
  auto consider = [&](std::size_t at, const std::string& why) {
    std::vector<BlockPlace> blocks = AtStride(data, size_of, at, true);
    if (blocks.size() > best.blocks.size())
      best = {std::move(blocks), at, "every " + std::to_string(at) + " bytes (" + why + ")"};
  };
  // The loader's stride: the pixel bytes as whole words, and three words for the header and
  // one spare.
  const std::size_t padded = (bytes - kBlockHeaderBytes) / 2 * 2 + 6;
  if (padded > bytes) consider(padded, "the loader's stride, one spare word after each block");
  // A stride of the program's own: where the first header comes again.
  for (std::size_t at = bytes + 1;
       at <= bytes + kMostPadding && at + kBlockHeaderBytes <= data.size(); ++at)
    if (at != padded && SameHeader(data, 0, at)) {
      consider(at, "where the first block's header comes again");
      break;
    }
  // Further on, a stride whose blocks, all of the first's header, fill the data.
  if (!Fills(best, data.size())) {
    std::size_t tried = 0;
    for (std::size_t at = bytes + kMostPadding + 1;
         at + kBlockHeaderBytes <= data.size() && tried < kMostFarStrides; ++at) {
      if (!SameHeader(data, 0, at)) continue;
      ++tried;
      Sheet sheet{AtStride(data, size_of, at, true), at, {}};
      if (sheet.blocks.size() > 1 && Fills(sheet, data.size())) {
        sheet.layout = "every " + std::to_string(at) +
                       " bytes (a stride of the program's own: the blocks fill the data)";
        return sheet;
      }
    }
  }
  return best;
}

}  // namespace korvanel::image
