// The PC's screen as terminal cells. Text mode is the terminal's own text: each cell its
// character (code page 437 in Unicode) in its colours. In the graphics mode a cell that holds
// exactly one glyph of the font in two colours becomes that character in those colours, so
// every page's words can be read and copied; other cells are block mosaics made by chafa
// (or, when asked for text only, a blank in the cell's main colour).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "front/core/frame.hpp"
#include "pc/host.hpp"

namespace korvanel::front {

// The Unicode character of each code page 437 byte, as the PC's font draws it.
char32_t Cp437ToUnicode(std::uint8_t code);
// The code page 437 byte for a Unicode character; -1 when the PC has none.
int UnicodeToCp437(char32_t c);
void AppendUtf8(std::string& out, char32_t c);

struct TermCell {
  char32_t character = U' ';
  Rgb fg{0xAA, 0xAA, 0xAA};
  Rgb bg{0, 0, 0};
  bool operator==(const TermCell&) const = default;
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

  TermGrid Paint(const pc::ScreenView& view);

 private:
  struct Chafa;
  void PaintGraphics(const pc::ScreenView& view, TermGrid& grid);
  void IndexFont(std::span<const std::uint8_t> font, int height);

  bool mosaic_;
  std::unique_ptr<Chafa> chafa_;
  std::vector<std::uint8_t> numbers_;
  std::vector<std::uint8_t> rgb_;
  const std::uint8_t* indexed_font_ = nullptr;
  std::unordered_map<std::string, std::uint8_t> glyphs_;  // a glyph's rows -> its code
};

// How colours are written: 24-bit where the terminal takes it, else the 256-colour palette.
enum class ColourDepth { kTrueColour, k256 };

// The escape sequences that turn what the terminal shows (`before`, or nothing known) into
// `after`, writing only the cells that differ, clipped to the terminal's size.
std::string CellUpdates(const TermGrid* before, const TermGrid& after, int terminal_columns,
                        int terminal_rows, ColourDepth depth);

// The kitty graphics protocol's command that shows a width x height RGB picture over
// columns x rows cells from the cursor, which stays where it is: the pixels zlib-compressed,
// in base64, in pieces of at most 4096 characters, and no answer asked for.
std::string KittyPicture(std::span<const std::uint8_t> rgb, int width, int height, int columns,
                         int rows);

}  // namespace korvanel::front
