// How many bits a reading of a file needs to tell its bytes: the measure by which the guess
// finds the reading whose pixels look like a picture rather than noise. Every bit of a pixel,
// from the highest, is foretold by the same bit of the pixels to its left, above and above
// to the left, and by whether the pixel's higher bits so far match its left and upper
// neighbours; the odds of each of those 32 contexts are learnt as the pixels go, so a
// picture with runs of one colour and rows like the row above costs few bits, and bytes
// read with the wrong number of bits a pixel, or in the wrong rows, cost many. Bytes a
// reading leaves unread cost 8 bits each (a 0 almost nothing: arrays are saved whole, with
// their unused ends zeroed); a reading that needs bytes the file lacks says where the file
// was cut, in about twice the bits of that number, and pays 8 bits for each byte it lacks
// beyond a share of what it needs that no save merely cut short lacks.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "image/picture.hpp"

namespace korvanel::image {

class PictureBits {
 public:
  // With `parity`, each context also knows whether the pixel is at an even or an odd x: a
  // reading whose pixels come in pairs (each true pixel split in two) is told in fewer bits
  // so, one whose pixels are true ones not.
  explicit PictureBits(bool parity = false);
  // A picture whose pixels have `bits` bits each (1 to 8).
  void AddPicture(const Picture& picture, int bits);
  void AddUnread(std::span<const std::uint8_t> bytes);
  // A reading that lacks `bytes` of the `needed` says the file was cut short, and where: the
  // bits of telling that length; and beyond the share `allowed` of what it needs, 8 bits a
  // byte.
  void AddMissing(std::size_t bytes, std::size_t needed, double allowed);
  double bits() const;

 private:
  bool parity_;
  // How many of each value each context has seen: what the bits of telling them as they
  // came, each by the odds learnt so far, add up to (whatever their order).
  std::array<std::array<std::uint64_t, 2>, 64> counts_{};
  std::array<std::uint64_t, 2> zeros_{};
  double bits_ = 0;
};

}  // namespace korvanel::image
