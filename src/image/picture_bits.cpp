#include "image/picture_bits.hpp"

#include <cmath>
#include <vector>

namespace korvanel::image {

namespace {

// The odds each context starts from: 0.4 of a count for each value, so that a context seen
// once already leans its way; the zeros of unread bytes start from a half.
constexpr double kPrior = 0.4;
constexpr double kZeroPrior = 0.5;

// The bits of telling n0 zeros and n1 ones, each by the odds of those seen before it and
// the prior: the product of the odds, which does not depend on their order, through the
// gamma function.
double Told(const std::array<std::uint64_t, 2>& counts, double prior) {
  const double n0 = static_cast<double>(counts[0]), n1 = static_cast<double>(counts[1]);
  const double nats = std::lgamma(n0 + n1 + 2 * prior) - std::lgamma(2 * prior) -
                      std::lgamma(n0 + prior) - std::lgamma(n1 + prior) + 2 * std::lgamma(prior);
  return nats / std::log(2.0);
}

}  // namespace

PictureBits::PictureBits(bool parity) : parity_(parity) {}

double PictureBits::bits() const {
  double bits = bits_ + Told(zeros_, kZeroPrior);
  for (const auto& context : counts_) bits += Told(context, kPrior);
  return bits;
}

void PictureBits::AddPicture(const Picture& picture, int bits) {
  const unsigned all = (1u << bits) - 1;
  const std::size_t width = static_cast<std::size_t>(picture.width);
  const std::vector<std::uint8_t> zeros(width + 1, 0);
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * width;
    const std::uint8_t* above = y > 0 ? row - width : zeros.data();
    for (std::size_t x = 0; x < width; ++x) {
      const unsigned v = row[x] & all;
      const unsigned left = x > 0 ? row[x - 1] & all : 0;
      const unsigned up = above[x] & all;
      const unsigned up_left = x > 0 ? above[x - 1] & all : 0;
      const unsigned odd = parity_ ? static_cast<unsigned>(x & 1) << 5 : 0u;
      const unsigned left_differs = v ^ left, up_differs = v ^ up;
      for (int k = bits - 1; k >= 0; --k) {
        const unsigned higher = all & ~((2u << k) - 1);
        const unsigned context = (left >> k & 1) | (up >> k & 1) << 1 | (up_left >> k & 1) << 2 |
                                 static_cast<unsigned>((left_differs & higher) == 0) << 3 |
                                 static_cast<unsigned>((up_differs & higher) == 0) << 4 | odd;
        ++counts_[context][v >> k & 1];
      }
    }
  }
}

void PictureBits::AddMissing(std::size_t bytes, std::size_t needed, double allowed) {
  if (bytes == 0) return;
  // An Elias gamma code of the count: its bits, twice, and one more.
  bits_ += 1 + 2 * std::floor(std::log2(static_cast<double>(bytes)));
  const double free = allowed * static_cast<double>(needed);
  if (static_cast<double>(bytes) > free) bits_ += 8.0 * (static_cast<double>(bytes) - free);
}

void PictureBits::AddUnread(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    ++zeros_[byte != 0];
    if (byte != 0) bits_ += 8;
  }
}

}  // namespace korvanel::image
