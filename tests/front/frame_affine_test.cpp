// The GFNI conversion's own steps, on any x86 machine: its source compiled again with the one
// GFNI instruction it uses replaced by a plain version of what that instruction computes, so
// that everything around the instruction (matrix rows, lanes, stores) is checked here too.
#include <gtest/gtest.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "front/core/frame.hpp"
#include "pc/text_screen.hpp"

namespace {

// Byte k of each 64-bit lane of the result: bit i is the parity of (matrix byte 7 - i AND byte
// k of x), xor bit i of b.
__attribute__((target("avx2"))) __m256i PlainAffine(__m256i x, __m256i matrix, int b) {
  alignas(32) std::array<std::uint8_t, 32> xs{}, ms{}, out{};
  _mm256_store_si256(reinterpret_cast<__m256i*>(xs.data()), x);
  _mm256_store_si256(reinterpret_cast<__m256i*>(ms.data()), matrix);
  for (std::size_t q = 0; q < 4; ++q)
    for (std::size_t k = 0; k < 8; ++k) {
      unsigned v = 0;
      for (std::size_t i = 0; i < 8; ++i)
        v |= ((std::popcount(static_cast<unsigned>(ms[8 * q + 7 - i] & xs[8 * q + k])) & 1) ^
              ((static_cast<unsigned>(b) >> i) & 1))
             << i;
      out[8 * q + k] = static_cast<std::uint8_t>(v);
    }
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(out.data()));
}

}  // namespace

#undef _mm256_gf2p8affine_epi64_epi8
#define _mm256_gf2p8affine_epi64_epi8(x, matrix, b) PlainAffine(x, matrix, b)

// The conversions again, in a namespace of their own.
namespace affine::korvanel {
using namespace ::korvanel;
}
namespace affine::korvanel::front {
using namespace ::korvanel::front;
}
namespace affine {
#include "front/core/frame.cpp"
}

#undef _mm256_gf2p8affine_epi64_epi8

namespace korvanel::front {
namespace {

TEST(FrameAffineTest, GfniStepsGiveThePortablePixels) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "needs AVX2";
  const auto conversions = affine::korvanel::front::FrameConversions();
  const auto gfni = std::find_if(conversions.begin(), conversions.end(), [](const auto& c) {
    return std::string_view(c.name) == "avx2-gfni";
  });
  ASSERT_NE(gfni, conversions.end());
  std::mt19937 random(11);
  for (const std::uint8_t plane_mask : {std::uint8_t{0x0F}, std::uint8_t{0x03}}) {
    std::vector<std::uint32_t> planes(kFramePixels / 8);
    for (std::uint32_t& w : planes) w = static_cast<std::uint32_t>(random());
    pc::ScreenView view;
    view.graphics = true;
    view.planes = planes;
    view.plane_mask = plane_mask;
    for (std::uint8_t& c : view.palette) c = static_cast<std::uint8_t>(random() % 64);
    std::vector<std::uint8_t> want(kFramePixels * 3), got(kFramePixels * 3);
    std::vector<std::uint32_t> want_x(kFramePixels), got_x(kFramePixels);
    conversions[0].rgb(view, RgbFrame(want.data(), want.size()));
    conversions[0].xrgb(view, XrgbFrame(want_x.data(), want_x.size()));
    gfni->rgb(view, RgbFrame(got.data(), got.size()));
    gfni->xrgb(view, XrgbFrame(got_x.data(), got_x.size()));
    EXPECT_TRUE(got == want) << "RGB, plane mask " << int{plane_mask};
    EXPECT_TRUE(got_x == want_x) << "XRGB, plane mask " << int{plane_mask};
  }
}

}  // namespace
}  // namespace korvanel::front
#endif
