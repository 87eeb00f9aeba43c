#include "front/window/window_picture.hpp"

#include <algorithm>
#include <cstring>

namespace korvanel::front {

namespace {

// Changed rows at most this far apart are sent as one part: less than a text row.
constexpr int kJoinedGap = 8;

// The picture's shape as width:height.
void Shape(Aspect aspect, long& across, long& down) {
  if (aspect == Aspect::kSquare) {
    across = kFrameWidth;
    down = kFrameHeight;
  } else {
    across = 4;
    down = 3;
  }
}

// With `in` frame pixels spread over `out` output pixels, output pixel o shows frame pixel
// floor((2o + 1) * in / (2 * out)): the one under its centre.
int FramePixelUnder(std::int64_t o, int in, int out) {
  return static_cast<int>((2 * o + 1) * in / (2 * static_cast<std::int64_t>(out)));
}

// The first output pixel that shows frame pixel `at` or a later one (`out` when none does).
int FirstShowing(int at, int in, int out) {
  const std::int64_t need = 2 * static_cast<std::int64_t>(at) * out - in;
  if (need <= 0) return 0;
  return static_cast<int>(std::min<std::int64_t>((need + 2 * in - 1) / (2 * in), out));
}

// Where two rows differ, a block of pixels at a time (a loop without an early way out,
// which the compiler does in vector registers), then pixel by pixel within the block; each
// row is read once.
constexpr int kSearchBlock = 32;

bool SameBlock(const std::uint32_t* a, const std::uint32_t* b) {
  std::uint32_t difference = 0;
  for (int i = 0; i < kSearchBlock; ++i) difference |= a[i] ^ b[i];
  return difference == 0;
}

// The first column where the rows differ; kFrameWidth where they are the same.
int FirstDifference(const std::uint32_t* a, const std::uint32_t* b) {
  int x = 0;
  while (x + kSearchBlock <= kFrameWidth && SameBlock(a + x, b + x)) x += kSearchBlock;
  while (x < kFrameWidth && a[x] == b[x]) ++x;
  return x;
}

// The last column where the rows differ, which differ at `first`.
int LastDifference(const std::uint32_t* a, const std::uint32_t* b, int first) {
  int end = kFrameWidth;
  while (end - kSearchBlock > first && SameBlock(a + end - kSearchBlock, b + end - kSearchBlock))
    end -= kSearchBlock;
  int x = end - 1;
  while (a[x] == b[x]) --x;
  return x;
}

std::uint32_t* Row(const PictureOutput& out, int y) {
  return reinterpret_cast<std::uint32_t*>(out.pixels + static_cast<std::ptrdiff_t>(y) * out.pitch);
}

}  // namespace

PictureRect FitPicture(int width, int height, Aspect aspect) {
  if (width <= 0 || height <= 0) return {0, 0, 0, 0};
  if (aspect == Aspect::kStretch) return {0, 0, width, height};
  long across = 0, down = 0;
  Shape(aspect, across, down);
  int w = width, h = height;
  if (static_cast<long>(width) * down <= static_cast<long>(height) * across) {
    h = static_cast<int>((static_cast<long>(width) * down + across / 2) / across);
  } else {
    w = static_cast<int>((static_cast<long>(height) * across + down / 2) / down);
  }
  return {(width - w) / 2, (height - h) / 2, w, h};
}

void DrawPicture(ConstXrgbFrame frame, PictureRect fit, PictureRect area,
                 const PictureOutput& out) {
  const int x0 = std::max(area.x, 0);
  const int y0 = std::max(area.y, 0);
  const int x1 = static_cast<int>(
      std::min<std::int64_t>(static_cast<std::int64_t>(area.x) + area.w, out.width));
  const int y1 = static_cast<int>(
      std::min<std::int64_t>(static_cast<std::int64_t>(area.y) + area.h, out.height));
  if (x0 >= x1 || y0 >= y1) return;
  const bool has_picture = fit.w > 0 && fit.h > 0;
  // The picture's columns within the area, [px0, px1), and the frame column each shows.
  const int px0 = has_picture ? std::clamp(fit.x, x0, x1) : x1;
  const int px1 = has_picture ? static_cast<int>(std::clamp<std::int64_t>(
                                    static_cast<std::int64_t>(fit.x) + fit.w, px0, x1))
                              : x1;
  std::vector<std::uint16_t> columns(static_cast<std::size_t>(px1 - px0));
  for (int x = px0; x < px1; ++x)
    columns[static_cast<std::size_t>(x - px0)] =
        static_cast<std::uint16_t>(FramePixelUnder(x - fit.x, kFrameWidth, fit.w));

  // One output column a frame column, as at the frame's own width: rows copied whole.
  const bool contiguous =
      !columns.empty() && columns.back() - columns.front() + 1u == columns.size();
  const PixelPacking& packing = out.packing;
  const bool own_layout = packing == PixelPacking{};
  const std::uint32_t black = packing.set_bits;
  int previous_source = -1;
  const std::uint32_t* previous = nullptr;
  for (int y = y0; y < y1; ++y) {
    std::uint32_t* row = Row(out, y);
    const bool picture_row =
        has_picture && y >= fit.y && y - static_cast<std::int64_t>(fit.y) < fit.h;
    if (!picture_row || px0 == px1) {
      std::fill(row + x0, row + x1, black);
      previous_source = -1;
      continue;
    }
    std::fill(row + x0, row + px0, black);
    std::fill(row + px1, row + x1, black);
    const int source = FramePixelUnder(y - fit.y, kFrameHeight, fit.h);
    if (source == previous_source) {
      // The same frame row as the output row above: repeat it.
      std::memcpy(row + px0, previous + px0, columns.size() * sizeof(std::uint32_t));
    } else {
      const std::uint32_t* line = frame.data() + static_cast<std::size_t>(source) * kFrameWidth;
      std::uint32_t* to = row + px0;
      if (own_layout && contiguous) {
        std::memcpy(to, line + columns.front(), columns.size() * sizeof(std::uint32_t));
      } else if (own_layout) {
        for (const std::uint16_t c : columns) *to++ = line[c];
      } else {
        for (const std::uint16_t c : columns) {
          const std::uint32_t p = line[c];
          *to++ = ((p >> 16 & 0xFF) << packing.red_shift) |
                  ((p >> 8 & 0xFF) << packing.green_shift) | ((p & 0xFF) << packing.blue_shift) |
                  packing.set_bits;
        }
      }
    }
    previous_source = source;
    previous = row;
  }
}

PictureRect ShownArea(PictureRect part, PictureRect fit) {
  const int x0 = std::clamp(part.x, 0, kFrameWidth);
  const int y0 = std::clamp(part.y, 0, kFrameHeight);
  const int x1 = static_cast<int>(
      std::clamp<std::int64_t>(static_cast<std::int64_t>(part.x) + part.w, x0, kFrameWidth));
  const int y1 = static_cast<int>(
      std::clamp<std::int64_t>(static_cast<std::int64_t>(part.y) + part.h, y0, kFrameHeight));
  if (fit.w <= 0 || fit.h <= 0 || x0 == x1 || y0 == y1) return {0, 0, 0, 0};
  const int left = FirstShowing(x0, kFrameWidth, fit.w);
  const int right = FirstShowing(x1, kFrameWidth, fit.w);
  const int top = FirstShowing(y0, kFrameHeight, fit.h);
  const int bottom = FirstShowing(y1, kFrameHeight, fit.h);
  if (left == right || top == bottom) return {0, 0, 0, 0};
  return {fit.x + left, fit.y + top, right - left, bottom - top};
}

std::vector<PictureRect> ChangedParts(ConstXrgbFrame shown, ConstXrgbFrame next) {
  std::vector<PictureRect> parts;
  for (int y = 0; y < kFrameHeight; ++y) {
    const std::uint32_t* a = shown.data() + static_cast<std::size_t>(y) * kFrameWidth;
    const std::uint32_t* b = next.data() + static_cast<std::size_t>(y) * kFrameWidth;
    const int first = FirstDifference(a, b);
    if (first == kFrameWidth) continue;
    const int last = LastDifference(a, b, first);
    if (!parts.empty() && y - (parts.back().y + parts.back().h) <= kJoinedGap) {
      PictureRect& band = parts.back();
      const int right = std::max(band.x + band.w, last + 1);
      band.x = std::min(band.x, first);
      band.w = right - band.x;
      band.h = y + 1 - band.y;
    } else {
      parts.push_back({first, y, last + 1 - first, 1});
    }
  }
  return parts;
}

}  // namespace korvanel::front
