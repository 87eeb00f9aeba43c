// The PC's screen as terminal cells. Text mode is the terminal's own text: each cell its
// character (code page 437 in Unicode) in its colours. In the graphics mode a cell that holds
// exactly one glyph of the font in two colours becomes that character in those colours, so
// every page's words can be read and copied; a cell that is a line of a box (a row or a column
// of it lit, or both meeting) becomes the box-drawing character; other cells are block mosaics
// made by chafa (or, when asked for text only, a blank in the cell's main colour, box lines
// too). A larger
// terminal can show the graphics pages in more cells: each of the PC's cells as scale x scale
// of them, its glyph in the first of its middle row, the mosaics and box lines finer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "front/core/frame.hpp"
#include "pc/host.hpp"

namespace korvanel::front {

struct TermCell {
  char32_t character = U' ';
  Rgb fg{0xAA, 0xAA, 0xAA};
  Rgb bg{0, 0, 0};
  bool mosaic = false;  // a piece of a picture, not a character of the PC's
  bool operator==(const TermCell&) const = default;
  // Whether the cell shows one of the page's characters.
  bool text() const { return !mosaic && character != U' '; }
};

// The cells the screen shows: columns x rows, row by row.
struct TermGrid {
  int columns = 0;
  int rows = 0;
  std::vector<TermCell> cells;
  const TermCell& At(int row, int column) const {
    return cells[static_cast<std::size_t>(row * columns + column)];
  }
};

class CellPainter {
 public:
  // With mosaic, cells that are no glyph are drawn as chafa's block symbols; without, as a
  // blank in the cell's most common colour.
  explicit CellPainter(bool mosaic);
  ~CellPainter();
  CellPainter(const CellPainter&) = delete;
  CellPainter& operator=(const CellPainter&) = delete;

  // With `scale` above 1, a graphics page in scale x scale cells for each of the PC's.
  TermGrid Paint(const pc::ScreenView& view, int scale = 1);
  // A finished frame of a picture, shown in place of the PC's screen (ScreenHost::ShowFrame).
  TermGrid PaintFrame(ConstRgbFrame frame, int scale = 1);

 private:
  struct Chafa;
  void PaintGraphics(const pc::ScreenView& view, int scale, TermGrid& grid);
  // The cells at these indexes as chafa's block symbols of the frame in rgb_.
  void Mosaic(TermGrid& grid, const std::vector<int>& cells);
  void IndexFont(std::span<const std::uint8_t> font, int height);

  bool mosaic_;
  std::unique_ptr<Chafa> chafa_;
  std::vector<std::uint8_t> numbers_;
  std::vector<std::uint8_t> rgb_;
  const std::uint8_t* indexed_font_ = nullptr;
  std::unordered_map<std::string, std::uint8_t> glyphs_;  // a glyph's rows -> its code
};

// A cell's pixels as a line of a box: one colour lit along a whole row or column of the cell
// (or from its middle to one edge), or a row and a column meeting, as in a corner, a tee or a
// cross; each part of the rest that the line parts is of one colour.
struct BoxLine {
  char32_t character;  // the box-drawing character
  std::uint8_t line;   // the line's colour number
  std::uint8_t rest;   // the colour of the largest part of the rest
  bool operator==(const BoxLine&) const = default;
};
// The box line that the width x height colour numbers from `first` (rows `stride` apart) are,
// if they are one.
std::optional<BoxLine> FindBoxLine(const std::uint8_t* first, int stride, int width, int height);

// How colours are written: 24-bit where the terminal takes it, else the 256-colour palette.
enum class ColourDepth { kTrueColour, k256 };

// Where the page's cells go on the terminal. A terminal larger than the page shows it in
// its middle. One a row shorter than the page leaves out a row that shows none of the page's
// characters (the last such, and not the cursor's), so that every character stays in view;
// on a page without such a row it follows the cursor, leaving out the first row when the
// cursor is on the last.
struct PageLayout {
  int columns = 80, rows = 25;  // the terminal's size
  int top = 0, left = 0;        // the terminal cell, from 0, where the page's first row begins
  int left_out = -1;            // the page's row not shown, or -1
  bool operator==(const PageLayout&) const = default;
  // The terminal row of a page row, from 0; -1 for the row left out.
  int RowOf(int page_row) const;
};
// `cursor_row` is the row of the cursor shown on the page, or -1.
PageLayout LayOutPage(const TermGrid& page, int columns, int rows, int cursor_row);

// The escape sequences that turn what the terminal shows (`before`, in the same layout, or
// nothing known) into `after`, writing only the cells that differ, clipped to the terminal.
std::string CellUpdates(const TermGrid* before, const TermGrid& after, const PageLayout& layout,
                        ColourDepth depth);

}  // namespace korvanel::front
