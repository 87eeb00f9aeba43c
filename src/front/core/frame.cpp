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
// pixel), for `kBytes` bytes a pixel (1 for the colour numbers, 3 for RGB, 4 for XRGB).
template <std::size_t kBytes>
struct GlyphMasks {
  std::array<std::array<std::uint64_t, kBytes>, 256> masks{};
  constexpr GlyphMasks() {
    for (std::size_t b = 0; b < 256; ++b)
      for (std::size_t i = 0; i < 8; ++i) {
        if ((b & (0x80 >> i)) == 0) continue;
        for (std::size_t k = kBytes * i; k < kBytes * (i + 1); ++k)
          masks[b][k / 8] |= std::uint64_t{0xFF} << (8 * (k % 8));
      }
  }
};
template <std::size_t kBytes>
constexpr GlyphMasks<kBytes> kGlyphMasks;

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

// The sixteen colours as 4-byte words in the frame's byte order (for RGB red in the low
// byte, for XRGB the word 0x00RRGGBB), so that a pixel is one store.
template <std::size_t kBytes>
std::array<std::uint32_t, 16> ColourWords(const pc::ScreenView& view) {
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < 16; ++i) {
    const Rgb c = EgaColour(view.palette[i]);
    const std::uint32_t first = kBytes == 3 ? c.r : c.b, last = kBytes == 3 ? c.b : c.r;
    colours[i] = first | static_cast<std::uint32_t>(c.g) << 8 | last << 16;
  }
  return colours;
}

// A word's byte repeated in all eight bytes.
constexpr std::uint64_t Repeat(std::uint8_t byte) {
  return 0x0101010101010101ull * byte;
}

// Text mode, cell row by cell row: each font row byte expands to its eight pixels at once,
// as `background ^ (mask & (foreground ^ background))`. `kUnit` is the bytes a pixel takes;
// `make_patterns` gives a cell's background and foreground^background patterns, `emit`
// writes eight pixels from a font row byte.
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
        const std::uint64_t pixels = p.background ^ (p.difference & kGlyphMasks<1>.masks[bits][0]);
        std::memcpy(dst, &pixels, 8);
      });
}

// Eight pixels of one colour as `kBytes` words: 24 bytes of RGB or 32 of XRGB.
template <std::size_t kBytes>
using Eight = std::array<std::uint64_t, kBytes>;

template <std::size_t kBytes>
Eight<kBytes> EightOf(std::uint32_t colour) {
  std::array<std::uint8_t, 8 * kBytes> bytes{};
  for (std::size_t k = 0; k < bytes.size(); k += kBytes) std::memcpy(&bytes[k], &colour, kBytes);
  Eight<kBytes> words{};
  std::memcpy(words.data(), bytes.data(), bytes.size());
  return words;
}

template <std::size_t kBytes>
struct TextPatterns {
  Eight<kBytes> background, difference;
};

// The sixteen colours' eight-pixel patterns; the rows below the text in colour 0.
template <std::size_t kBytes>
std::array<Eight<kBytes>, 16> TextColours(const pc::ScreenView& view, std::uint8_t* out) {
  const std::array<std::uint32_t, 16> colours = ColourWords<kBytes>(view);
  std::array<Eight<kBytes>, 16> eights{};
  for (std::size_t i = 0; i < 16; ++i) eights[i] = EightOf<kBytes>(colours[i]);
  const int rows = std::min(view.text->rows(), kFrameHeight / view.font_height);
  const std::size_t text_bytes =
      static_cast<std::size_t>(rows * view.font_height) * kFrameWidth * kBytes;
  for (std::size_t k = text_bytes; k < kFramePixels * kBytes; k += 8 * kBytes)
    std::memcpy(out + k, eights[0].data(), 8 * kBytes);
  return eights;
}

template <std::size_t kBytes>
void ConvertText(const pc::ScreenView& view, std::uint8_t* out) {
  const auto eights = TextColours<kBytes>(view, out);
  RenderTextRows<kBytes, TextPatterns<kBytes>>(
      view, out,
      [&eights](int fg, int bg) {
        TextPatterns<kBytes> p;
        p.background = eights[static_cast<std::size_t>(bg)];
        for (std::size_t k = 0; k < kBytes; ++k)
          p.difference[k] = eights[static_cast<std::size_t>(fg)][k] ^ p.background[k];
        return p;
      },
      [](std::uint8_t* dst, const TextPatterns<kBytes>& p, std::uint8_t bits) {
        const auto& mask = kGlyphMasks<kBytes>.masks[bits];
        Eight<kBytes> pixels;
        for (std::size_t k = 0; k < kBytes; ++k)
          pixels[k] = p.background[k] ^ (p.difference[k] & mask[k]);
        std::memcpy(dst, pixels.data(), sizeof pixels);
      });
}

// The portable graphics conversion: per display-memory word, the colour numbers of its eight
// pixels as four nibble-pair bytes from table lookups, then each pair's six (RGB) or eight
// (XRGB) bytes.
template <std::size_t kBytes>
void ConvertGraphicsPortable(const pc::ScreenView& view, std::uint8_t* dst) {
  const std::array<std::uint32_t, 16> colours = ColourWords<kBytes>(view);
  // Two pixels at a time: the bytes of every pair of colour numbers.
  std::array<std::uint64_t, 256> pairs;
  for (std::size_t i = 0; i < 256; ++i)
    pairs[i] = colours[i & 0x0F] | static_cast<std::uint64_t>(colours[i >> 4]) << (8 * kBytes);
  const std::uint32_t mask = Mask(view.plane_mask);
  const std::uint32_t* planes = view.planes.data();
  auto nibbles_at = [&](std::size_t a) {
    const std::uint32_t w = planes[a] & mask;
    return kNibbles.planes[0][w & 0xFF] | kNibbles.planes[1][(w >> 8) & 0xFF] |
           kNibbles.planes[2][(w >> 16) & 0xFF] | kNibbles.planes[3][w >> 24];
  };
  constexpr std::size_t kPair = 2 * kBytes;
  for (std::size_t a = 0; a + 1 < kWords; ++a, dst += 4 * kPair) {
    // Each pair is stored as 8 bytes; for RGB the next store overwrites the last two.
    const std::uint32_t nibbles = nibbles_at(a);
    for (std::size_t k = 0; k < 4; ++k)
      std::memcpy(dst + kPair * k, &pairs[(nibbles >> (8 * k)) & 0xFF], 8);
  }
  // The frame's last eight pixels, without a store past its end.
  const std::uint32_t nibbles = nibbles_at(kWords - 1);
  for (std::size_t k = 0; k < 4; ++k)
    std::memcpy(dst + kPair * k, &pairs[(nibbles >> (8 * k)) & 0xFF], kPair);
}

template <std::size_t kBytes>
void ConvertPortable(const pc::ScreenView& view, std::uint8_t* out) {
  if (view.graphics)
    ConvertGraphicsPortable<kBytes>(view, out);
  else
    ConvertText<kBytes>(view, out);
}

bool Always() {
  return true;
}

#if KORVANEL_FRAME_X86
// The vector conversion, 256 bits wide. The frame is taken as two halves, one in each
// 128-bit lane, so that no step has to cross lanes: each iteration reads four words of
// each half (32 pixels) and writes their 96 RGB (128 XRGB) bytes.
//
// 1. The four plane bytes of a word become a byte per pixel holding its colour number: with
//    AVX2 each plane byte is spread over its pixels' bytes and each byte tests its pixel's
//    bit; with GFNI one affine instruction transposes the word as an 8x8 bit matrix.
// 2. A table lookup turns each colour number into its colour's channel levels (0-3 for
//    0x00, 0x55, 0xAA, 0xFF): blue in bits 0-1, green in 2-3, red in 4-5. A copy shifted
//    right by four bits holds red in bits 0-1; the two are interleaved, two bytes a pixel.
// 3. Each 16 output bytes are one byte shuffle of those (the byte with its pixel's channel),
//    a mask that keeps that channel's level, and a lookup of the level's value.

#define KORVANEL_AVX2 __attribute__((target("avx2"), always_inline)) inline

// Level codes after the mask: blue and red 0-3, green 0, 4, 8, 12; nothing picked is 0.
constexpr std::array<std::uint8_t, 16> kLevelValues = {0,    0x55, 0xAA, 0xFF, 0x55, 0, 0, 0,
                                                       0xAA, 0,    0,    0,    0xFF, 0, 0, 0};

// The 16-byte windows of one step's 16 pixels: 48 RGB bytes or 64 XRGB bytes.
template <std::size_t kBytes>
constexpr std::size_t kWindows = 16 * kBytes / 16;

// For each output byte of each window: the byte of the interleaved source (pixel p of the
// step at byte 2 (p mod 8), red at the byte after) and its channel's mask; XRGB's unused
// byte picks nothing.
template <std::size_t kBytes>
struct Shuffles {
  std::array<std::array<std::uint8_t, 16>, kWindows<kBytes>> pick{}, keep{};
  constexpr Shuffles() {
    for (std::size_t m = 0; m < kWindows<kBytes>; ++m)
      for (std::size_t k = 0; k < 16; ++k) {
        const std::size_t g = 16 * m + k, px = g / kBytes;
        // 0 red, 1 green, 2 blue, 3 none: RGB's byte order, and XRGB's reversed.
        const std::size_t channel = kBytes == 3 ? g % 3 : (g % 4 == 3 ? 3 : 2 - g % 4);
        pick[m][k] = channel == 3 ? 0x80 : static_cast<std::uint8_t>(2 * (px & 7) + (channel == 0));
        keep[m][k] = channel == 1 ? 0x0C : 0x03;
      }
  }
};

KORVANEL_AVX2 __m256i Both(const std::array<std::uint8_t, 16>& bytes) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data())));
}

template <std::size_t kBytes>
struct VectorTables {
  __m256i levels_of_colour, level_values, pick[kWindows<kBytes>], keep[kWindows<kBytes>];
};

template <std::size_t kBytes>
KORVANEL_AVX2 VectorTables<kBytes> MakeVectorTables(const pc::ScreenView& view) {
  static constexpr Shuffles<kBytes> kShuffles;
  std::array<std::uint8_t, 16> levels{};
  for (std::size_t i = 0; i < 16; ++i) {
    const Rgb c = EgaColour(view.palette[i & view.plane_mask]);
    levels[i] = static_cast<std::uint8_t>(c.b / 0x55 | (c.g / 0x55) << 2 | (c.r / 0x55) << 4);
  }
  VectorTables<kBytes> t;
  t.levels_of_colour = Both(levels);
  t.level_values = Both(kLevelValues);
  for (std::size_t m = 0; m < kWindows<kBytes>; ++m) {
    t.pick[m] = Both(kShuffles.pick[m]);
    t.keep[m] = Both(kShuffles.keep[m]);
  }
  return t;
}

KORVANEL_AVX2 void StoreLanes(std::uint8_t* a, std::uint8_t* b, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(a), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(b), _mm256_extracti128_si256(v, 1));
}

// Steps 2 and 3 for 16 colour numbers in each lane: their bytes to each half.
template <std::size_t kBytes>
KORVANEL_AVX2 void EmitSixteen(__m256i numbers, const VectorTables<kBytes>& t, std::uint8_t* a,
                               std::uint8_t* b) {
  const __m256i levels = _mm256_shuffle_epi8(t.levels_of_colour, numbers);
  const __m256i red = _mm256_srli_epi16(levels, 4);
  const __m256i low = _mm256_unpacklo_epi8(levels, red);       // pixels 0-7
  const __m256i high = _mm256_unpackhi_epi8(levels, red);      // pixels 8-15
  const __m256i middle = _mm256_blend_epi32(high, low, 0xCC);  // pixels 8-11 and 4-7
  const __m256i rgb_sources[3] = {low, middle, high};
  const __m256i xrgb_sources[4] = {low, low, high, high};
  for (std::size_t m = 0; m < kWindows<kBytes>; ++m) {
    const __m256i source = kBytes == 3 ? rgb_sources[m] : xrgb_sources[m];
    const __m256i picked = _mm256_shuffle_epi8(source, t.pick[m]);
    const __m256i pixels = _mm256_shuffle_epi8(t.level_values, _mm256_and_si256(picked, t.keep[m]));
    StoreLanes(a + 16 * m, b + 16 * m, pixels);
  }
}

// The frame's two halves, each from its own pointer: word w of the first in the low lane,
// of the second in the high lane.
template <std::size_t kBytes>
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
  std::uint8_t* First(std::size_t w) const { return out + w * 8 * kBytes; }
  std::uint8_t* Second(std::size_t w) const { return out + (kWordsEach + w) * 8 * kBytes; }
};
static_assert(kWords % 8 == 0, "the vector loop takes four words of each half at a time");

// Text as in ConvertText, eight pixels a 32-byte store; for RGB the next cell overwrites
// its last 8 bytes, and the last cell of a line stores its 24 bytes only.
// The glyph masks as 32 bytes each: XRGB's own, RGB's with a zero fourth word.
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
  const int h = view.font_height;
  __m256i background[kColumns], difference[kColumns];
  std::size_t glyphs[kColumns];
  for (int row = 0; row < text.rows() && (row + 1) * h <= kFrameHeight; ++row) {
    for (std::size_t c = 0; c < kColumns; ++c) {
      const pc::Cell cell = text.At(row, static_cast<int>(c));
      background[c] = colours[(cell.attribute >> 4) & 0x07];
      difference[c] = _mm256_xor_si256(colours[cell.attribute & 0x0F], background[c]);
      glyphs[c] = static_cast<std::size_t>(cell.character) * static_cast<std::size_t>(h);
    }
    for (int y = 0; y < h; ++y) {
      std::uint8_t* line = out + static_cast<std::size_t>((row * h + y) * kFrameWidth) * kBytes;
      const std::uint8_t* font = view.font.data() + y;
      auto pixels = [&](std::size_t c) __attribute__((target("avx2"), always_inline)) {
        // For RGB the mask's fourth word is zero, which leaves the background there.
        const __m256i mask = _mm256_load_si256(reinterpret_cast<const __m256i*>(
            kWideGlyphMasks<kBytes>.masks[font[glyphs[c]]].data()));
        return _mm256_xor_si256(background[c], _mm256_and_si256(difference[c], mask));
      };
      constexpr std::size_t kFull = kBytes == 4 ? kColumns : kColumns - 1;
      for (std::size_t c = 0; c < kFull; ++c)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + 8 * kBytes * c), pixels(c));
      if constexpr (kBytes == 3) {
        const __m256i last = pixels(kColumns - 1);
        std::uint8_t* end = line + 24 * (kColumns - 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(end), _mm256_castsi256_si128(last));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(end + 16), _mm256_extracti128_si256(last, 1));
      }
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

template <std::size_t kBytes>
__attribute__((target("avx2"))) void ConvertAvx2(const pc::ScreenView& view, std::uint8_t* out) {
  if (!view.graphics) return ConvertTextAvx2<kBytes>(view, out);
  // Each plane byte is spread over its eight pixels' bytes, each byte tests its pixel's bit,
  // and the four tests, weighted 1, 2, 4, 8, make the colour number.
  static constexpr PlaneTests kTests;
  const VectorTables<kBytes> t = MakeVectorTables<kBytes>(view);
  const __m256i bit = Both(kTests.bit);
  __m256i pick[2][4], weight[4];
  for (std::size_t plane = 0; plane < 4; ++plane) {
    for (std::size_t half = 0; half < 2; ++half) pick[half][plane] = Both(kTests.pick[half][plane]);
    weight[plane] = _mm256_set1_epi8(static_cast<char>(1 << plane));
  }
  const Halves<kBytes> halves{view.planes.data(), out};
  for (std::size_t w = 0; w < Halves<kBytes>::kWordsEach; w += 4) {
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
      EmitSixteen(numbers, t, halves.First(w + 2 * half), halves.Second(w + 2 * half));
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

template <std::size_t kBytes>
__attribute__((target("avx2,gfni"))) void ConvertAvx2Gfni(const pc::ScreenView& view,
                                                          std::uint8_t* out) {
  if (!view.graphics) return ConvertTextAvx2<kBytes>(view, out);
  // The affine instruction's bit i of output byte k is the parity of (matrix byte 7 - i AND
  // byte k of the other operand); with byte k = 0x80 >> k that is bit 7 - k (pixel k) of
  // plane i.
  const __m256i select = _mm256_set1_epi64x(0x0102040810204080);
  const VectorTables<kBytes> t = MakeVectorTables<kBytes>(view);
  const __m256i first = Both(kSpreadHighFirst), second = Both(kSpreadHighSecond);
  const Halves<kBytes> halves{view.planes.data(), out};
  for (std::size_t w = 0; w < Halves<kBytes>::kWordsEach; w += 4) {
    const __m256i words = halves.Words(w);
    EmitSixteen(_mm256_gf2p8affine_epi64_epi8(select, _mm256_shuffle_epi8(words, first), 0), t,
                halves.First(w), halves.Second(w));
    EmitSixteen(_mm256_gf2p8affine_epi64_epi8(select, _mm256_shuffle_epi8(words, second), 0), t,
                halves.First(w + 2), halves.Second(w + 2));
  }
}

bool RunsAvx2Gfni() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("gfni");
}
#endif

// Calls put(i, index) for every frame pixel i with the picture's colour index under it.
template <typename Put>
void ScalePicture(const pc::PictureView& picture, Put put) {
  const std::size_t colours = picture.palette.size() / 3;
  for (int y = 0; y < kFrameHeight; ++y) {
    const std::size_t row = static_cast<std::size_t>(y * picture.height / kFrameHeight) *
                            static_cast<std::size_t>(picture.width);
    for (int x = 0; x < kFrameWidth; ++x) {
      const std::size_t at = row + static_cast<std::size_t>(x * picture.width / kFrameWidth);
      const std::uint8_t index = at < picture.pixels.size() ? picture.pixels[at] : 0;
      put(static_cast<std::size_t>(y * kFrameWidth + x), index < colours ? index : 0);
    }
  }
}

// A picture view in either layout: RGB bytes, or XRGB words (blue, green, red, 0).
template <std::size_t kBytes>
void ConvertPicture(const pc::ScreenView& view, std::uint8_t* out) {
  const std::span<const std::uint8_t> palette = view.picture.palette;
  ScalePicture(view.picture, [&](std::size_t i, std::uint8_t index) {
    const std::uint8_t* c = palette.data() + static_cast<std::size_t>(index) * 3;
    std::uint8_t* p = out + i * kBytes;
    if constexpr (kBytes == 3) {
      std::memcpy(p, c, 3);
    } else {
      const std::uint8_t word[4] = {c[2], c[1], c[0], 0};
      std::memcpy(p, word, 4);
    }
  });
}

// A conversion's two entry points, from one body for either layout; a picture view the
// same for all of them.
template <void (*kConvert3)(const pc::ScreenView&, std::uint8_t*),
          void (*kConvert4)(const pc::ScreenView&, std::uint8_t*)>
constexpr FrameConversion Entry(const char* name, bool (*runs)()) {
  return {name, runs,
          [](const pc::ScreenView& view, RgbFrame out) {
            if (HasPicture(view)) return ConvertPicture<3>(view, out.data());
            kConvert3(view, out.data());
          },
          [](const pc::ScreenView& view, XrgbFrame out) {
            auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
            if (HasPicture(view)) return ConvertPicture<4>(view, bytes);
            kConvert4(view, bytes);
          }};
}

constexpr FrameConversion kConversions[] = {
    Entry<ConvertPortable<3>, ConvertPortable<4>>("portable", Always),
#if KORVANEL_FRAME_X86
    Entry<ConvertAvx2<3>, ConvertAvx2<4>>("avx2", RunsAvx2),
    Entry<ConvertAvx2Gfni<3>, ConvertAvx2Gfni<4>>("avx2-gfni", RunsAvx2Gfni),
#endif
};

// The fastest conversion this CPU runs.
const FrameConversion& Best() {
  static const FrameConversion& best = [&]() -> const FrameConversion& {
    const FrameConversion* chosen = &kConversions[0];
    for (const FrameConversion& c : kConversions)
      if (c.runs()) chosen = &c;
    return *chosen;
  }();
  return best;
}

}  // namespace

std::span<const FrameConversion> FrameConversions() {
  return kConversions;
}

bool HasPicture(const pc::ScreenView& view) {
  return view.graphics && !view.picture.pixels.empty() && view.picture.width > 0 &&
         view.picture.height > 0 && view.picture.palette.size() >= 3;
}

void RenderColourNumbers(const pc::ScreenView& view, std::span<std::uint8_t, kFramePixels> out) {
  if (!view.graphics) {
    RenderTextNumbers(view, out);
    return;
  }
  if (HasPicture(view)) {
    // Each of the picture's colours as the nearest of the sixteen, by squared distance.
    std::array<std::uint8_t, 256> nearest{};
    for (std::size_t i = 0; i < view.picture.palette.size() / 3 && i < 256; ++i) {
      int best = 0, best_distance = 1 << 30;
      for (int n = 0; n < 16; ++n) {
        const Rgb c = EgaColour(view.palette[static_cast<std::size_t>(n)]);
        const int dr = c.r - view.picture.palette[i * 3],
                  dg = c.g - view.picture.palette[i * 3 + 1],
                  db = c.b - view.picture.palette[i * 3 + 2];
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) {
          best_distance = distance;
          best = n;
        }
      }
      nearest[i] = static_cast<std::uint8_t>(best);
    }
    ScalePicture(view.picture, [&](std::size_t i, std::uint8_t index) { out[i] = nearest[index]; });
    return;
  }
  const std::uint32_t mask = Mask(view.plane_mask);
  for (std::size_t a = 0; a < kWords; ++a) {
    const std::uint64_t pixels = EightPixels(view.planes[a] & mask);
    std::memcpy(out.data() + a * 8, &pixels, 8);
  }
}

void ConvertFrame(const pc::ScreenView& view, RgbFrame out) {
  Best().rgb(view, out);
}

void ConvertFrame(const pc::ScreenView& view, XrgbFrame out) {
  Best().xrgb(view, out);
}

}  // namespace korvanel::front
