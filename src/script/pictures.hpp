// The tutorial's pictures: the file each is loaded from, the buffer it goes in, and what a
// picture must keep to go there. The script sizes its buffers from this table; the launcher,
// the image tool and the tests read it too.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace korvanel::script {

struct TutorialPicture {
  std::string_view buffer;  // the image buffer the file is loaded into
  std::string_view file;    // as the pictures are shipped (the tutorial opens any letter case)
  std::size_t words;        // the buffer's size in 16-bit words
  // Largest picture whose every put stays on the screen: larger ones stop the tutorial.
  int screen_width, screen_height;
  // Largest picture that stays whole where it is put: nothing drawn later covers it, and the
  // headline is wholly erased by the move of the description page.
  int whole_width, whole_height;
  std::string_view place;
};

// Put places and what lies around them: the headline at (416, 102), (82, 0) and (380, 245);
// the paint can at (455, 145), right of rows 11 and 12, with rows 14 to 17 written after it;
// the ornament at (105, 242), above row 19's line; the word clip at (230, 206) in the gap of
// row 16; the small picture at (349, 146) in the five-space gap of row 11, above row 13.
inline constexpr std::array<TutorialPicture, 5> kPictures{{
    {"HeadlineBlock", "KORVANEL.BAX", 1389, 224, 105, 170, 35, "at (82, 0) on every page"},
    {"PaintCanBlock", "PNTCAN.BAX", 427, 185, 205, 185, 37, "at (455, 145) on page 2"},
    {"OnePtBlock", "1PT.BAX", 692, 535, 108, 535, 10, "at (105, 242) on page 2"},
    {"WordClipBlock", "HOVRAT.BAX", 926, 410, 144, 194, 18, "at (230, 206) on page 3"},
    {"P11Block", "P11.BAX", 1015, 291, 204, 35, 22, "at (349, 146) on page 6, put with XOR"},
}};

// The buffer the description page saves the screen under the headline's path in; no file
// fills it.
inline constexpr std::size_t kSavedAreaWords = 1546;

// The picture loaded into the named buffer; the table holds every buffer the script names.
constexpr const TutorialPicture& PictureFor(std::string_view buffer) {
  for (const TutorialPicture& picture : kPictures)
    if (picture.buffer == buffer) return picture;
  throw std::logic_error("no picture is loaded into that buffer");
}

}  // namespace korvanel::script
