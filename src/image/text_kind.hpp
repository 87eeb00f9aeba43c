// Dumps of a text screen: a character byte and an attribute byte a cell, row by row, from
// B800 (colour) or B000 (monochrome), drawn with the 8 x 14 font and the text colours of
// this PC: foreground the attribute's low four bits, background bits 4 to 6, bit 7
// blinking. Monochrome attributes are drawn as the monochrome display shows them: grey or
// bright on black, black on grey for 0x70, underlined for 1, nothing for 0. A dump holds a
// page, several (the display memory's pages lie 4 KB apart, 2 KB at 40 columns), or rows of
// one from the place its offset gives; saved from elsewhere it holds whole pages, one after
// another or 4 KB apart.
#pragma once

#include "image/kind.hpp"

namespace korvanel::image {

// A text screen of so many columns, a row of the table of kinds.
struct TextRow {
  std::string_view name;
  int columns;
  std::string_view title;
};

class TextScreenKind final : public Kind {
 public:
  explicit TextScreenKind(const TextRow& row);
  Identification Identify(const BsaveFile& file, const ReadOptions& options) const override;
  Result<Reading> Read(const BsaveFile& file, const ReadOptions& options) const override;
  std::vector<std::string> Uses(std::string_view file_name, const BsaveFile& file,
                                const Reading& reading, const ReadOptions& options) const override;
  std::uint64_t WrittenBytes(int width, int height) const override;
  // Each 8 x 14 cell as the character and colours that draw it most nearly: exactly, for a
  // picture drawn from text; background colours 0-7.
  Result<Written> Write(const Picture& picture, Font font) const override;
  std::vector<std::string> BasicLines(std::string_view file, std::size_t data_bytes,
                                      std::string_view mask) const override;

  static constexpr int kRows = 25;
  // A dump holds at most this many pages.
  static constexpr std::size_t kMostPages = 16;
  int columns() const { return columns_; }
  std::size_t screen_bytes() const { return static_cast<std::size_t>(columns() * kRows * 2); }
  // From one page of the display memory to the next.
  std::size_t page_stride() const { return columns() == 40 ? 2048 : 4096; }

 private:
  int columns_;
};

}  // namespace korvanel::image
