// Graphics text writer: opaque character cells painted in write mode 2, two passes per glyph
// row (background through a full bit mask, then foreground through the glyph as bit mask).
//
// Out-of-range positions are clipped, never refused: every character goes to its linear
// cell number (row - 1) * 80 + (column - 1) + i, and a cell whose number falls before the
// top left cell or below the screen is dropped (so column 0 of row 3 is column 80 of row 2,
// and a row below 1 drops the cells that would lie above the screen). A cell cut by the
// bottom edge (the 44th row of the 8-pixel font) keeps the glyph rows that are on screen.
// So nothing is ever written outside the visible 640x350 page.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "draw/draw.hpp"

namespace korvanel::draw {
namespace {

constexpr std::int64_t kColumns = 80;
constexpr std::uint32_t kRowBytes = pc::Ega::kBytesPerRow;
constexpr std::int64_t kScreenRows = pc::Ega::kHeight;

// Paints one cell whose top byte is at `offset` and whose top pixel row is `top`, looking up
// the height and the glyph afresh from the BIOS data as the adapter's font may change.
void PaintCell(pc::Pc& pc, std::uint32_t offset, std::int64_t top, std::uint8_t code,
               std::uint8_t foreground, std::uint8_t background) {
  pc::Ega& ega = pc.ega();
  ega.SetMode(0x02);
  ega.SetMapMask(0x0F);
  const std::size_t h = pc.char_height();
  const auto font = pc.graphics_font();
  const std::size_t glyph = code * h;
  if (glyph + h > font.size()) return;  // a font shorter than its height claims: nothing to draw
  std::int64_t rows = static_cast<std::int64_t>(h);
  if (top + rows > kScreenRows) rows = kScreenRows - top;
  for (std::int64_t y = 0; y < rows; ++y, offset += kRowBytes) {
    ega.SetBitMask(0xFF);
    ega.Read(offset);
    ega.Write(offset, background);
    ega.SetBitMask(font[glyph + static_cast<std::size_t>(y)]);
    ega.Read(offset);
    ega.Write(offset, foreground);
  }
}

}  // namespace

void PrintAt(pc::Pc& pc, std::int16_t row, std::int16_t column, std::string_view text,
             ColourWord colour) {
  const auto foreground = static_cast<std::uint8_t>(colour & 0x0F);
  const auto background = static_cast<std::uint8_t>(colour >> 8 & 0x0F);

  // Skip the characters whose cells lie before the top left cell.
  std::int64_t cell = (std::int64_t{row} - 1) * kColumns + (column - 1);
  std::size_t next = 0;
  if (cell < 0) {
    next = static_cast<std::size_t>(-cell);
    cell = 0;
  }

  // Runs of cells on one text row; each run starts at the top byte of its first cell.
  while (next < text.size()) {
    const std::int64_t h = pc.char_height();
    const std::int64_t text_row = cell / kColumns;
    const std::int64_t top = text_row * h;
    if (h == 0 || top >= kScreenRows) break;  // this cell and all later ones are off the screen
    const std::int64_t column0 = cell % kColumns;
    const std::size_t run =
        std::min(text.size() - next, static_cast<std::size_t>(kColumns - column0));
    auto offset = static_cast<std::uint32_t>(top * kRowBytes + column0);
    for (std::size_t i = 0; i < run; ++i, ++offset) {
      const auto code = static_cast<std::uint8_t>(text[next + i]);
      PaintCell(pc, offset, top, code, foreground, background);
      pc.graphics_text().Write(static_cast<int>(text_row),
                               static_cast<int>(column0) + static_cast<int>(i), code,
                               foreground != background);
    }
    next += run;
    cell += static_cast<std::int64_t>(run);
  }

  pc::Ega& ega = pc.ega();
  ega.SetBitMask(0xFF);
  ega.SetMode(0x00);
  ega.SetDataRotate(0x00);
  ega.SetColourDontCare(0x0F);
  ega.SetEnableSetReset(0x00);
}

}  // namespace korvanel::draw
