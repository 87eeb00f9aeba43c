/*
 * Keeps a shadow record of the text and pictures on a graphics screen: a grid holding one
 * character per cell, and a list of placed pictures in the order they were added. Reset sizes the
 * grid from the cell height, and the other methods depend on that size. Take copies a pixel
 * rectangle into a block with positions relative to its corner, and Put replays such a block
 * elsewhere through Write and AddPicture. Cover does the erasing for ClearRows and for copying
 * puts.
 */
#include "pc/graphics_text.hpp"

#include <algorithm>

#include "pc/ega.hpp"

namespace korvanel::pc {

namespace {

constexpr int kCellWidth = 8;
// A program that keeps putting pictures without clearing the screen would grow the list
// without end; the oldest go first.
constexpr std::size_t kMostPictures = 64;

// Codes 0 and FFh show nothing in code page 437, so Write stores them as a space and Take need
// only test for a space.
bool Blank(std::uint8_t character) {
  return character == 0 || character == ' ' || character == 0xFF;
}

bool Inside(int x, int y, int x1, int y1, int x2, int y2) {
  return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

}  // namespace

void GraphicsText::Reset(int cell_height) {
  cell_height_ = std::max(cell_height, 1);
  // Rounds up so that a partly visible last row counts: 8-pixel cells give (350 + 7) / 8 = 44
  // rows, 14-pixel cells give 25.
  rows_ = (Ega::kHeight + cell_height_ - 1) / cell_height_;
  cells_.assign(static_cast<std::size_t>(rows_ * kColumns), ' ');
  pictures_.clear();
}

void GraphicsText::Clear() {
  std::fill(cells_.begin(), cells_.end(), std::uint8_t{' '});
  pictures_.clear();
}

std::uint8_t GraphicsText::At(int row, int column) const {
  if (row < 0 || row >= rows_ || column < 0 || column >= kColumns) return ' ';
  return cells_[static_cast<std::size_t>(row * kColumns + column)];
}

void GraphicsText::Write(int row, int column, std::uint8_t character, bool legible) {
  if (row < 0 || row >= rows_ || column < 0 || column >= kColumns) return;
  cells_[static_cast<std::size_t>(row * kColumns + column)] =
      legible && !Blank(character) ? character : ' ';
}

void GraphicsText::ScrollUp(int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, rows_ - 1);
  if (first > last) return;
  const auto row = [this](int r) { return cells_.begin() + r * kColumns; };
  std::copy(row(first + 1), row(last + 1), row(first));
  std::fill(row(last), row(last + 1), std::uint8_t{' '});
  // A picture moves with the rows it is on, and goes once its top leaves them.
  const int top = first * cell_height_;
  const int bottom = (last + 1) * cell_height_;
  // Only pictures whose top lies in the scrolled band move. With 14-pixel cells and first = 2, top
  // is 28: a picture at y = 30 would land at 16 and is dropped.
  std::erase_if(pictures_, [&](PlacedPicture& p) {
    if (p.y < top || p.y >= bottom) return false;
    p.y -= cell_height_;
    return p.y < top;
  });
}

void GraphicsText::ClearRows(int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, rows_ - 1);
  if (first > last) return;
  std::fill(cells_.begin() + first * kColumns, cells_.begin() + (last + 1) * kColumns,
            std::uint8_t{' '});
  Cover(0, first * cell_height_, Ega::kWidth - 1, (last + 1) * cell_height_ - 1);
}

// Takes corners in any order, both inclusive. A cell is blanked when its centre is inside: column
// 1 has its centre at x = 12, so a rectangle starting at x = 13 spares it.
void GraphicsText::Cover(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  for (int row = 0; row < rows_; ++row) {
    const int middle_y = row * cell_height_ + cell_height_ / 2;
    if (middle_y < y1 || middle_y > y2) continue;
    for (int column = 0; column < kColumns; ++column) {
      if (Inside(column * kCellWidth + kCellWidth / 2, middle_y, x1, y1, x2, y2))
        cells_[static_cast<std::size_t>(row * kColumns + column)] = ' ';
    }
  }
  // A picture goes only when two opposite corners are inside; one partly covered stays listed
  // whole.
  std::erase_if(pictures_, [&](const PlacedPicture& p) {
    return Inside(p.x, p.y, x1, y1, x2, y2) &&
           Inside(p.x + p.width - 1, p.y + p.height - 1, x1, y1, x2, y2);
  });
}

// An exclusive put of an identical picture at the same place removes the earlier entry, as a
// second XOR restores the pixels.
void GraphicsText::AddPicture(PlacedPicture picture, BlockOverlay overlay) {
  if (overlay == BlockOverlay::kExclusive) {
    const auto same = std::find(pictures_.begin(), pictures_.end(), picture);
    if (same != pictures_.end()) {
      pictures_.erase(same);
      return;
    }
  }
  if (pictures_.size() == kMostPictures) pictures_.erase(pictures_.begin());
  pictures_.push_back(std::move(picture));
}

void GraphicsText::Put(const BlockText& block, int x, int y, int width, int height,
                       BlockOverlay overlay) {
  // Take leaves out blank cells, so without this the old characters would show through the block's
  // gaps.
  if (overlay == BlockOverlay::kCopy) Cover(x, y, x + width - 1, y + height - 1);
  if (!block.file.empty()) {
    AddPicture({block.file, x, y, width, height}, overlay);
    return;
  }
  for (const PlacedCharacter& c : block.characters) {
    // To the cell nearest the character's new place.
    const int left = x + c.x, top = y + c.y;
    const int column = (left + kCellWidth / 2) / kCellWidth;
    const int row = (top + cell_height_ / 2) / cell_height_;
    // Division truncates toward zero, so without the sign test a left of -10 would give column 0.
    // Write drops what lies beyond the right and bottom edges.
    if (left >= 0 && top >= 0) Write(row, column, c.character);
  }
  for (const PlacedPicture& p : block.pictures)
    AddPicture({p.file, x + p.x, y + p.y, p.width, p.height}, overlay);
}

BlockText GraphicsText::Take(int x1, int y1, int x2, int y2) const {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  BlockText block;
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const std::uint8_t c = cells_[static_cast<std::size_t>(row * kColumns + column)];
      const int left = column * kCellWidth, top = row * cell_height_;
      // Offsets can be negative: with x1 = 10, column 1 starts at 8 but has its centre at 12, so
      // it is stored as -2.
      if (c != ' ' && Inside(left + kCellWidth / 2, top + cell_height_ / 2, x1, y1, x2, y2))
        block.characters.push_back({left - x1, top - y1, c});
    }
  }
  // Pictures are clipped to the rectangle, and the entry keeps the size of the overlap.
  for (const PlacedPicture& p : pictures_) {
    const int left = std::max(p.x, x1), top = std::max(p.y, y1);
    const int right = std::min(p.x + p.width - 1, x2), bottom = std::min(p.y + p.height - 1, y2);
    if (left <= right && top <= bottom)
      block.pictures.push_back({p.file, left - x1, top - y1, right - left + 1, bottom - top + 1});
  }
  return block;
}

}  // namespace korvanel::pc
