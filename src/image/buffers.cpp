/*
 * Tells whether a picture fits a tutorial buffer, finds a buffer by name, and makes the BASIC DIM
 * line for an array that holds a file's data. The functions keep no state and take the buffer
 * table from the caller.
 */
#include "image/buffers.hpp"

#include <cctype>

namespace korvanel::image {

namespace {

// toupper is undefined for negative values other than EOF, hence the casts to unsigned char.
bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string Size(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

// The pointer goes into the caller's table and is valid as long as that is. The first match wins.
const TutorialBuffer* FindBuffer(std::span<const TutorialBuffer> buffers, std::string_view name) {
  for (const TutorialBuffer& buffer : buffers)
    if (SameLetters(name, buffer.name) || SameLetters(name, buffer.file)) return &buffer;
  return nullptr;
}

// The tests run from worst to mildest and the first that fails gives the answer, so kNotWhole
// means that the bytes fit and the picture stays on the screen. A value equal to its limit passes.
Fit FitInBuffer(const TutorialBuffer& buffer, std::size_t length, std::size_t block_bytes,
                int width, int height) {
  const std::string name(buffer.name);
  const std::string capacity = std::to_string(buffer.capacity);
  if (length > buffer.capacity)
    return {FitLevel::kDoesNotFit,
            std::to_string(length) + " data bytes overflow the " + capacity + " of " + name};
  if (block_bytes > buffer.capacity)
    return {FitLevel::kDoesNotFit, "the block's " + std::to_string(block_bytes) +
                                       " bytes overflow the " + capacity + " of " + name};
  if (width > buffer.screen_width || height > buffer.screen_height)
    return {FitLevel::kDoesNotFit,
            Size(width, height) + " runs off the screen " + std::string(buffer.place) + " (" +
                Size(buffer.screen_width, buffer.screen_height) + " at most)"};
  if (width > buffer.whole_width || height > buffer.whole_height)
    return {FitLevel::kNotWhole, Size(width, height) + " is not left whole " +
                                     std::string(buffer.place) + " (" +
                                     Size(buffer.whole_width, buffer.whole_height) + " at most)"};
  return {FitLevel::kFits, {}};
}

// Other characters are dropped and at most 40 kept, before any leading A: "7up-b" becomes "7UPB"
// and then "A7UPB".
std::string ArrayName(std::string_view file_stem) {
  std::string name;
  for (char c : file_stem)
    if (std::isalnum(static_cast<unsigned char>(c)) && name.size() < 40)
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A BASIC name begins with a letter.
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) name.insert(0, "A");
  return name;
}

// 7 bytes give (7 + 1) / 2 = 4. As BASIC counts from element 0 by default, the array then has one
// element to spare.
std::string DimLine(std::string_view file_stem, std::size_t bytes) {
  return "DIM " + ArrayName(file_stem) + "%(" + std::to_string((bytes + 1) / 2) + ")";
}

}  // namespace korvanel::image
