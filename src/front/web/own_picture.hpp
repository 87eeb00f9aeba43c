// The visitor's own picture: a PNG the browser decoded, or a BSAVE file, made into the image
// file of one of the tutorial's buffers by the image tool's own converter, refused in the
// words of `bax frompng --fits` when it does not fit there. Plain C++, tested natively.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/buffers.hpp"

namespace korvanel::front {

struct OwnPicture {
  std::string error;               // one line naming the file and the problem; empty if it fits
  std::vector<std::uint8_t> file;  // the image file that takes the buffer's file's place
  std::string dim_line;            // "DIM NAME%(words)" for an array that holds it
  int width = 0, height = 0;
};

// A picture of width x height RGBA pixels (row by row, 4 bytes each, as bax's PNG reader gives
// them), converted by `bax frompng`'s own conversion.
OwnPicture OwnPictureFromRgba(std::string_view name, int width, int height,
                              std::span<const std::uint8_t> rgba,
                              const image::TutorialBuffer& buffer);

// A BSAVE file taken as it is, once it is known to fit.
OwnPicture OwnPictureFromBsave(std::string_view name, std::span<const std::uint8_t> bytes,
                               const image::TutorialBuffer& buffer);

}  // namespace korvanel::front
