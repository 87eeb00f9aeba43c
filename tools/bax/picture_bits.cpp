#include "bax/picture_bits.hpp"

#include <cmath>

namespace korvanel::bax {

namespace {

// The odds each context starts from: 0.4 of a count for each value, so that a context seen
// once already leans its way.
constexpr float kPrior = 0.4f;

// The bits of telling `bit` in a context with these counts, which then learn it.
double Tell(std::array<float, 2>& counts, int bit) {
  const double bits = std::log2((counts[0] + counts[1]) / counts[static_cast<std::size_t>(bit)]);
  counts[static_cast<std::size_t>(bit)] += 1;
  return bits;
}

}  // namespace

PictureBits::PictureBits(bool parity) : parity_(parity) {
  for (auto& context : counts_) context = {kPrior, kPrior};
  zeros_ = {0.5f, 0.5f};
}

void PictureBits::AddPicture(const Picture& picture, int bits) {
  const unsigned all = (1u << bits) - 1;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const unsigned v = picture.at(x, y) & all;
      const unsigned left = x > 0 ? picture.at(x - 1, y) & all : 0;
      const unsigned up = y > 0 ? picture.at(x, y - 1) & all : 0;
      const unsigned up_left = x > 0 && y > 0 ? picture.at(x - 1, y - 1) & all : 0;
      for (int k = bits - 1; k >= 0; --k) {
        const unsigned higher = all & ~((2u << k) - 1);
        const unsigned context = (left >> k & 1) | (up >> k & 1) << 1 | (up_left >> k & 1) << 2 |
                                 static_cast<unsigned>(((v ^ left) & higher) == 0) << 3 |
                                 static_cast<unsigned>(((v ^ up) & higher) == 0) << 4 |
                                 (parity_ ? static_cast<unsigned>(x & 1) << 5 : 0u);
        bits_ += Tell(counts_[context], static_cast<int>(v >> k & 1));
      }
    }
}

void PictureBits::AddMissing(std::size_t bytes, std::size_t needed) {
  if (bytes == 0) return;
  // An Elias gamma code of the count: its bits, twice, and one more.
  bits_ += 1 + 2 * std::floor(std::log2(static_cast<double>(bytes)));
  if (bytes > needed / 8) bits_ += 8.0 * static_cast<double>(bytes - needed / 8);
}

void PictureBits::AddUnread(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) bits_ += Tell(zeros_, byte != 0) + (byte != 0 ? 8 : 0);
}

}  // namespace korvanel::bax
