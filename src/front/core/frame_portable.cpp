// The portable frame conversion, which every CPU runs, and the colour numbers of every pixel
// that the shots, the terminal and the web page take.
//
// frame_bench on an AMD EPYC of the Zen 3 generation (the least of 30 runs): graphics 75 us
// into RGB and 126 us into XRGB, text 55 us into either; a plain copy of the same output
// bytes takes 19 and 25 us.
#include <array>
#include <cstdint>
#include <cstring>

#include "front/core/frame_paths.hpp"

namespace korvanel::front {

namespace frame_paths {

namespace {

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

inline std::uint32_t Mask(std::uint8_t plane_mask) {
  std::uint32_t m = 0;
  for (int p = 0; p < 4; ++p)
    if (plane_mask & (1 << p)) m |= 0xFFu << (8 * p);
  return m;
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

template <std::size_t kBytes>
struct TextPatterns {
  Eight<kBytes> background, difference;
};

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

// Graphics: per display-memory word, the colour numbers of its eight
// pixels as four nibble-pair bytes from table lookups, then each pair's six (RGB) or eight
// (XRGB) bytes.
template <std::size_t kBytes>
void ConvertGraphics(const pc::ScreenView& view, std::uint8_t* dst) {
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
void Portable(const pc::ScreenView& view, std::uint8_t* out) {
  if (view.graphics)
    ConvertGraphics<kBytes>(view, out);
  else
    ConvertText<kBytes>(view, out);
}

}  // namespace

void ConvertPortable(const pc::ScreenView& view, RgbFrame out) {
  Portable<3>(view, out.data());
}

void ConvertPortable(const pc::ScreenView& view, XrgbFrame out) {
  Portable<4>(view, Bytes(out));
}

}  // namespace frame_paths

void RenderColourNumbers(const pc::ScreenView& view, std::span<std::uint8_t, kFramePixels> out) {
  using namespace frame_paths;
  if (!view.graphics) {
    RenderTextNumbers(view, out);
    return;
  }
  const std::uint32_t mask = Mask(view.plane_mask);
  for (std::size_t a = 0; a < kWords; ++a) {
    const std::uint64_t pixels = kSpread.Of(view.planes[a] & mask);
    std::memcpy(out.data() + a * 8, &pixels, 8);
  }
}

}  // namespace korvanel::front
