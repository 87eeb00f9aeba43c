// Image blocks between the graphics screen and a buffer: width and height words, then per
// pixel row four plane rows of ceil(width / 8) bytes, leftmost pixel in bit 7. Both
// directions move whole plane bytes through the adapter, one shift per byte and two edge
// masks per plane row, and leave its registers at rest.
#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "runtime/runtime.hpp"

namespace korvanel::runtime {

namespace {

constexpr int kRowBytes = pc::Ega::kBytesPerRow;

// Back to the values the drawing routines rely on finding.
void RestRegisters(pc::Ega& ega) {
  ega.SetMapMask(0x0F);
  ega.SetDataRotate(0x00);
  ega.SetBitMask(0xFF);
  ega.SetReadMapSelect(0);
  ega.SetMode(0x00);
}

std::size_t BlockSize(std::size_t width, std::size_t height) {
  return 4 + height * 4 * ((width + 7) / 8);
}

// The function select of each action; PutPreset replaces with the complemented block.
constexpr std::array<std::uint8_t, 5> kActionFunction{0x10, 0x08, 0x00, 0x00, 0x18};

}  // namespace

void Runtime::GetBlock(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                       ImageBuffer& buffer, bool relative, CallSite site) {
  if (display_.mode != 9) RaiseRunTimeError(pc::error::kIllegalFunctionCall, site);
  display_.graphics_x = x1;
  display_.graphics_y = y1;
  int second_x = x2, second_y = y2;
  if (relative) {
    second_x += x1;
    second_y += y1;
    constexpr int kLow = std::numeric_limits<std::int16_t>::min();
    constexpr int kHigh = std::numeric_limits<std::int16_t>::max();
    if (second_x < kLow || second_x > kHigh || second_y < kLow || second_y > kHigh) {
      RaiseRunTimeError(pc::error::kOverflow, site);
    }
  }
  display_.graphics_x = second_x;
  display_.graphics_y = second_y;
  const int left = std::min<int>(x1, second_x), right = std::max<int>(x1, second_x);
  const int top = std::min<int>(y1, second_y), bottom = std::max<int>(y1, second_y);
  // A rectangle off the clip rectangle is refused, as PutBlock refuses one: the screen's
  // store is never read outside.
  if (left < display_.clip_x1 || top < display_.clip_y1 || right > display_.clip_x2 ||
      bottom > display_.clip_y2) {
    RaiseRunTimeError(pc::error::kIllegalFunctionCall, site);
  }
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  if (BlockSize(static_cast<std::size_t>(width), static_cast<std::size_t>(height)) >
      buffer.capacity()) {
    RaiseRunTimeError(pc::error::kIllegalFunctionCall, site);
  }

  loaded_.erase(&buffer);  // its words are the screen's now
  const std::span<std::uint8_t> out = buffer.bytes();
  out[0] = static_cast<std::uint8_t>(width & 0xFF);
  out[1] = static_cast<std::uint8_t>(width >> 8);
  out[2] = static_cast<std::uint8_t>(height & 0xFF);
  out[3] = static_cast<std::uint8_t>(height >> 8);
  std::size_t at = 4;
  const int shift = left % 8;
  const int plane_row = (width + 7) / 8;
  const int touched = (shift + width + 7) / 8;  // screen bytes holding the row's pixels
  const auto last_mask = static_cast<std::uint8_t>(width % 8 ? 0xFF << (8 - width % 8) : 0xFF);
  pc::Ega& ega = pc_.ega();
  for (int y = top; y <= bottom; ++y) {
    const auto first = static_cast<std::uint32_t>(y * kRowBytes + left / 8);
    for (std::uint8_t plane = 0; plane < 4; ++plane) {
      ega.SetReadMapSelect(plane);
      unsigned held = ega.Read(first);
      for (int i = 0; i < plane_row; ++i) {
        const unsigned next =
            i + 1 < touched ? ega.Read(first + static_cast<std::uint32_t>(i) + 1) : 0;
        out[at++] = static_cast<std::uint8_t>(held << shift | next >> (8 - shift));
        held = next;
      }
      out[at - 1] &= last_mask;  // bits beyond the width are written as 0
    }
  }
  RestRegisters(ega);
  buffer.set_text(pc_.graphics_text().Take(left, top, right, bottom));
}

void Runtime::PutBlock(std::int16_t x, std::int16_t y, const ImageBuffer& buffer,
                       std::int16_t action, CallSite site) {
  if (display_.mode != 9) RaiseRunTimeError(pc::error::kIllegalFunctionCall, site);
  display_.graphics_x = x;
  display_.graphics_y = y;
  if (buffer.capacity() < 4)
    RefuseBlock(buffer,
                "its array holds " + std::to_string(buffer.capacity()) +
                    " bytes, fewer than the 4 of a block's width and height",
                site);
  const int width = buffer.word(0);
  const int height = buffer.word(1);
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width == 0 || height == 0)
    RefuseBlock(buffer, "its block is " + size + " pixels: nothing to draw", site);
  if (x < display_.clip_x1 || y < display_.clip_y1 || x + width - 1 > display_.clip_x2 ||
      y + height - 1 > display_.clip_y2) {
    RefuseBlock(buffer,
                "its " + size + " block does not fit on the screen at " + std::to_string(x) + "," +
                    std::to_string(y),
                site);
  }
  // A header that promises more rows than the buffer holds is refused like an off-screen
  // block, before anything is drawn.
  if (const std::size_t bytes =
          BlockSize(static_cast<std::size_t>(width), static_cast<std::size_t>(height));
      bytes > buffer.capacity()) {
    RefuseBlock(buffer,
                "its header gives a " + size + " block of " + std::to_string(bytes) +
                    " bytes, more than the " + std::to_string(buffer.capacity()) +
                    " of the array it is loaded into",
                site);
  }
  if (action < PutOr || action > PutXor) RaiseRunTimeError(pc::error::kIllegalFunctionCall, site);

  pc::Ega& ega = pc_.ega();
  ega.SetDataRotate(kActionFunction[static_cast<std::size_t>(action)]);
  const bool complement = action == PutPreset;
  // OR, AND and XOR combine every byte with the screen; the copies need the screen only
  // under the edge masks.
  const bool combines = action != PutPset && action != PutPreset;
  const int shift = x % 8;
  const int plane_row = (width + 7) / 8;
  const int touched = (shift + width + 7) / 8;
  const auto first_mask = static_cast<std::uint8_t>(0xFF >> shift);
  const int end_bits = (width + shift) % 8;
  const auto last_mask = static_cast<std::uint8_t>(end_bits ? ~(0xFF >> end_bits) : 0xFF);
  const std::uint8_t* source = buffer.bytes().data() + 4;
  std::uint8_t bit_mask = 0xFF;
  for (int row = 0; row < height; ++row) {
    const auto first = static_cast<std::uint32_t>((y + row) * kRowBytes + x / 8);
    for (int plane = 0; plane < 4; ++plane, source += plane_row) {
      ega.SetMapMask(static_cast<std::uint8_t>(1 << plane));
      unsigned carry = 0;
      for (int j = 0; j < touched; ++j) {
        const unsigned next = j < plane_row ? source[j] : 0;
        auto data = static_cast<std::uint8_t>(carry << (8 - shift) | next >> shift);
        carry = next;
        if (complement) data = static_cast<std::uint8_t>(~data);
        std::uint8_t mask = 0xFF;
        if (j == 0) mask &= first_mask;
        if (j == touched - 1) mask &= last_mask;
        if (mask != bit_mask) {
          ega.SetBitMask(mask);
          bit_mask = mask;
        }
        const auto offset = first + static_cast<std::uint32_t>(j);
        if (combines || mask != 0xFF) ega.Read(offset);  // latch the screen byte
        ega.Write(offset, data);
      }
    }
  }
  RestRegisters(ega);
  pc_.graphics_text().Put(buffer.text(), x, y, width, height,
                          action == PutXor ? pc::BlockOverlay::kExclusive
                          : combines       ? pc::BlockOverlay::kCombine
                                           : pc::BlockOverlay::kCopy);
}

void Runtime::RefuseBlock(const ImageBuffer& buffer, std::string why, CallSite site) {
  block_refusal_ = why;
  if (const auto file = loaded_.find(&buffer); file != loaded_.end()) {
    const LoadedFile& loaded = file->second;
    if (loaded.length < 4)
      why = "it holds " + std::to_string(loaded.length) +
            " bytes, fewer than the 4 of a block's width and height";
    failed_load_ =
        FailedLoad{loaded.name, loaded.path, std::move(why), pc::error::kIllegalFunctionCall};
  }
  RaiseRunTimeError(pc::error::kIllegalFunctionCall, site);
}

}  // namespace korvanel::runtime
