// Lines, rectangle outlines and filled boxes, drawn in write mode 0 with set/reset supplying
// the colour to all four planes and the function select combining it with the old pixels.
// Each access is a read-modify-write through the bit mask: the read loads the latches with
// the old pixels, the write (whose value set/reset makes irrelevant) changes the masked ones.
//
// Points off the screen are refused, not clipped: a call with any end point or corner
// outside x 0..639, y 0..349 draws nothing and leaves the registers as they were. Inside
// those bounds every pixel of a line, outline or box lies on the visible page.
#include <cstdint>
#include <cstdlib>

#include "draw/draw.hpp"

namespace korvanel::draw {
namespace {

constexpr std::int32_t kRowBytes = pc::Ega::kBytesPerRow;

constexpr bool OnScreen(std::int32_t x, std::int32_t y) {
  return x >= 0 && x < pc::Ega::kWidth && y >= 0 && y < pc::Ega::kHeight;
}

// The display as the tracing loops see it: a bit mask and read-modify-writes through it.
class Plotter {
 public:
  explicit Plotter(pc::Ega& ega) : ega_(ega) {}

  void Mask(std::uint8_t mask) { ega_.SetBitMask(mask); }
  void Touch(std::int32_t offset) {
    const auto address = static_cast<std::uint32_t>(offset);
    ega_.Read(address);
    ega_.Write(address, 0);
  }
  // Read-modify-writes of `count` bytes in a row, all through the same mask.
  void TouchRun(std::int32_t offset, std::int32_t count) {
    ega_.ReadWriteRun(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(count), 0);
  }
  void Draw(std::int32_t offset, std::uint8_t mask) {
    Mask(mask);
    Touch(offset);
  }

 private:
  pc::Ega& ega_;
};

// Left to right from `offset`, starting at pixel `shift` (x mod 8) of that byte: the first
// partial byte, the whole bytes between with the mask at 0xFF, then the last partial byte.
// A first byte that is whole is the run's first, the same access through the same mask.
void HorizontalLoop(Plotter& plot, std::int32_t offset, int shift, std::int32_t pixels) {
  if (shift + pixels <= 8) {
    plot.Draw(offset, static_cast<std::uint8_t>((0xFF >> shift) & ~(0xFF >> (shift + pixels))));
    return;
  }
  if (shift > 0) {
    plot.Draw(offset++, static_cast<std::uint8_t>(0xFF >> shift));
    pixels -= 8 - shift;
  }
  if (pixels >= 8) {
    plot.Mask(0xFF);
    plot.TouchRun(offset, pixels / 8);
    offset += pixels / 8;
    pixels %= 8;
  }
  if (pixels > 0) plot.Draw(offset, static_cast<std::uint8_t>(0xFF00 >> pixels));
}

// One pixel per access, `steps` + 1 of them, moving a row up or down each time.
void VerticalLoop(Plotter& plot, std::int32_t offset, std::uint8_t bit, std::int32_t steps,
                  std::int32_t row_step) {
  plot.Mask(bit);
  for (std::int32_t i = 0; i <= steps; ++i, offset += row_step) plot.Touch(offset);
}

// One pixel per column; the pixels that share a byte of one row are gathered into one mask,
// written when the trace leaves that byte or that row, and after the last pixel.
template <bool kRight>
void XMajorLoop(Plotter& plot, std::int32_t offset, std::uint8_t bit, std::int32_t major,
                std::int32_t minor, std::int32_t row_step) {
  std::int32_t error = 2 * minor - major;
  std::uint8_t mask = bit;
  for (std::int32_t i = 0; i < major; ++i) {
    const bool diagonal = error >= 0;
    if (diagonal) {
      plot.Draw(offset, mask);
      offset += row_step;
      mask = 0;
      error += 2 * (minor - major);
    } else {
      error += 2 * minor;
    }
    const std::uint8_t next =
        kRight ? static_cast<std::uint8_t>(bit >> 1) : static_cast<std::uint8_t>(bit << 1);
    if (next == 0) {  // into the next byte of the row
      if (mask != 0) plot.Draw(offset, mask);
      offset += kRight ? 1 : -1;
      bit = kRight ? 0x80 : 0x01;
      mask = bit;
    } else {
      bit = next;
      mask |= bit;
    }
  }
  plot.Draw(offset, mask);
}

// One pixel per row, one access each.
template <bool kRight>
void YMajorLoop(Plotter& plot, std::int32_t offset, std::uint8_t bit, std::int32_t major,
                std::int32_t minor, std::int32_t row_step) {
  std::int32_t error = 2 * minor - major;
  plot.Draw(offset, bit);
  for (std::int32_t i = 0; i < major; ++i) {
    if (error >= 0) {
      const std::uint8_t next =
          kRight ? static_cast<std::uint8_t>(bit >> 1) : static_cast<std::uint8_t>(bit << 1);
      if (next == 0) {
        offset += kRight ? 1 : -1;
        bit = kRight ? 0x80 : 0x01;
      } else {
        bit = next;
      }
      error += 2 * (minor - major);
    } else {
      error += 2 * minor;
    }
    offset += row_step;
    plot.Draw(offset, bit);
  }
}

// The registers as a line of `colour` needs them, and as it leaves them.
void BeginLine(pc::Ega& ega, LineColour colour) {
  ega.SetMode(0x00);
  ega.SetSetReset(static_cast<std::uint8_t>(colour & 0xFF));
  ega.SetDataRotate(static_cast<std::uint8_t>(colour >> 8));
  ega.SetEnableSetReset(0x0F);
}

void EndLine(pc::Ega& ega) {
  ega.SetEnableSetReset(0x00);
  ega.SetDataRotate(0x00);
  ega.SetBitMask(0xFF);
}

}  // namespace

void DrawLine(pc::Pc& pc, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              LineColour colour) {
  if (!OnScreen(x1, y1) || !OnScreen(x2, y2)) return;
  pc::Ega& ega = pc.ega();
  BeginLine(ega, colour);

  const std::int32_t dx = x2 - x1;
  const std::int32_t dy = y2 - y1;
  const std::int32_t row_step = dy < 0 ? -kRowBytes : kRowBytes;
  const std::int32_t adx = std::abs(dx);
  const std::int32_t ady = std::abs(dy);

  Plotter plot(ega);
  if (dy == 0) {
    const std::int32_t left = dx < 0 ? x2 : x1;
    HorizontalLoop(plot, kRowBytes * y1 + left / 8, left % 8, adx + 1);
  } else {
    const std::int32_t offset = kRowBytes * y1 + x1 / 8;
    const auto bit = static_cast<std::uint8_t>(0x80 >> (x1 % 8));
    if (dx == 0) {
      VerticalLoop(plot, offset, bit, ady, row_step);
    } else if (adx >= ady) {
      if (dx > 0) {
        XMajorLoop<true>(plot, offset, bit, adx, ady, row_step);
      } else {
        XMajorLoop<false>(plot, offset, bit, adx, ady, row_step);
      }
    } else if (dx > 0) {
      YMajorLoop<true>(plot, offset, bit, ady, adx, row_step);
    } else {
      YMajorLoop<false>(plot, offset, bit, ady, adx, row_step);
    }
  }

  EndLine(ega);
}

void DrawBox(pc::Pc& pc, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
             LineColour colour) {
  // Refused whole rather than left to the sides, which would draw the sides that fit.
  if (!OnScreen(x1, y1) || !OnScreen(x2, y2)) return;
  DrawLine(pc, x1, y1, x2, y1, colour);
  DrawLine(pc, x1, y2, x2, y2, colour);
  DrawLine(pc, x1, y1, x1, y2, colour);
  DrawLine(pc, x2, y1, x2, y2, colour);
}

void FillBox(pc::Pc& pc, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
             LineColour colour) {
  if (!OnScreen(x1, y1) || !OnScreen(x2, y2)) return;
  const std::int16_t top = y1 < y2 ? y1 : y2;
  const std::int16_t bottom = y1 < y2 ? y2 : y1;
  const std::int32_t left = x1 < x2 ? x1 : x2;
  const std::int32_t right = x1 < x2 ? x2 : x1;
  // A box in one colour covers the text under it; one combined with the screen does not.
  if ((colour >> 8 & 0x18) == 0) pc.graphics_text().Cover(left, top, right, bottom);
  if (left % 8 == 0 && right % 8 == 7) {
    // Rows of whole bytes: each row's line is one run through the full bit mask, and the
    // registers that each line sets and restores between the rows change no pixel, so the
    // rows are drawn as those runs under one setting.
    pc::Ega& ega = pc.ega();
    BeginLine(ega, colour);
    ega.SetBitMask(0xFF);
    ega.ReadWriteRows(static_cast<std::uint32_t>(kRowBytes * top + left / 8),
                      static_cast<std::uint32_t>((right - left + 1) / 8),
                      static_cast<std::uint32_t>(bottom - top + 1), kRowBytes, 0);
    EndLine(ega);
    return;
  }
  for (std::int32_t y = top; y <= bottom; ++y) {
    DrawLine(pc, x1, static_cast<std::int16_t>(y), x2, static_cast<std::int16_t>(y), colour);
  }
}

}  // namespace korvanel::draw
