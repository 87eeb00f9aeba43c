#include "front/core/frame.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KORVANEL_FRAME_X86 1
#include <immintrin.h>
#endif

namespace korvanel::front {

// Pixels are packed into words and stored with memcpy, byte 0 first.
static_assert(std::endian::native == std::endian::little,
              "frame conversion packs pixels for a little-endian machine");

namespace {

constexpr std::size_t kWords = kFramePixels / 8;  // one display-memory word per 8 pixels

// For plane p and a plane byte b: the eight pixels' bit p, pixel i (bit 7 - i) in byte i.
struct SpreadTables {
  std::array<std::array<std::uint64_t, 256>, 4> planes{};
  constexpr SpreadTables() {
    for (int p = 0; p < 4; ++p)
      for (int b = 0; b < 256; ++b) {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
          if (b & (0x80 >> i)) v |= std::uint64_t{1} << (8 * i + p);
        planes[static_cast<std::size_t>(p)][static_cast<std::size_t>(b)] = v;
      }
  }
};
constexpr SpreadTables kSpread;

// For plane p and a plane byte b: the eight pixels' bit p, pixel i in nibble i, so that
// byte k of the sum holds the colour numbers of pixels 2k and 2k + 1.
struct NibbleTables {
  std::array<std::array<std::uint32_t, 256>, 4> planes{};
  constexpr NibbleTables() {
    for (int p = 0; p < 4; ++p)
      for (int b = 0; b < 256; ++b) {
        std::uint32_t v = 0;
        for (int i = 0; i < 8; ++i)
          if (b & (0x80 >> i)) v |= std::uint32_t{1} << (4 * i + p);
        planes[static_cast<std::size_t>(p)][static_cast<std::size_t>(b)] = v;
      }
  }
};
constexpr NibbleTables kNibbles;

// For a font row byte: which of its eight pixels are set, as byte masks (0xFF for a set
// pixel), for the colour numbers (a byte a pixel) and for RGB (three bytes a pixel).
struct GlyphMasks {
  std::array<std::uint64_t, 256> numbers{};
  std::array<std::array<std::uint64_t, 3>, 256> rgb{};
  constexpr GlyphMasks() {
    for (int b = 0; b < 256; ++b)
      for (int i = 0; i < 8; ++i) {
        if ((b & (0x80 >> i)) == 0) continue;
        numbers[static_cast<std::size_t>(b)] |= std::uint64_t{0xFF} << (8 * i);
        for (int k = 3 * i; k < 3 * i + 3; ++k)
          rgb[static_cast<std::size_t>(b)][static_cast<std::size_t>(k / 8)] |= std::uint64_t{0xFF}
                                                                               << (8 * (k % 8));
      }
  }
};
constexpr GlyphMasks kGlyphMasks;

inline std::uint64_t EightPixels(std::uint32_t word) {
  return kSpread.planes[0][word & 0xFF] | kSpread.planes[1][(word >> 8) & 0xFF] |
         kSpread.planes[2][(word >> 16) & 0xFF] | kSpread.planes[3][word >> 24];
}

inline std::uint32_t Mask(std::uint8_t plane_mask) {
  std::uint32_t m = 0;
  for (int p = 0; p < 4; ++p)
    if (plane_mask & (1 << p)) m |= 0xFFu << (8 * p);
  return m;
}

// The sixteen colours as 4-byte words (red in the low byte), so that a pixel is one store.
std::array<std::uint32_t, 16> ColourWords(const pc::ScreenView& view) {
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < 16; ++i) {
    const Rgb c = EgaColour(view.palette[i]);
    colours[i] = static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
                 static_cast<std::uint32_t>(c.b) << 16;
  }
  return colours;
}

// A word's byte repeated in all eight bytes.
constexpr std::uint64_t Repeat(std::uint8_t byte) {
  return 0x0101010101010101ull * byte;
}

// Text mode, cell row by cell row: each font row byte expands to its eight pixels at once,
// as `background ^ (mask & (foreground ^ background))`; rows below the text are colour 0.
// `unit` is the bytes a pixel takes (1 or 3); `Cell` gives a cell's background and
// foreground^background patterns, `Emit` writes eight pixels from a font row byte.
template <std::size_t kUnit, class Patterns, class MakePatterns, class Emit>
void RenderTextRows(const pc::ScreenView& view, std::uint8_t* out, MakePatterns make_patterns,
                    Emit emit) {
  const pc::TextScreen& text = *view.text;
  const int h = view.font_height;
  const int columns = text.columns();
  std::array<Patterns, 80> patterns{};
  std::array<std::size_t, 80> glyphs{};
  int row = 0;
  for (; row < text.rows() && (row + 1) * h <= kFrameHeight; ++row) {
    for (int column = 0; column < columns && column < 80; ++column) {
      const pc::Cell cell = text.At(row, column);
      const auto c = static_cast<std::size_t>(column);
      patterns[c] = make_patterns(cell.attribute & 0x0F, (cell.attribute >> 4) & 0x07);
      glyphs[c] = static_cast<std::size_t>(cell.character) * static_cast<std::size_t>(h);
    }
    for (int y = 0; y < h; ++y) {
      std::uint8_t* line = out + static_cast<std::size_t>((row * h + y) * kFrameWidth) * kUnit;
      for (int column = 0; column < columns && column < 80; ++column) {
        const auto c = static_cast<std::size_t>(column);
        emit(line + c * 8 * kUnit, patterns[c], view.font[glyphs[c] + static_cast<std::size_t>(y)]);
      }
    }
  }
}

struct NumberPatterns {
  std::uint64_t background, difference;
};

void RenderTextNumbers(const pc::ScreenView& view, std::span<std::uint8_t, kFramePixels> out) {
  std::memset(out.data(), 0, out.size());
  RenderTextRows<1, NumberPatterns>(
      view, out.data(),
      [](int fg, int bg) {
        return NumberPatterns{Repeat(static_cast<std::uint8_t>(bg)),
                              Repeat(static_cast<std::uint8_t>(fg ^ bg))};
      },
      [](std::uint8_t* dst, const NumberPatterns& p, std::uint8_t bits) {
        const std::uint64_t pixels = p.background ^ (p.difference & kGlyphMasks.numbers[bits]);
        std::memcpy(dst, &pixels, 8);
      });
}

// Eight pixels of one colour as three words: 24 bytes of RGB.
struct RgbPatterns {
  std::array<std::uint64_t, 3> background, difference;
};

std::array<std::uint64_t, 3> EightOf(std::uint32_t colour) {
  std::array<std::uint8_t, 24> bytes{};
  for (std::size_t k = 0; k < 24; k += 3) std::memcpy(&bytes[k], &colour, 3);
  std::array<std::uint64_t, 3> words{};
  std::memcpy(words.data(), bytes.data(), 24);
  return words;
}

// The sixteen colours' eight-pixel RGB patterns; the rows below the text in colour 0.
std::array<std::array<std::uint64_t, 3>, 16> TextPatterns(const pc::ScreenView& view,
                                                          RgbFrame out) {
  const std::array<std::uint32_t, 16> colours = ColourWords(view);
  std::array<std::array<std::uint64_t, 3>, 16> eights{};
  for (std::size_t i = 0; i < 16; ++i) eights[i] = EightOf(colours[i]);
  const int rows = std::min(view.text->rows(), kFrameHeight / view.font_height);
  const std::size_t text_bytes =
      static_cast<std::size_t>(rows * view.font_height) * kFrameWidth * 3;
  for (std::size_t k = text_bytes; k < out.size(); k += 24)
    std::memcpy(&out[k], eights[0].data(), 24);
  return eights;
}

void ConvertText(const pc::ScreenView& view, RgbFrame out) {
  const auto eights = TextPatterns(view, out);
  RenderTextRows<3, RgbPatterns>(
      view, out.data(),
      [&eights](int fg, int bg) {
        RgbPatterns p;
        p.background = eights[static_cast<std::size_t>(bg)];
        for (std::size_t k = 0; k < 3; ++k)
          p.difference[k] = eights[static_cast<std::size_t>(fg)][k] ^ p.background[k];
        return p;
      },
      [](std::uint8_t* dst, const RgbPatterns& p, std::uint8_t bits) {
        const auto& mask = kGlyphMasks.rgb[bits];
        std::array<std::uint64_t, 3> pixels;
        for (std::size_t k = 0; k < 3; ++k)
          pixels[k] = p.background[k] ^ (p.difference[k] & mask[k]);
        std::memcpy(dst, pixels.data(), 24);
      });
}

// The portable graphics conversion: per display-memory word, the colour numbers of its eight
// pixels as four nibble-pair bytes from table lookups, then each pair's six RGB bytes.
void ConvertGraphicsPortable(const pc::ScreenView& view, RgbFrame out) {
  const std::array<std::uint32_t, 16> colours = ColourWords(view);
  std::uint8_t* dst = out.data();
  // Two pixels at a time: the six RGB bytes of every pair of colour numbers.
  std::array<std::uint64_t, 256> pairs;
  for (std::size_t i = 0; i < 256; ++i)
    pairs[i] = colours[i & 0x0F] | static_cast<std::uint64_t>(colours[i >> 4]) << 24;
  const std::uint32_t mask = Mask(view.plane_mask);
  const std::uint32_t* planes = view.planes.data();
  auto nibbles_at = [&](std::size_t a) {
    const std::uint32_t w = planes[a] & mask;
    return kNibbles.planes[0][w & 0xFF] | kNibbles.planes[1][(w >> 8) & 0xFF] |
           kNibbles.planes[2][(w >> 16) & 0xFF] | kNibbles.planes[3][w >> 24];
  };
  for (std::size_t a = 0; a + 1 < kWords; ++a, dst += 24) {
    // Each pair is stored as 8 bytes whose last two the next store overwrites.
    const std::uint32_t nibbles = nibbles_at(a);
    std::memcpy(dst, &pairs[nibbles & 0xFF], 8);
    std::memcpy(dst + 6, &pairs[(nibbles >> 8) & 0xFF], 8);
    std::memcpy(dst + 12, &pairs[(nibbles >> 16) & 0xFF], 8);
    std::memcpy(dst + 18, &pairs[nibbles >> 24], 8);
  }
  // The frame's last eight pixels, without a store past its end.
  const std::uint32_t nibbles = nibbles_at(kWords - 1);
  for (int k = 0; k < 4; ++k) std::memcpy(dst + 6 * k, &pairs[(nibbles >> (8 * k)) & 0xFF], 6);
}

void ConvertPortable(const pc::ScreenView& view, RgbFrame out) {
  if (view.graphics)
    ConvertGraphicsPortable(view, out);
  else
    ConvertText(view, out);
}

bool Always() {
  return true;
}

#if KORVANEL_FRAME_X86
// The vector conversion, 256 bits wide. The frame is taken as two halves, one in each
// 128-bit lane, so that no step has to cross lanes: each iteration reads four words of
// each half (32 pixels) and writes 96 RGB bytes of each.
//
// 1. The four plane bytes of a word become a 64-bit matrix of bits, which is transposed so
//    that byte i holds pixel i's colour number (with AVX2 in three shift-and-mask swaps,
//    with GFNI in one affine instruction, which also keeps the pixels in order).
// 2. A table lookup turns each colour number into its colour's channel levels (0-3 for
//    0x00, 0x55, 0xAA, 0xFF): blue in bits 0-1, green in 2-3, red in 4-5. A copy shifted
//    right by four bytes holds red in bits 0-1; the two are interleaved, two bytes a pixel.
// 3. Each 16 output bytes are one byte shuffle of those (the byte with its pixel's channel),
//    a mask that keeps that channel's level, and a lookup of the level's value.

#define KORVANEL_AVX2 __attribute__((target("avx2"), always_inline)) inline

// Level codes after the mask: blue and red 0-3, green 0, 4, 8, 12.
constexpr std::array<std::uint8_t, 16> kLevelValues = {0,    0x55, 0xAA, 0xFF, 0x55, 0, 0, 0,
                                                       0xAA, 0,    0,    0,    0xFF, 0, 0, 0};

// Where pixel `px` (0-15 of a step's 16) has its pair of bytes in the interleaved source,
// with pixels in order or reversed within each eight.
constexpr int PairOf(int px, bool in_order) {
  return in_order ? (px & 7) : 7 - (px & 7);
}

struct Shuffles {
  std::array<std::array<std::uint8_t, 16>, 3> pick{};  // the source byte of each output byte
  std::array<std::array<std::uint8_t, 16>, 3> keep{};  // its channel's mask
};

constexpr Shuffles MakeShuffles(bool in_order) {
  Shuffles s;
  for (int m = 0; m < 3; ++m)
    for (int k = 0; k < 16; ++k) {
      const int g = 16 * m + k, px = g / 3, channel = g % 3;  // 0 red, 1 green, 2 blue
      const auto i = static_cast<std::size_t>(m), j = static_cast<std::size_t>(k);
      s.pick[i][j] = static_cast<std::uint8_t>(2 * PairOf(px, in_order) + (channel == 0));
      s.keep[i][j] = channel == 1 ? 0x0C : 0x03;
    }
  return s;
}

KORVANEL_AVX2 __m256i Both(const std::array<std::uint8_t, 16>& bytes) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data())));
}

struct VectorTables {
  __m256i levels_of_colour, level_values, pick[3], keep[3];
};

KORVANEL_AVX2 VectorTables MakeVectorTables(const pc::ScreenView& view, const Shuffles& shuffles) {
  std::array<std::uint8_t, 16> levels{};
  for (std::size_t i = 0; i < 16; ++i) {
    const Rgb c = EgaColour(view.palette[i & view.plane_mask]);
    levels[i] = static_cast<std::uint8_t>(c.b / 0x55 | (c.g / 0x55) << 2 | (c.r / 0x55) << 4);
  }
  VectorTables t;
  t.levels_of_colour = Both(levels);
  t.level_values = Both(kLevelValues);
  for (std::size_t m = 0; m < 3; ++m) {
    t.pick[m] = Both(shuffles.pick[m]);
    t.keep[m] = Both(shuffles.keep[m]);
  }
  return t;
}

KORVANEL_AVX2 void StoreLanes(std::uint8_t* a, std::uint8_t* b, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(a), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(b), _mm256_extracti128_si256(v, 1));
}

// Steps 2 and 3 for 16 colour numbers in each lane: 48 RGB bytes to each half.
template <bool kInOrder>
KORVANEL_AVX2 void EmitSixteen(__m256i numbers, const VectorTables& t, std::uint8_t* a,
                               std::uint8_t* b) {
  const __m256i levels = _mm256_shuffle_epi8(t.levels_of_colour, numbers);
  const __m256i red = _mm256_srli_epi16(levels, 4);
  const __m256i low = _mm256_unpacklo_epi8(levels, red);
  const __m256i high = _mm256_unpackhi_epi8(levels, red);
  // Pixels 4-11 of the sixteen: half of each.
  const __m256i middle =
      kInOrder ? _mm256_blend_epi32(high, low, 0xCC) : _mm256_blend_epi32(low, high, 0xCC);
  const __m256i sources[3] = {low, middle, high};
  for (int m = 0; m < 3; ++m) {
    const __m256i picked = _mm256_shuffle_epi8(sources[m], t.pick[m]);
    const __m256i rgb = _mm256_shuffle_epi8(t.level_values, _mm256_and_si256(picked, t.keep[m]));
    StoreLanes(a + 16 * m, b + 16 * m, rgb);
  }
}

// The frame's two halves, each from its own pointer: word w of the first in the low lane,
// of the second in the high lane.
struct Halves {
  static constexpr std::size_t kWordsEach = kWords / 2;
  const std::uint32_t* planes;
  std::uint8_t* out;

  KORVANEL_AVX2 __m256i Words(std::size_t w) const {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(planes + w))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes + kWordsEach + w)), 1);
  }
  // Output of the 16 pixels from word w (two words) on, in each half.
  std::uint8_t* First(std::size_t w) const { return out + w * 24; }
  std::uint8_t* Second(std::size_t w) const { return out + (kWordsEach + w) * 24; }
};
static_assert(kWords % 8 == 0, "the vector loop takes four words of each half at a time");

// Text as in ConvertText, eight pixels a 32-byte store whose last 8 bytes the next cell
// overwrites (the last cell of a line stores its 24 bytes only).
struct WideGlyphMasks {
  alignas(32) std::array<std::array<std::uint64_t, 4>, 256> rgb{};
  constexpr WideGlyphMasks() {
    for (std::size_t b = 0; b < 256; ++b)
      for (std::size_t k = 0; k < 3; ++k) rgb[b][k] = kGlyphMasks.rgb[b][k];
  }
};
constexpr WideGlyphMasks kWideGlyphMasks;

__attribute__((target("avx2"))) void ConvertTextAvx2(const pc::ScreenView& view, RgbFrame out) {
  const auto eights = TextPatterns(view, out);
  // Each colour's pattern as 32 bytes: its eight pixels and then two and a bit more.
  __m256i colours[16];
  for (std::size_t i = 0; i < 16; ++i)
    colours[i] = _mm256_setr_epi64x(
        static_cast<long long>(eights[i][0]), static_cast<long long>(eights[i][1]),
        static_cast<long long>(eights[i][2]), static_cast<long long>(eights[i][0]));
  const pc::TextScreen& text = *view.text;
  constexpr int kColumns = pc::TextScreen::kColumns;
  const int h = view.font_height;
  __m256i background[kColumns], difference[kColumns];
  std::size_t glyphs[kColumns];
  for (int row = 0; row < text.rows() && (row + 1) * h <= kFrameHeight; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const pc::Cell cell = text.At(row, column);
      const auto c = static_cast<std::size_t>(column);
      background[c] = colours[(cell.attribute >> 4) & 0x07];
      difference[c] = _mm256_xor_si256(colours[cell.attribute & 0x0F], background[c]);
      glyphs[c] = static_cast<std::size_t>(cell.character) * static_cast<std::size_t>(h);
    }
    for (int y = 0; y < h; ++y) {
      std::uint8_t* line = out.data() + static_cast<std::size_t>((row * h + y) * kFrameWidth) * 3;
      const std::uint8_t* font = view.font.data() + y;
      auto pixels = [&](std::size_t c) __attribute__((target("avx2"), always_inline)) {
        const __m256i mask = _mm256_load_si256(
            reinterpret_cast<const __m256i*>(kWideGlyphMasks.rgb[font[glyphs[c]]].data()));
        return _mm256_xor_si256(background[c], _mm256_and_si256(difference[c], mask));
      };
      for (std::size_t c = 0; c + 1 < kColumns; ++c)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + 24 * c), pixels(c));
      const __m256i last = pixels(kColumns - 1);
      std::uint8_t* end = line + 24 * (kColumns - 1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(end), _mm256_castsi256_si128(last));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(end + 16), _mm256_extracti128_si256(last, 1));
    }
  }
}

// Which plane byte each output byte tests, and the bit it tests: colour numbers of words w,
// w + 1 (first) and w + 2, w + 3 (second), pixel i of a word testing bit 7 - i.
struct PlaneTests {
  std::array<std::array<std::array<std::uint8_t, 16>, 4>, 2> pick{};
  std::array<std::uint8_t, 16> bit{};
  constexpr PlaneTests() {
    for (std::size_t half = 0; half < 2; ++half)
      for (std::size_t plane = 0; plane < 4; ++plane)
        for (std::size_t k = 0; k < 16; ++k)
          pick[half][plane][k] = static_cast<std::uint8_t>((2 * half + k / 8) * 4 + plane);
    for (std::size_t k = 0; k < 16; ++k) bit[k] = static_cast<std::uint8_t>(0x80 >> (k % 8));
  }
};

__attribute__((target("avx2"))) void ConvertAvx2(const pc::ScreenView& view, RgbFrame out) {
  if (!view.graphics) return ConvertTextAvx2(view, out);
  // Each plane byte is spread over its eight pixels' bytes, each byte tests its pixel's bit,
  // and the four tests, weighted 1, 2, 4, 8, make the colour number.
  static constexpr PlaneTests kTests;
  static constexpr Shuffles kShuffles = MakeShuffles(true);
  const VectorTables t = MakeVectorTables(view, kShuffles);
  const __m256i bit = Both(kTests.bit);
  __m256i pick[2][4], weight[4];
  for (std::size_t plane = 0; plane < 4; ++plane) {
    for (std::size_t half = 0; half < 2; ++half) pick[half][plane] = Both(kTests.pick[half][plane]);
    weight[plane] = _mm256_set1_epi8(static_cast<char>(1 << plane));
  }
  const Halves halves{view.planes.data(), out.data()};
  for (std::size_t w = 0; w < Halves::kWordsEach; w += 4) {
    const __m256i words = halves.Words(w);
    for (std::size_t half = 0; half < 2; ++half) {
      __m256i tested[4];
      for (std::size_t plane = 0; plane < 4; ++plane) {
        const __m256i spread = _mm256_shuffle_epi8(words, pick[half][plane]);
        tested[plane] =
            _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit), weight[plane]);
      }
      const __m256i numbers = _mm256_or_si256(_mm256_or_si256(tested[0], tested[1]),
                                              _mm256_or_si256(tested[2], tested[3]));
      EmitSixteen<true>(numbers, t, halves.First(w + 2 * half), halves.Second(w + 2 * half));
    }
  }
}

bool RunsAvx2() {
  return __builtin_cpu_supports("avx2");
}

// Plane bytes into the high half of each 64-bit matrix, plane p in byte 7 - p, as the affine
// instruction's matrix rows.
constexpr std::array<std::uint8_t, 16> kSpreadHighFirst = {0x80, 0x80, 0x80, 0x80, 3, 2, 1, 0,
                                                           0x80, 0x80, 0x80, 0x80, 7, 6, 5, 4};
constexpr std::array<std::uint8_t, 16> kSpreadHighSecond = {0x80, 0x80, 0x80, 0x80, 11, 10, 9,  8,
                                                            0x80, 0x80, 0x80, 0x80, 15, 14, 13, 12};

__attribute__((target("avx2,gfni"))) void ConvertAvx2Gfni(const pc::ScreenView& view,
                                                          RgbFrame out) {
  if (!view.graphics) return ConvertTextAvx2(view, out);
  // The affine instruction's bit i of output byte k is the parity of (matrix byte 7 - i AND
  // byte k of the other operand); with byte k = 0x80 >> k that is bit 7 - k (pixel k) of
  // plane i.
  const __m256i select = _mm256_set1_epi64x(0x0102040810204080);
  static constexpr Shuffles kShuffles = MakeShuffles(true);
  const VectorTables t = MakeVectorTables(view, kShuffles);
  const __m256i first = Both(kSpreadHighFirst), second = Both(kSpreadHighSecond);
  const Halves halves{view.planes.data(), out.data()};
  for (std::size_t w = 0; w < Halves::kWordsEach; w += 4) {
    const __m256i words = halves.Words(w);
    EmitSixteen<true>(_mm256_gf2p8affine_epi64_epi8(select, _mm256_shuffle_epi8(words, first), 0),
                      t, halves.First(w), halves.Second(w));
    EmitSixteen<true>(_mm256_gf2p8affine_epi64_epi8(select, _mm256_shuffle_epi8(words, second), 0),
                      t, halves.First(w + 2), halves.Second(w + 2));
  }
}

bool RunsAvx2Gfni() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("gfni");
}
#endif

constexpr FrameConversion kConversions[] = {
    {"portable", Always, ConvertPortable},
#if KORVANEL_FRAME_X86
    {"avx2", RunsAvx2, ConvertAvx2},
    {"avx2-gfni", RunsAvx2Gfni, ConvertAvx2Gfni},
#endif
};

}  // namespace

std::span<const FrameConversion> FrameConversions() {
  return kConversions;
}

void RenderColourNumbers(const pc::ScreenView& view, std::span<std::uint8_t, kFramePixels> out) {
  if (!view.graphics) {
    RenderTextNumbers(view, out);
    return;
  }
  const std::uint32_t mask = Mask(view.plane_mask);
  for (std::size_t a = 0; a < kWords; ++a) {
    const std::uint64_t pixels = EightPixels(view.planes[a] & mask);
    std::memcpy(out.data() + a * 8, &pixels, 8);
  }
}

void ConvertFrame(const pc::ScreenView& view, RgbFrame out) {
  static const auto convert = [] {
    auto best = kConversions[0].convert;
    for (const FrameConversion& c : kConversions)
      if (c.runs()) best = c.convert;
    return best;
  }();
  convert(view, out);
}

}  // namespace korvanel::front
