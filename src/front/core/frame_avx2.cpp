// The frame conversion paths 256 bits wide: AVX2, and AVX2 with GFNI. Each step takes eight
// display-memory words (64 pixels) and writes their 192 RGB or 256 XRGB bytes with whole
// 32-byte stores.
//
// frame_bench on an AMD EPYC of the Zen 3 generation (the least of 30 runs): AVX2 converts a
// graphics frame in 20 us into RGB and 18.5 us into XRGB (the portable path: 75 and 126 us;
// a plain copy of the same output bytes: 19 and 25 us), and text in 26.5 and 28.5 us
// (portable: 55 and 55 us). That CPU has no GFNI; there the bit swaps it replaces take 2.6 of
// the 20 us into RGB and no measurable time into XRGB. On a Zen 5 EPYC (the least of 20 runs)
// the GFNI path takes a graphics frame into XRGB in 10.1 us against AVX2's 14.4, but into RGB
// in 18.9 against 16.3; text is alike on both (19-20 us). That CPU runs the AVX-512 path
// before either. frame_bench times both wherever the CPU runs them: keep the GFNI path only
// while it is the faster of the two where it is the one chosen.
//
// 1. Colour numbers, a byte a pixel, sixteen pixels in a row in each 128-bit lane. With AVX2
//    two bit swaps make each word eight nibbles; with GFNI one affine instruction transposes
//    each word as an 8x8 bit matrix.
// 2. Three table lookups give each pixel's red, green and blue.
// 3. RGB: each lane's 48 bytes are three 16-byte windows. Byte 3p + c of them is channel c of
//    pixel p, and as 3 is odd each channel's bytes fall on all sixteen positions of a window
//    exactly once over the three (position 3p + c mod 16). So one shuffle of each channel puts
//    every byte at its position, each window is a blend of the three, and the windows are
//    paired across the lanes for the stores. XRGB: the channels are interleaved with unpacks,
//    two bytes and then four, from lanes that hold alternate fours of pixels.
//
// The steps' instructions depend on each other in long chains; the next steps' colour numbers
// are worked out before a step's bytes are written, so that the processor can overlap them.
#include "front/core/frame_paths.hpp"

#if KORVANEL_FRAME_X86
#include <immintrin.h>

#include <array>
#include <bit>
#include <cstdint>

namespace korvanel::front::frame_paths {

namespace {

#define KORVANEL_AVX2 __attribute__((target("avx2"), always_inline)) inline

KORVANEL_AVX2 __m256i Both(const std::array<std::uint8_t, 16>& bytes) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data())));
}

// For RGB: where each channel's pixel goes in the windows (`place`: the byte of the lane's
// sixteen that lands on each position), and which positions of window k take green and blue.
struct RgbPlaces {
  std::array<std::array<std::uint8_t, 16>, 3> place{};
  std::array<std::array<std::uint8_t, 16>, 3> green{}, blue{};
  constexpr RgbPlaces() {
    for (std::size_t c = 0; c < 3; ++c)
      for (std::size_t p = 0; p < 16; ++p)
        place[c][(3 * p + c) % 16] = static_cast<std::uint8_t>(p);
    for (std::size_t k = 0; k < 3; ++k)
      for (std::size_t p = 0; p < 16; ++p) {
        green[k][p] = (16 * k + p) % 3 == 1 ? 0xFF : 0;
        blue[k][p] = (16 * k + p) % 3 == 2 ? 0xFF : 0;
      }
  }
};

// The channel tables of the sixteen colour numbers (with `reversed`, of each number with its
// four bits in reverse order, as the bit swaps leave them) and the RGB placing.
struct VectorTables {
  __m256i red, green, blue;
  __m256i place[3], green_of[3], blue_of[3];
};

KORVANEL_AVX2 VectorTables MakeVectorTables(const pc::ScreenView& view, bool reversed) {
  static constexpr RgbPlaces kPlaces;
  std::array<std::uint8_t, 16> red{}, green{}, blue{};
  for (std::size_t i = 0; i < 16; ++i) {
    const std::size_t n = reversed ? (i & 1) << 3 | (i & 2) << 1 | (i & 4) >> 1 | (i & 8) >> 3 : i;
    const Rgb c = EgaColour(view.palette[n & view.plane_mask]);
    red[i] = c.r;
    green[i] = c.g;
    blue[i] = c.b;
  }
  VectorTables t;
  t.red = Both(red);
  t.green = Both(green);
  t.blue = Both(blue);
  for (std::size_t k = 0; k < 3; ++k) {
    t.place[k] = Both(kPlaces.place[k]);
    t.green_of[k] = Both(kPlaces.green[k]);
    t.blue_of[k] = Both(kPlaces.blue[k]);
  }
  return t;
}

KORVANEL_AVX2 void Store(std::uint8_t* at, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v);
}

// The three channels of each colour number, each placed where the windows take it: RGB's
// step 2 and the shuffles of step 3.
struct Placed {
  __m256i red, green, blue;
};

KORVANEL_AVX2 Placed Place(__m256i numbers, const VectorTables& t) {
  return {_mm256_shuffle_epi8(_mm256_shuffle_epi8(t.red, numbers), t.place[0]),
          _mm256_shuffle_epi8(_mm256_shuffle_epi8(t.green, numbers), t.place[1]),
          _mm256_shuffle_epi8(_mm256_shuffle_epi8(t.blue, numbers), t.place[2])};
}

KORVANEL_AVX2 __m256i Window(const Placed& p, const VectorTables& t, std::size_t k) {
  return _mm256_blendv_epi8(_mm256_blendv_epi8(p.red, p.green, t.green_of[k]), p.blue,
                            t.blue_of[k]);
}

// The 192 RGB bytes of 64 pixels at `out`, from their colour numbers: pixels 0-15 and 32-47 in
// `first`'s lanes, 16-31 and 48-63 in `second`'s.
KORVANEL_AVX2 void EmitRgb(__m256i first, __m256i second, const VectorTables& t,
                           std::uint8_t* out) {
  const Placed a = Place(first, t), b = Place(second, t);
  // Windows 0-2 of each 16 pixels, the low lane's for pixels 0-15 and 16-31 and the high
  // lane's for 32-47 and 48-63.
  const __m256i a0 = Window(a, t, 0), a1 = Window(a, t, 1), a2 = Window(a, t, 2);
  const __m256i b0 = Window(b, t, 0), b1 = Window(b, t, 1), b2 = Window(b, t, 2);
  Store(out, _mm256_permute2x128_si256(a0, a1, 0x20));
  Store(out + 32, _mm256_permute2x128_si256(a2, b0, 0x20));
  Store(out + 64, _mm256_permute2x128_si256(b1, b2, 0x20));
  Store(out + 96, _mm256_permute2x128_si256(a0, a1, 0x31));
  Store(out + 128, _mm256_permute2x128_si256(a2, b0, 0x31));
  Store(out + 160, _mm256_permute2x128_si256(b1, b2, 0x31));
}

// The 128 XRGB bytes of 32 pixels at `out`, from their colour numbers: the fours of pixels 0-3,
// 8-11, 16-19 and 24-27 in the low lane and the other four fours in the high one, so that each
// unpack gives eight pixels in a row.
KORVANEL_AVX2 void EmitXrgb(__m256i numbers, const VectorTables& t, std::uint8_t* out) {
  const __m256i r = _mm256_shuffle_epi8(t.red, numbers);
  const __m256i g = _mm256_shuffle_epi8(t.green, numbers);
  const __m256i b = _mm256_shuffle_epi8(t.blue, numbers);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i bg_low = _mm256_unpacklo_epi8(b, g), bg_high = _mm256_unpackhi_epi8(b, g);
  const __m256i r0_low = _mm256_unpacklo_epi8(r, zero), r0_high = _mm256_unpackhi_epi8(r, zero);
  Store(out, _mm256_unpacklo_epi16(bg_low, r0_low));
  Store(out + 32, _mm256_unpackhi_epi16(bg_low, r0_low));
  Store(out + 64, _mm256_unpacklo_epi16(bg_high, r0_high));
  Store(out + 96, _mm256_unpackhi_epi16(bg_high, r0_high));
}

// The colour numbers of eight display-memory words (64 pixels) in the layouts the two emits
// take: for RGB `first` and `second`, for XRGB the two halves' fours.
struct Numbers {
  __m256i first, second;
};

template <std::size_t kBytes>
KORVANEL_AVX2 void Emit(const Numbers& n, const VectorTables& t, std::uint8_t* out) {
  if constexpr (kBytes == 3) {
    EmitRgb(n.first, n.second, t, out);
  } else {
    EmitXrgb(n.first, t, out);
    EmitXrgb(n.second, t, out + 128);
  }
}

// Converts the whole graphics frame, eight words a step. `numbers_of(w)` gives the Numbers of
// words w to w + 7. Each step's numbers are worked out two steps before they are written, so
// that the long chains of dependent instructions of neighbouring steps overlap.
template <std::size_t kBytes, class NumbersOf>
KORVANEL_AVX2 void ConvertSteps(const VectorTables& t, std::uint8_t* out, NumbersOf numbers_of) {
  Numbers now = numbers_of(0), next = numbers_of(8);
  for (std::size_t w = 16;; w += 8, out += 64 * kBytes) {
    const Numbers later = w < kWords ? numbers_of(w) : next;
    Emit<kBytes>(now, t, out);
    if (w == kWords + 8) break;
    now = next;
    next = later;
  }
}

static_assert(kWords % 8 == 0, "the vector loops take whole steps of 64 pixels");

// Text as the portable path writes it, eight pixels a 32-byte store; for RGB the next cell
// overwrites its last 8 bytes, and the last cell of a line stores its 24 bytes only. The glyph
// masks as 32 bytes each: XRGB's own, RGB's with a zero fourth word.
template <std::size_t kBytes>
struct WideGlyphMasks {
  alignas(32) std::array<std::array<std::uint64_t, 4>, 256> masks{};
  constexpr WideGlyphMasks() {
    for (std::size_t b = 0; b < 256; ++b)
      for (std::size_t k = 0; k < kBytes; ++k) masks[b][k] = kGlyphMasks<kBytes>.masks[b][k];
  }
};
template <std::size_t kBytes>
constexpr WideGlyphMasks<kBytes> kWideGlyphMasks;

template <std::size_t kBytes>
__attribute__((target("avx2"))) void ConvertTextAvx2(const pc::ScreenView& view,
                                                     std::uint8_t* out) {
  const auto eights = TextColours<kBytes>(view, out);
  // Each colour's pattern as 32 bytes: for RGB its eight pixels and then two and a bit more.
  __m256i colours[16];
  for (std::size_t i = 0; i < 16; ++i)
    colours[i] = _mm256_setr_epi64x(static_cast<long long>(eights[i][0]),
                                    static_cast<long long>(eights[i][1]),
                                    static_cast<long long>(eights[i][2]),
                                    static_cast<long long>(eights[i][kBytes == 4 ? 3 : 0]));
  const pc::TextScreen& text = *view.text;
  constexpr std::size_t kColumns = pc::TextScreen::kColumns;
  const std::size_t h = static_cast<std::size_t>(view.font_height);
  constexpr std::size_t kLine = kFrameWidth * kBytes;
  // Cell by cell, each down its h lines: the cell's colours stay in registers, and the cell
  // row's lines (under 32 KB) stay in the first-level cache while they are written.
  for (int row = 0; row < text.rows() && (static_cast<std::size_t>(row) + 1) * h <= kFrameHeight;
       ++row) {
    std::uint8_t* cell_out = out + static_cast<std::size_t>(row) * h * kLine;
    for (std::size_t c = 0; c < kColumns; ++c, cell_out += 8 * kBytes) {
      const pc::Cell cell = text.At(row, static_cast<int>(c));
      const __m256i background = colours[(cell.attribute >> 4) & 0x07];
      const __m256i difference = _mm256_xor_si256(colours[cell.attribute & 0x0F], background);
      const std::uint8_t* glyph = view.font.data() + static_cast<std::size_t>(cell.character) * h;
      for (std::size_t y = 0; y < h; ++y) {
        // For RGB the mask's fourth word is zero, which leaves the background there.
        const __m256i mask = _mm256_load_si256(
            reinterpret_cast<const __m256i*>(kWideGlyphMasks<kBytes>.masks[glyph[y]].data()));
        const __m256i pixels = _mm256_xor_si256(background, _mm256_and_si256(difference, mask));
        std::uint8_t* at = cell_out + y * kLine;
        if (kBytes == 4 || c + 1 < kColumns) {
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), pixels);
        } else {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(pixels));
          _mm_storel_epi64(reinterpret_cast<__m128i*>(at + 16),
                           _mm256_extracti128_si256(pixels, 1));
        }
      }
    }
  }
}

// Two bit swaps turn each display-memory word (plane p in byte p, pixel i at bit 7 - i of its
// byte) into eight nibbles. Bits of a word are numbered by five bits: the plane's two over the
// pixel's three. Each swap exchanges bit b with bit b + d where both of two of those number bits
// are 0 at b (and so 1 at b + d): bits 0 and 3, then 1 and 4. The planes' bits end up inverted
// in bits 0-1 of a bit's number, so each nibble is a colour number with its bits in reverse
// order (plane 3 in bit 0), and byte k of the word holds pixel k + 4 in its low nibble and
// pixel k in its high one.
template <int kShift>
KORVANEL_AVX2 __m256i SwapBits(__m256i x, __m256i mask) {
  const __m256i t = _mm256_and_si256(_mm256_xor_si256(_mm256_srli_epi32(x, kShift), x), mask);
  return _mm256_xor_si256(_mm256_xor_si256(x, t), _mm256_slli_epi32(t, kShift));
}

// The AVX2 path: colour numbers by the bit swaps.
template <std::size_t kBytes>
__attribute__((target("avx2"))) void Avx2(const pc::ScreenView& view, std::uint8_t* out) {
  if (!view.graphics) return ConvertTextAvx2<kBytes>(view, out);
  const VectorTables t = MakeVectorTables(view, true);
  const __m256i swap9 = _mm256_set1_epi32(0x00550055), swap18 = _mm256_set1_epi32(0x00003333);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const std::uint32_t* planes = view.planes.data();
  ConvertSteps<kBytes>(
      t, out, [&](std::size_t w) __attribute__((target("avx2"), always_inline)) {
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(planes + w));
        const __m256i nibbles = SwapBits<18>(SwapBits<9>(words, swap9), swap18);
        // Pixels 4-7 and 0-3 of each word, words 0-3 in the low lane.
        const __m256i low = _mm256_and_si256(nibbles, nibble);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi32(nibbles, 4), nibble);
        if constexpr (kBytes == 3)
          return Numbers{_mm256_unpacklo_epi32(high, low), _mm256_unpackhi_epi32(high, low)};
        else
          return Numbers{_mm256_permute2x128_si256(high, low, 0x20),
                         _mm256_permute2x128_si256(high, low, 0x31)};
      });
}

// Plane bytes into the high half of each 64-bit matrix, plane p in byte 7 - p, as the affine
// instruction's matrix rows: of each lane's words 0 and 1, or 2 and 3.
constexpr std::array<std::uint8_t, 16> kSpreadFirst = {0x80, 0x80, 0x80, 0x80, 3, 2, 1, 0,
                                                       0x80, 0x80, 0x80, 0x80, 7, 6, 5, 4};
constexpr std::array<std::uint8_t, 16> kSpreadSecond = {0x80, 0x80, 0x80, 0x80, 11, 10, 9,  8,
                                                        0x80, 0x80, 0x80, 0x80, 15, 14, 13, 12};

// The affine instruction (GFNI's vgf2p8affineqb, no constant added) of `x` and the eight
// matrices of `matrix`. It is written as the instruction rather than its intrinsic so that
// the steps, compiled for AVX2 alone, take it in as they take the bit swaps; the path is
// chosen only where the CPU has GFNI.
struct GfniAffine {
  KORVANEL_AVX2 static __m256i Of(__m256i x, __m256i matrix) {
    __m256i result;
    __asm__("vgf2p8affineqb $0, %2, %1, %0" : "=x"(result) : "x"(x), "x"(matrix));
    return result;
  }
};

// The same, worked out bit by bit: byte k of each 64-bit lane of the result has bit i the
// parity of (matrix byte 7 - i AND byte k of x).
struct PlainAffine {
  __attribute__((target("avx2"))) static __m256i Of(__m256i x, __m256i matrix) {
    alignas(32) std::array<std::uint8_t, 32> xs{}, ms{}, out{};
    _mm256_store_si256(reinterpret_cast<__m256i*>(xs.data()), x);
    _mm256_store_si256(reinterpret_cast<__m256i*>(ms.data()), matrix);
    for (std::size_t q = 0; q < 4; ++q)
      for (std::size_t k = 0; k < 8; ++k) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 8; ++i)
          v |= (std::popcount(static_cast<unsigned>(ms[8 * q + 7 - i] & xs[8 * q + k])) & 1u) << i;
        out[8 * q + k] = static_cast<std::uint8_t>(v);
      }
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(out.data()));
  }
};

// The GFNI path: colour numbers by the affine transpose: the plane bytes of each word spread into a
// matrix, whose transpose by the select operand is the word's eight colour numbers, a byte each.
template <std::size_t kBytes, class Affine>
__attribute__((target("avx2"))) void Avx2Gfni(const pc::ScreenView& view, std::uint8_t* out) {
  if (!view.graphics) return ConvertTextAvx2<kBytes>(view, out);
  const __m256i select = _mm256_set1_epi64x(kSelectPixels);
  const VectorTables t = MakeVectorTables(view, false);
  const __m256i first = Both(kSpreadFirst), second = Both(kSpreadSecond);
  const __m256i fours = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  const std::uint32_t* planes = view.planes.data();
  auto numbers = [&](__m256i words, __m256i spread) __attribute__((target("avx2"), always_inline)) {
    return Affine::Of(select, _mm256_shuffle_epi8(words, spread));
  };
  ConvertSteps<kBytes>(
      t, out, [&](std::size_t w) __attribute__((target("avx2"), always_inline)) {
        if constexpr (kBytes == 3) {
          // Words 0-3 in the low lane, 4-7 in the high one.
          const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(planes + w));
          return Numbers{numbers(words, first), numbers(words, second)};
        } else {
          // Pixels 0-31 and then 32-63 as each lane's sixteen, their fours then sorted.
          const __m256i both = _mm256_permute2x128_si256(first, second, 0x20);
          auto half = [&](std::size_t at) __attribute__((target("avx2"), always_inline)) {
            const __m256i words = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes + at)));
            return _mm256_permutevar8x32_epi32(numbers(words, both), fours);
          };
          return Numbers{half(w), half(w + 4)};
        }
      });
}

}  // namespace

bool RunsAvx2() {
  return __builtin_cpu_supports("avx2");
}
void ConvertAvx2(const pc::ScreenView& view, RgbFrame out) {
  Avx2<3>(view, out.data());
}
void ConvertAvx2(const pc::ScreenView& view, XrgbFrame out) {
  Avx2<4>(view, Bytes(out));
}

bool RunsAvx2Gfni() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("gfni");
}
void ConvertAvx2Gfni(const pc::ScreenView& view, RgbFrame out) {
  Avx2Gfni<3, GfniAffine>(view, out.data());
}
void ConvertAvx2Gfni(const pc::ScreenView& view, XrgbFrame out) {
  Avx2Gfni<4, GfniAffine>(view, Bytes(out));
}

const FrameConversion& Avx2GfniEmulated() {
  static constexpr FrameConversion kEmulated{
      "avx2-gfni (its GFNI instruction emulated)", RunsAvx2,
      [](const pc::ScreenView& view, RgbFrame out) { Avx2Gfni<3, PlainAffine>(view, out.data()); },
      [](const pc::ScreenView& view, XrgbFrame out) {
        Avx2Gfni<4, PlainAffine>(view, Bytes(out));
      }};
  return kEmulated;
}

}  // namespace korvanel::front::frame_paths
#endif
