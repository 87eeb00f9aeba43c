// What the graphics screen says, for those who read the screen rather than see it: the
// character of each text cell the program wrote there, and the pictures it put, each by the
// file it was loaded from. The pixels stay the truth; this record only follows the writes
// that place text and pictures, and the opaque ones that cover them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvanel::pc {

// A picture by its file, and its place in pixels.
struct PlacedPicture {
  std::string file;
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PlacedPicture&) const = default;
};

// A character of a block, its cell's top left corner in pixels from the block's.
struct PlacedCharacter {
  int x = 0, y = 0;
  std::uint8_t character = ' ';
  bool operator==(const PlacedCharacter&) const = default;
};

// What a block in an image buffer shows: a picture loaded from a file (the whole block is
// that picture), or, taken from the screen, what that piece of it held.
struct BlockText {
  std::string file;
  std::vector<PlacedCharacter> characters;
  std::vector<PlacedPicture> pictures;  // at offsets from the block's top left corner
};

// How a block is put: copied over what is there, combined with it (OR, AND), or by
// exclusive-or, which takes away a picture put the same way at the same place.
enum class BlockOverlay { kCopy, kCombine, kExclusive };

class GraphicsText {
 public:
  static constexpr int kColumns = 80;

  // A mode set: nothing written, in text cells this many pixels high.
  void Reset(int cell_height);
  // The whole screen cleared.
  void Clear();

  int rows() const { return rows_; }
  int cell_height() const { return cell_height_; }
  // The character written in a cell (0-based), a space where none is to be read.
  std::uint8_t At(int row, int column) const;
  const std::vector<PlacedPicture>& pictures() const { return pictures_; }

  // A character written in a cell (0-based; outside the screen nothing). One drawn in its
  // background's colour cannot be read and is written as a space.
  void Write(int row, int column, std::uint8_t character, bool legible = true);
  // Rows first+1..last move up one row; row last is blank.
  void ScrollUp(int first, int last);
  void ClearRows(int first, int last);
  // A rectangle painted over in one colour: the cells whose middles it covers and the
  // pictures wholly inside it are gone.
  void Cover(int x1, int y1, int x2, int y2);
  // A block of width x height put with its top left corner at (x, y).
  void Put(const BlockText& block, int x, int y, int width, int height, BlockOverlay overlay);
  // What the rectangle holds, for a block taken from it: the characters whose cells' middles
  // lie in it, the parts of the pictures that do.
  BlockText Take(int x1, int y1, int x2, int y2) const;

 private:
  void AddPicture(PlacedPicture picture, BlockOverlay overlay);

  int cell_height_ = 14;
  int rows_ = 25;
  std::vector<std::uint8_t> cells_ = std::vector<std::uint8_t>(25 * kColumns, ' ');
  std::vector<PlacedPicture> pictures_;
};

}  // namespace korvanel::pc
