// The frame conversion path for CPUs with AVX-512 byte permutes (VBMI) and GFNI, 512 bits
// wide, 64 pixels a step.
//
// frame_bench on an AMD EPYC of the Zen 5 generation (the least of 20 runs): a graphics frame
// in 5.3 us into RGB and 8.7 us into XRGB, text in 8.0 and 10.2 us, against the AVX2 path's
// 16.3, 14.4, 19.2 and 19.0 us there: the fastest path on that CPU in every mode and layout.
// frame_bench times it beside the AVX2 paths wherever the CPU runs it: keep it only while it
// is the fastest there.
//
// Both modes first make the 64 pixels' colour numbers, a byte each and in order; every
// output byte is then two permutes away: the first picks its pixel's colour number, the second
// looks it up in a 64-byte table of the channels (channel c of colour n at byte 16c + n) once
// the byte's channel is or'ed in.
//
// Graphics: one permute spreads eight display-memory words' plane bytes into eight 64-bit
// matrices, and one affine instruction transposes them. Text: a cell row's glyph lines are
// transposed eight cells at a time, so that each line of eight cells is one 64-bit mask of
// its pixels, which chooses between the cells' foreground and background numbers.
#include "front/core/frame_paths.hpp"

#if KORVANEL_FRAME_X86
#include <immintrin.h>

#include <array>
#include <cstdint>

namespace korvanel::front::frame_paths {

namespace {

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
__attribute__((target(KORVANEL_AVX512_TARGET))) void TextAvx512(const pc::ScreenView& view,
                                                                std::uint8_t* out) {
  const std::size_t h = static_cast<std::size_t>(view.font_height);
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
__attribute__((target(KORVANEL_AVX512_TARGET))) void Avx512(const pc::ScreenView& view,
                                                            std::uint8_t* out) {
  if (!view.graphics) return TextAvx512<kBytes>(view, out);
  const WideOutput<kBytes> o = MakeWideOutput<kBytes>(view, view.plane_mask);
  // Word j's plane p byte into byte 8j + 7 - p, bytes 8j to 8j + 3 zero: the matrices as in
  // the AVX2 path's affine transpose.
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

// Text in a font of more than 16 lines, which no text mode has: here a glyph is one 16-byte
// load, so such text goes the AVX2 path's way.
bool TallFont(const pc::ScreenView& view) {
  return !view.graphics && (view.font_height < 1 || view.font_height > 16);
}

}  // namespace

bool RunsAvx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
         __builtin_cpu_supports("gfni") && __builtin_cpu_supports("avx2");
}

void ConvertAvx512(const pc::ScreenView& view, RgbFrame out) {
  if (TallFont(view)) return ConvertAvx2(view, out);
  Avx512<3>(view, out.data());
}
void ConvertAvx512(const pc::ScreenView& view, XrgbFrame out) {
  if (TallFont(view)) return ConvertAvx2(view, out);
  Avx512<4>(view, Bytes(out));
}

}  // namespace korvanel::front::frame_paths

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif
