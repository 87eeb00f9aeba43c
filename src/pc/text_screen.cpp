/*
 * Keeps the cells in one row-major vector, so row r starts at r * 80. Changes to cells, cursor or
 * shape raise one generation counter, even when the new value equals the old. Cell writes wholly
 * off the screen return before touching either.
 */
#include "pc/text_screen.hpp"

#include <algorithm>

namespace korvanel::pc {

TextScreen::TextScreen(int rows) : rows_(rows), cells_(static_cast<std::size_t>(rows * kColumns)) {}

void TextScreen::SetRows(int rows) {
  rows_ = rows;
  cells_.assign(static_cast<std::size_t>(rows * kColumns), Cell{});
  ++generation_;
}

Cell TextScreen::At(int row, int column) const {
  // The column needs its own test: column 80 would index column 0 of the next row.
  if (row < 0 || row >= rows_ || column < 0 || column >= kColumns) return Cell{};
  return cells_[static_cast<std::size_t>(row * kColumns + column)];
}

void TextScreen::Put(int row, int column, Cell cell) {
  if (row < 0 || row >= rows_ || column < 0 || column >= kColumns) return;
  cells_[static_cast<std::size_t>(row * kColumns + column)] = cell;
  ++generation_;
}

void TextScreen::Fill(int first, int last, std::uint8_t attribute) {
  first = std::max(first, 0);
  last = std::min(last, rows_ - 1);
  if (first > last) return;
  std::fill(cells_.begin() + first * kColumns, cells_.begin() + (last + 1) * kColumns,
            Cell{' ', attribute});
  ++generation_;
}

void TextScreen::ScrollUp(int first, int last, std::uint8_t attribute) {
  first = std::max(first, 0);
  last = std::min(last, rows_ - 1);
  if (first > last) return;
  // The ranges overlap, which std::copy allows here because the destination starts first. Rows 0
  // to 23 move cells 80..1919 to 0..1839; a single row copies nothing.
  std::copy(cells_.begin() + (first + 1) * kColumns, cells_.begin() + (last + 1) * kColumns,
            cells_.begin() + first * kColumns);
  // Fill also raises the generation for the whole scroll.
  Fill(last, last, attribute);
}

void TextScreen::SetCursor(int row, int column) {
  cursor_row_ = std::clamp(row, 0, rows_ - 1);
  cursor_column_ = std::clamp(column, 0, kColumns - 1);
  ++generation_;
}

void TextScreen::SetCursorShape(CursorShape shape) {
  shape_ = shape;
  ++generation_;
}

}  // namespace korvanel::pc
