#include "front/core/frame.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "pc/text_screen.hpp"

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

// For plane p and a plane byte b: the eight pixels' bit p, pixel i (bit 7 - i) at bit
// kStride * i + p, so that the four planes' entries of a display-memory word, or'ed, hold each
// pixel's colour number in its own kStride bits.
template <class Bits, int kStride>
struct PlaneTables {
  std::array<std::array<Bits, 256>, 4> planes{};
  constexpr PlaneTables() {
    for (int p = 0; p < 4; ++p)
      for (int b = 0; b < 256; ++b) {
        Bits v = 0;
        for (int i = 0; i < 8; ++i)
          if (b & (0x80 >> i)) v |= Bits{1} << (kStride * i + p);
        planes[static_cast<std::size_t>(p)][static_cast<std::size_t>(b)] = v;
      }
  }
  // The colour numbers of a display-memory word's eight pixels.
  constexpr Bits Of(std::uint32_t word) const {
    return planes[0][word & 0xFF] | planes[1][(word >> 8) & 0xFF] | planes[2][(word >> 16) & 0xFF] |
           planes[3][word >> 24];
  }
};
// Pixel i in byte i; and pixel i in nibble i, byte k holding pixels 2k and 2k + 1.
constexpr PlaneTables<std::uint64_t, 8> kSpread;
constexpr PlaneTables<std::uint32_t, 4> kNibbles;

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
  auto nibbles_at = [&](std::size_t a) { return kNibbles.Of(planes[a] & mask); };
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
// The vector conversion, 256 bits wide: each step takes eight display-memory words (64
// pixels) and writes their 192 RGB or 256 XRGB bytes with whole 32-byte stores.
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

template <std::size_t kBytes>
__attribute__((target("avx2"))) void ConvertAvx2(const pc::ScreenView& view, std::uint8_t* out) {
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

bool RunsAvx2() {
  return __builtin_cpu_supports("avx2");
}

// The affine instruction's bit i of output byte k is the parity of (matrix byte 7 - i AND byte
// k of the other operand); with this operand's byte k = 0x80 >> k that is bit 7 - k (pixel k)
// of the matrix's plane i.
constexpr long long kSelectPixels = 0x0102040810204080;

// Plane bytes into the high half of each 64-bit matrix, plane p in byte 7 - p, as the affine
// instruction's matrix rows: of each lane's words 0 and 1, or 2 and 3.
constexpr std::array<std::uint8_t, 16> kSpreadFirst = {0x80, 0x80, 0x80, 0x80, 3, 2, 1, 0,
                                                       0x80, 0x80, 0x80, 0x80, 7, 6, 5, 4};
constexpr std::array<std::uint8_t, 16> kSpreadSecond = {0x80, 0x80, 0x80, 0x80, 11, 10, 9,  8,
                                                        0x80, 0x80, 0x80, 0x80, 15, 14, 13, 12};

template <std::size_t kBytes>
__attribute__((target("avx2,gfni"))) void ConvertAvx2Gfni(const pc::ScreenView& view,
                                                          std::uint8_t* out) {
  if (!view.graphics) return ConvertTextAvx2<kBytes>(view, out);
  const __m256i select = _mm256_set1_epi64x(kSelectPixels);
  const VectorTables t = MakeVectorTables(view, false);
  const __m256i first = Both(kSpreadFirst), second = Both(kSpreadSecond);
  const __m256i fours = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  const std::uint32_t* planes = view.planes.data();
  auto numbers = [&](__m256i words, __m256i spread)
      __attribute__((target("avx2,gfni"), always_inline)) {
    return _mm256_gf2p8affine_epi64_epi8(select, _mm256_shuffle_epi8(words, spread), 0);
  };
  auto numbers_of = [&](std::size_t w) __attribute__((target("avx2,gfni"), always_inline)) {
    if constexpr (kBytes == 3) {
      // Words 0-3 in the low lane, 4-7 in the high one.
      const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(planes + w));
      return Numbers{numbers(words, first), numbers(words, second)};
    } else {
      // Pixels 0-31 and then 32-63 as each lane's sixteen, their fours then sorted.
      const __m256i both = _mm256_permute2x128_si256(first, second, 0x20);
      auto half = [&](std::size_t at) __attribute__((target("avx2,gfni"), always_inline)) {
        const __m256i words = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes + at)));
        return _mm256_permutevar8x32_epi32(numbers(words, both), fours);
      };
      return Numbers{half(w), half(w + 4)};
    }
  };
  // The steps as in ConvertSteps, which cannot take a function of this target.
  Numbers now = numbers_of(0), next = numbers_of(8);
  for (std::size_t w = 16;; w += 8, out += 64 * kBytes) {
    const Numbers later = w < kWords ? numbers_of(w) : next;
    Emit<kBytes>(now, t, out);
    if (w == kWords + 8) break;
    now = next;
    next = later;
  }
}

bool RunsAvx2Gfni() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("gfni");
}

// The conversion for CPUs with AVX-512 byte permutes (VBMI) and GFNI, 512 bits wide, 64 pixels
// a step. Both modes first make the 64 pixels' colour numbers, a byte each and in order; every
// output byte is then two permutes away: the first picks its pixel's colour number, the second
// looks it up in a 64-byte table of the channels (channel c of colour n at byte 16c + n) once
// the byte's channel is or'ed in.
//
// Graphics: one permute spreads eight display-memory words' plane bytes into eight 64-bit
// matrices, and one affine instruction transposes them. Text: a cell row's glyph lines are
// transposed eight cells at a time, so that each line of eight cells is one 64-bit mask of
// its pixels, which chooses between the cells' foreground and background numbers.
#define KORVANEL_AVX512_TARGET "avx512f,avx512bw,avx512vl,avx512vbmi,gfni,avx2"
#define KORVANEL_AVX512 __attribute__((target(KORVANEL_AVX512_TARGET), always_inline)) inline
// GCC 12's headers make the operand these intrinsics leave undefined by initialising a
// variable from itself, which its own -Wmaybe-uninitialized then reports.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// For output byte q of the kBytes 64-byte stores of a step: which of the step's pixels it
// belongs to, and its channel times 16 (for XRGB channel 3 is the zero byte).
template <std::size_t kBytes>
struct WidePicks {
  std::array<std::array<std::uint8_t, 64>, kBytes> pixel{}, channel{};
  constexpr WidePicks() {
    for (std::size_t m = 0; m < kBytes; ++m)
      for (std::size_t q = 0; q < 64; ++q) {
        pixel[m][q] = static_cast<std::uint8_t>((64 * m + q) / kBytes);
        channel[m][q] = static_cast<std::uint8_t>((64 * m + q) % kBytes * 16);
      }
  }
};

// The output stage: the channel table of the sixteen colour numbers (each number taken
// through `plane_mask` before the palette) and the picks.
template <std::size_t kBytes>
struct WideOutput {
  __m512i channels, pixel[kBytes], channel[kBytes];
};

template <std::size_t kBytes>
KORVANEL_AVX512 WideOutput<kBytes> MakeWideOutput(const pc::ScreenView& view,
                                                  std::uint8_t plane_mask) {
  static constexpr WidePicks<kBytes> kPicks;
  // The channels in the order the layout stores them: red, green, blue; or blue, green, red
  // and a zero.
  std::array<std::uint8_t, 64> table{};
  for (std::size_t n = 0; n < 16; ++n) {
    const Rgb c = EgaColour(view.palette[n & plane_mask]);
    table[n] = kBytes == 3 ? c.r : c.b;
    table[16 + n] = c.g;
    table[32 + n] = kBytes == 3 ? c.b : c.r;
  }
  WideOutput<kBytes> o;
  o.channels = _mm512_loadu_si512(table.data());
  for (std::size_t m = 0; m < kBytes; ++m) {
    o.pixel[m] = _mm512_loadu_si512(kPicks.pixel[m].data());
    o.channel[m] = _mm512_loadu_si512(kPicks.channel[m].data());
  }
  return o;
}

// The 64 * kBytes bytes of 64 pixels at `out`, from their colour numbers.
template <std::size_t kBytes>
KORVANEL_AVX512 void EmitWide(const WideOutput<kBytes>& o, __m512i numbers, std::uint8_t* out) {
  for (std::size_t m = 0; m < kBytes; ++m) {
    const __m512i index =
        _mm512_or_si512(_mm512_permutexvar_epi8(o.pixel[m], numbers), o.channel[m]);
    _mm512_storeu_si512(out + 64 * m, _mm512_permutexvar_epi8(index, o.channels));
  }
}

// Permute indices for a text cell row's groups of eight cells: from the cells' 16 bytes,
// each pixel's attribute (byte 8c + i: cell c's); and from the eight glyphs, 16 bytes a
// glyph, four to a register, each line's eight glyph bytes (byte 8y + c: cell c's line y) for
// lines 0-7 and 8-15.
struct TextPicks {
  std::array<std::uint8_t, 64> attribute{}, lines[2]{};
  constexpr TextPicks() {
    for (std::size_t c = 0; c < 8; ++c)
      for (std::size_t i = 0; i < 8; ++i) {
        attribute[8 * c + i] = static_cast<std::uint8_t>(2 * c + 1);
        for (std::size_t half = 0; half < 2; ++half)
          lines[half][8 * i + c] =
              static_cast<std::uint8_t>(64 * (c / 4) + 16 * (c % 4) + 8 * half + i);
      }
  }
};
static_assert(sizeof(pc::Cell) == 2, "a cell is its character byte and then its attribute byte");
static_assert(pc::TextScreen::kColumns % 8 == 0, "a cell row is whole groups of eight cells");

template <std::size_t kBytes>
__attribute__((target(KORVANEL_AVX512_TARGET))) void ConvertTextAvx512(const pc::ScreenView& view,
                                                                       std::uint8_t* out) {
  const std::size_t h = static_cast<std::size_t>(view.font_height);
  if (h == 0 || h > 16) return ConvertTextAvx2<kBytes>(view, out);
  static constexpr TextPicks kPicks;
  TextColours<kBytes>(view, out);  // the rows below the text
  // Text takes the palette of each of the sixteen numbers, whatever planes the adapter has.
  const WideOutput<kBytes> o = MakeWideOutput<kBytes>(view, 0x0F);
  const __m512i attribute = _mm512_loadu_si512(kPicks.attribute.data());
  const __m512i lines_low = _mm512_loadu_si512(kPicks.lines[0].data());
  const __m512i lines_high = _mm512_loadu_si512(kPicks.lines[1].data());
  // The affine instruction with this matrix reverses each byte's bits, so that bit i of a
  // glyph byte is its pixel i.
  const __m512i reverse = _mm512_set1_epi64(static_cast<long long>(0x8040201008040201ull));
  const __m512i low_nibble = _mm512_set1_epi8(0x0F), low_three = _mm512_set1_epi8(0x07);
  const auto glyph_bytes = static_cast<__mmask16>((1u << h) - 1);
  constexpr std::size_t kColumns = pc::TextScreen::kColumns, kLine = kFrameWidth * kBytes;
  const pc::TextScreen& text = *view.text;
  const std::uint8_t* font = view.font.data();
  alignas(64) std::array<std::uint64_t, 16> lines;
  for (std::size_t row = 0;
       row < static_cast<std::size_t>(text.rows()) && (row + 1) * h <= kFrameHeight; ++row) {
    const pc::Cell* cells = text.cells().data() + row * kColumns;
    std::uint8_t* group_out = out + row * h * kLine;
    for (std::size_t g = 0; g < kColumns; g += 8, group_out += 64 * kBytes) {
      const __m512i attributes = _mm512_permutexvar_epi8(
          attribute,
          _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + g))));
      const __m512i foreground = _mm512_and_si512(attributes, low_nibble);
      const __m512i background = _mm512_and_si512(_mm512_srli_epi16(attributes, 4), low_three);
      // Each cell's glyph as 16 bytes, line y at byte y; four glyphs to a register.
      auto glyph = [&](std::size_t c)
          __attribute__((target(KORVANEL_AVX512_TARGET), always_inline)) {
        return _mm_maskz_loadu_epi8(glyph_bytes, font + cells[g + c].character * h);
      };
      auto four = [&](std::size_t c)
          __attribute__((target(KORVANEL_AVX512_TARGET), always_inline)) {
        return _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_set_m128i(glyph(c + 1), glyph(c))),
                                  _mm256_set_m128i(glyph(c + 3), glyph(c + 2)), 1);
      };
      const __m512i first = four(0), second = four(4);
      _mm512_store_si512(lines.data(),
                         _mm512_gf2p8affine_epi64_epi8(
                             _mm512_permutex2var_epi8(first, lines_low, second), reverse, 0));
      if (h > 8)
        _mm512_store_si512(lines.data() + 8,
                           _mm512_gf2p8affine_epi64_epi8(
                               _mm512_permutex2var_epi8(first, lines_high, second), reverse, 0));
      for (std::size_t y = 0; y < h; ++y)
        EmitWide(o, _mm512_mask_blend_epi8(_cvtu64_mask64(lines[y]), background, foreground),
                 group_out + y * kLine);
    }
  }
}

template <std::size_t kBytes>
__attribute__((target(KORVANEL_AVX512_TARGET))) void ConvertAvx512(const pc::ScreenView& view,
                                                                   std::uint8_t* out) {
  if (!view.graphics) return ConvertTextAvx512<kBytes>(view, out);
  const WideOutput<kBytes> o = MakeWideOutput<kBytes>(view, view.plane_mask);
  // Word j's plane p byte into byte 8j + 7 - p, bytes 8j to 8j + 3 zero: the matrices as in
  // ConvertAvx2Gfni.
  static constexpr std::array<std::uint8_t, 64> kMatrixRows = [] {
    std::array<std::uint8_t, 64> spread{};
    for (std::size_t j = 0; j < 8; ++j)
      for (std::size_t p = 0; p < 4; ++p)
        spread[8 * j + 7 - p] = static_cast<std::uint8_t>(4 * j + p);
    return spread;
  }();
  const __m512i spread_words = _mm512_loadu_si512(kMatrixRows.data());
  constexpr __mmask64 kPlaneBytes = 0xF0F0F0F0F0F0F0F0ull;
  const __m512i select = _mm512_set1_epi64(kSelectPixels);
  const std::uint32_t* planes = view.planes.data();
  for (std::size_t w = 0; w < kWords; w += 8, out += 64 * kBytes) {
    const __m512i words =
        _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(planes + w)));
    const __m512i matrices = _mm512_maskz_permutexvar_epi8(kPlaneBytes, spread_words, words);
    EmitWide(o, _mm512_gf2p8affine_epi64_epi8(select, matrices, 0), out);
  }
}

bool RunsAvx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
         __builtin_cpu_supports("gfni") && __builtin_cpu_supports("avx2");
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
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
    Entry<ConvertAvx512<3>, ConvertAvx512<4>>("avx512-vbmi", RunsAvx512),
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
    const std::uint64_t pixels = kSpread.Of(view.planes[a] & mask);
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
