// What a picture must keep to go in one of the tutorial's image buffers. The table of them
// is the tutorial's (front/core/tutorial_buffers.hpp): callers pass it in.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace korvanel::image {

struct TutorialBuffer {
  std::string_view name;
  std::string_view file;
  std::size_t capacity;  // bytes
  // Largest picture whose every put stays on the screen: larger ones stop the tutorial.
  int screen_width, screen_height;
  // Largest picture that stays whole where it is put: nothing drawn later covers it, and the
  // headline is wholly erased by the move of the description page.
  int whole_width, whole_height;
  std::string_view place;
};

// The buffer named by its name or its file name, letter case not significant; nullptr if none.
const TutorialBuffer* FindBuffer(std::span<const TutorialBuffer> buffers, std::string_view name);

enum class FitLevel { kFits, kNotWhole, kDoesNotFit };
struct Fit {
  FitLevel level;
  std::string reason;  // empty when it fits
};

// How a file of `length` data bytes holding a width x height block of `block_bytes` fits.
Fit FitInBuffer(const TutorialBuffer& buffer, std::size_t length, std::size_t block_bytes,
                int width, int height);

// A BASIC array name made from a file's name: its letters and digits in capitals, led by a
// letter.
std::string ArrayName(std::string_view file_stem);

// "DIM NAME%(words)" for a BASIC array that holds `bytes`: words are half the bytes, rounded
// up; NAME is made from the file's name.
std::string DimLine(std::string_view file_stem, std::size_t bytes);

}  // namespace korvanel::image
