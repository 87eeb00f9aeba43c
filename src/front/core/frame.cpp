#include "front/core/frame.hpp"

#include <cstring>

namespace korvanel::front {

namespace {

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

void RenderText(const pc::ScreenView& view, std::span<std::uint8_t, kFramePixels> out) {
  std::memset(out.data(), 0, out.size());
  const pc::TextScreen& text = *view.text;
  const int h = view.font_height;
  for (int row = 0; row < text.rows() && (row + 1) * h <= kFrameHeight; ++row) {
    for (int column = 0; column < text.columns(); ++column) {
      const pc::Cell cell = text.At(row, column);
      const std::uint8_t fg = cell.attribute & 0x0F;
      const std::uint8_t bg = (cell.attribute >> 4) & 0x07;
      const std::size_t glyph =
          static_cast<std::size_t>(cell.character) * static_cast<std::size_t>(h);
      for (int y = 0; y < h; ++y) {
        const std::uint8_t bits = view.font[glyph + static_cast<std::size_t>(y)];
        std::uint8_t* p =
            out.data() + static_cast<std::size_t>((row * h + y) * kFrameWidth + column * 8);
        for (int x = 0; x < 8; ++x) p[x] = (bits & (0x80 >> x)) ? fg : bg;
      }
    }
  }
}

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

}  // namespace

bool HasPicture(const pc::ScreenView& view) {
  return view.graphics && !view.picture.pixels.empty() && view.picture.width > 0 &&
         view.picture.height > 0 && view.picture.palette.size() >= 3;
}

void RenderColourNumbers(const pc::ScreenView& view, std::span<std::uint8_t, kFramePixels> out) {
  if (!view.graphics) {
    RenderText(view, out);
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
  for (std::size_t a = 0; a < kFramePixels / 8; ++a) {
    const std::uint64_t pixels = EightPixels(view.planes[a] & mask);
    std::memcpy(out.data() + a * 8, &pixels, 8);
  }
}

void ConvertFrame(const pc::ScreenView& view, std::span<std::uint8_t, kFramePixels * 3> out) {
  // The sixteen colours as 4-byte words, so that a pixel is one unaligned store; the last
  // pixel of the frame is stored with its three bytes only.
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < 16; ++i) {
    const Rgb c = EgaColour(view.palette[i]);
    colours[i] = static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
                 static_cast<std::uint32_t>(c.b) << 16;
  }
  std::uint8_t* dst = out.data();
  if (HasPicture(view)) {
    const std::span<const std::uint8_t> palette = view.picture.palette;
    ScalePicture(view.picture, [&](std::size_t i, std::uint8_t index) {
      std::memcpy(dst + i * 3, palette.data() + static_cast<std::size_t>(index) * 3, 3);
    });
    return;
  }
  if (view.graphics) {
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
    const std::size_t words = kFramePixels / 8;
    for (std::size_t a = 0; a + 1 < words; ++a, dst += 24) {
      // Each pair is stored as 8 bytes whose last two the next store overwrites.
      const std::uint32_t nibbles = nibbles_at(a);
      std::memcpy(dst, &pairs[nibbles & 0xFF], 8);
      std::memcpy(dst + 6, &pairs[(nibbles >> 8) & 0xFF], 8);
      std::memcpy(dst + 12, &pairs[(nibbles >> 16) & 0xFF], 8);
      std::memcpy(dst + 18, &pairs[nibbles >> 24], 8);
    }
    // The frame's last eight pixels, without a store past its end.
    const std::uint32_t nibbles = nibbles_at(words - 1);
    for (int k = 0; k < 4; ++k) std::memcpy(dst + 6 * k, &pairs[(nibbles >> (8 * k)) & 0xFF], 6);
    return;
  }
  std::array<std::uint8_t, kFramePixels> numbers;
  RenderText(view, numbers);
  for (std::size_t i = 0; i < kFramePixels; ++i, dst += 3)
    std::memcpy(dst, &colours[numbers[i]], 3);
}

}  // namespace korvanel::front
