// An image buffer: a fixed number of 16-bit words, held as their little-endian byte image,
// that knows its capacity. Nothing reads or writes past it. Beside the words it keeps what
// its block shows as text (the file it was loaded from, or what the screen held where it
// was taken), for the screen's text once it is put.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "pc/graphics_text.hpp"

namespace korvanel::runtime {

class ImageBuffer {
 public:
  explicit ImageBuffer(std::size_t words) : bytes_(words * 2, 0) {}

  std::size_t words() const { return bytes_.size() / 2; }
  std::size_t capacity() const { return bytes_.size(); }  // in bytes
  std::span<std::uint8_t> bytes() { return bytes_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  std::uint16_t word(std::size_t index) const {
    return static_cast<std::uint16_t>(bytes_[index * 2] | bytes_[index * 2 + 1] << 8);
  }
  const pc::BlockText& text() const { return text_; }
  void set_text(pc::BlockText text) { text_ = std::move(text); }

 private:
  std::vector<std::uint8_t> bytes_;
  pc::BlockText text_;
};

}  // namespace korvanel::runtime
