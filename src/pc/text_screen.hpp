// The colour text screen: a character and an attribute per cell, and the hardware cursor.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace korvanel::pc {

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;  // low nibble foreground, bits 4-6 background, bit 7 blink
  bool operator==(const Cell&) const = default;
};

// Cursor shape as the CRT controller holds it: start and end scan line. Bit 5 of the start
// line switches the cursor off.
struct CursorShape {
  std::uint8_t start = 12;
  std::uint8_t end = 13;
  bool visible() const { return (start & 0x20) == 0; }
  bool operator==(const CursorShape&) const = default;
};

class TextScreen {
 public:
  static constexpr int kColumns = 80;

  explicit TextScreen(int rows = 25);

  int rows() const { return rows_; }
  int columns() const { return kColumns; }
  // Changing the row count (a mode set) blanks the screen.
  void SetRows(int rows);

  // Cells by 0-based row and column; out-of-range cells read as blank and ignore writes.
  Cell At(int row, int column) const;
  void Put(int row, int column, Cell cell);
  // Blanks rows first..last (0-based, inclusive) with spaces in the attribute.
  void Fill(int first, int last, std::uint8_t attribute);
  // Moves rows first+1..last up one row and blanks row last.
  void ScrollUp(int first, int last, std::uint8_t attribute);
  std::span<const Cell> cells() const { return cells_; }

  // Hardware cursor, 0-based.
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  void SetCursor(int row, int column);
  CursorShape cursor_shape() const { return shape_; }
  void SetCursorShape(CursorShape shape);

  std::uint64_t generation() const { return generation_; }

 private:
  int rows_;
  std::vector<Cell> cells_;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  CursorShape shape_;
  std::uint64_t generation_ = 0;
};

}  // namespace korvanel::pc
