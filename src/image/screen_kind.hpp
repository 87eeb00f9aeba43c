// What every kind of screen dump shares: BSAVE of the display memory from its start, with
// the rows of the picture laid out in banks (the CGA's even and odd rows 8 KB apart; four
// banks in the Tandy's 32 KB modes; one in the 256-colour mode) and packed pixels in each.
#pragma once

#include "image/kind.hpp"

namespace korvanel::image {

struct ScreenLayout {
  std::uint16_t segment;
  int width, height, bits;
  int banks;                   // row y lies in bank y % banks
  std::size_t bank_bytes;      // from one bank to the next
  std::size_t row_bytes;       // from one row of a bank to the next
  std::size_t screen_bytes;    // what a whole dump holds
  std::string_view statement;  // the BASIC lines that set the mode
};

// A dump of one screen, a row of the table of kinds.
struct ScreenRow {
  std::string_view name;
  ScreenLayout layout;
  ModeColours palette;
  std::string_view title;
};

// The dumps of one screen, all told by the row.
class ScreenKind final : public Kind {
 public:
  explicit ScreenKind(const ScreenRow& row);
  Identification Identify(const BsaveFile& file, const ReadOptions& options) const override;
  Reading Read(const BsaveFile& file, const ReadOptions& options) const override;
  std::vector<std::string> Uses(std::string_view file_name, const BsaveFile& file,
                                const Reading& reading, const ReadOptions& options) const override;
  std::uint64_t WrittenBytes(int width, int height) const override;
  std::optional<Written> Write(const Picture& picture, Font font) const override;
  std::vector<std::string> BasicLines(std::string_view file, std::size_t data_bytes) const override;

  const ScreenLayout& layout() const { return layout_; }

 private:
  ScreenLayout layout_;
};

// Where row y of a layout begins in its memory.
std::size_t RowStart(const ScreenLayout& layout, int y);
// How many bytes of its memory the rows of a layout reach.
std::size_t RowsEnd(const ScreenLayout& layout);

// "0xB800" and "&HB800".
std::string BasicHex(std::uint16_t value);

}  // namespace korvanel::image
