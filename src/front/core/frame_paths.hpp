// What the frame conversion's paths share, inside the frame conversion only: each path's two
// entry points, which frame_paths.cpp puts in its one table, and the text colours and glyph
// masks that the portable path and the vector paths both take. Each path is a file of its
// own: frame_portable.cpp, frame_avx2.cpp (AVX2, and AVX2 with GFNI), frame_avx512.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "front/core/frame.hpp"
#include "pc/text_screen.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KORVANEL_FRAME_X86 1
#endif

namespace korvanel::front::frame_paths {

// Pixels are packed into words and stored with memcpy, byte 0 first.
static_assert(std::endian::native == std::endian::little,
              "frame conversion packs pixels for a little-endian machine");

inline constexpr std::size_t kWords = kFramePixels / 8;  // one display-memory word per 8 pixels

// Each path's file has its own copy of what follows, so that the code built with -fPIC reaches
// the tables directly rather than through the global offset table, and inlines the rest.
namespace {

inline std::uint8_t* Bytes(XrgbFrame out) {
  return reinterpret_cast<std::uint8_t*>(out.data());
}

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

// Text mode: the sixteen colours' eight-pixel patterns; the rows below the text written in
// colour 0.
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

}  // namespace

// Each path's entry points. The vector paths are compiled for their instructions function by
// function, so that a CPU without them runs everything else; only the CPU check (`Runs…`)
// tells whether one may be called.
void ConvertPortable(const pc::ScreenView& view, RgbFrame out);
void ConvertPortable(const pc::ScreenView& view, XrgbFrame out);

#if KORVANEL_FRAME_X86
// The affine instruction's bit i of output byte k is the parity of (matrix byte 7 - i AND byte
// k of the other operand); with this operand's byte k = 0x80 >> k that is bit 7 - k (pixel k)
// of the matrix's plane i. Both GFNI paths transpose display-memory words with it.
inline constexpr long long kSelectPixels = 0x0102040810204080;

bool RunsAvx2();
void ConvertAvx2(const pc::ScreenView& view, RgbFrame out);
void ConvertAvx2(const pc::ScreenView& view, XrgbFrame out);

bool RunsAvx2Gfni();
void ConvertAvx2Gfni(const pc::ScreenView& view, RgbFrame out);
void ConvertAvx2Gfni(const pc::ScreenView& view, XrgbFrame out);
// The avx2-gfni path with its one GFNI instruction worked out by plain code, which every CPU
// with AVX2 runs: the tests check its steps with it where the CPU has no GFNI. Not in the
// table.
const FrameConversion& Avx2GfniEmulated();

bool RunsAvx512();
void ConvertAvx512(const pc::ScreenView& view, RgbFrame out);
void ConvertAvx512(const pc::ScreenView& view, XrgbFrame out);
#endif

}  // namespace korvanel::front::frame_paths
