#include "bax/buffers.hpp"

#include <array>
#include <cctype>

namespace korvanel::bax {

namespace {

// Put places and what lies around them: the headline at (416, 102), (82, 0) and (380, 245);
// the paint can at (455, 145), right of rows 11 and 12, with rows 14 to 17 written after it;
// the ornament at (105, 242), above row 19's line; the word clip at (230, 206) in the gap of
// row 16; the small picture at (349, 146) in the five-space gap of row 11, above row 13.
constexpr std::array<TutorialBuffer, 5> kBuffers{{
    {"HeadlineBlock", "KORVANEL.BAX", 2778, 224, 105, 170, 35, "at (82, 0) on every page"},
    {"PaintCanBlock", "PNTCAN.BAX", 854, 185, 205, 185, 37, "at (455, 145) on page 2"},
    {"OnePtBlock", "1PT.BAX", 1384, 535, 108, 535, 10, "at (105, 242) on page 2"},
    {"WordClipBlock", "HOVRAT.BAX", 1852, 410, 144, 194, 18, "at (230, 206) on page 3"},
    {"P11Block", "P11.BAX", 2030, 291, 204, 35, 22, "at (349, 146) on page 6, put with XOR"},
}};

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

std::span<const TutorialBuffer> TutorialBuffers() {
  return kBuffers;
}

const TutorialBuffer* FindTutorialBuffer(std::string_view name) {
  for (const TutorialBuffer& buffer : kBuffers)
    if (SameLetters(name, buffer.name) || SameLetters(name, buffer.file)) return &buffer;
  return nullptr;
}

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

std::string ArrayName(std::string_view file_stem) {
  std::string name;
  for (char c : file_stem)
    if (std::isalnum(static_cast<unsigned char>(c)) && name.size() < 40)
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A BASIC name begins with a letter.
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) name.insert(0, "A");
  return name;
}

std::string DimLine(std::string_view file_stem, std::size_t bytes) {
  return "DIM " + ArrayName(file_stem) + "%(" + std::to_string((bytes + 1) / 2) + ")";
}

}  // namespace korvanel::bax
