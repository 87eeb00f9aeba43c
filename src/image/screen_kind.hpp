// What every kind of screen dump shares: BSAVE of the display memory, with the rows of the
// picture laid out in banks (the CGA's even and odd rows 8 KB apart; four banks in the
// Tandy's 32 KB modes; one in the 256-colour mode) and packed pixels in each, or two bit
// planes in each pair of bytes. A dump holds the whole screen, or a part of it: the rows
// of the memory it was saved from, its offset giving the first. Saved from elsewhere (a
// copy of the screen kept in an array), a dump is known by the length of the whole screen.
#pragma once

#include <functional>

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
  // Two bit planes a pair of bytes, eight pixels each, the even byte the low bit (the
  // Tandy's and PCjr's 640 x 200 four-colour mode), rather than packed pixels.
  bool byte_pairs = false;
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
  Result<Reading> Read(const BsaveFile& file, const ReadOptions& options) const override;
  std::vector<std::string> Uses(std::string_view file_name, const BsaveFile& file,
                                const Reading& reading, const ReadOptions& options) const override;
  std::uint64_t WrittenBytes(int width, int height) const override;
  Result<Written> Write(const Picture& picture, Font font) const override;
  std::vector<std::string> BasicLines(std::string_view file, std::size_t data_bytes,
                                      std::string_view mask) const override;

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

// The rows a stretch of a screen's memory, [from, from + size), holds: the first and the last
// (-1 when it holds none), and how many of the bytes of the rows between them it lacks,
// not counting those before `from` in its first row and after its end in its last.
struct RowsHeld {
  int first = -1, last = -1;
  std::size_t lacking = 0;
};
RowsHeld HeldRows(std::size_t from, std::size_t size, int rows, std::size_t row_bytes,
                  const std::function<std::size_t(int)>& row_start);

}  // namespace korvanel::image
