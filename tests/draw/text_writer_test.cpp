#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "draw/draw.hpp"
#include "draw_test_support.hpp"

namespace korvanel::draw {
namespace {

using testing::DrawTest;

class PrintAtTest : public DrawTest {
 protected:
  // Whether cell (row, column), 1-based, shows the glyph of `code` in foreground on
  // background, pixel for pixel, in the current character height.
  ::testing::AssertionResult CellShows(int row, int column, std::uint8_t code, int foreground,
                                       int background) const {
    const int h = pc_.char_height();
    const auto font = pc_.graphics_font();
    for (int y = 0; y < h; ++y) {
      const std::uint8_t bits = font[static_cast<std::size_t>(code * h + y)];
      for (int x = 0; x < 8; ++x) {
        const int want = (bits & (0x80 >> x)) ? foreground : background;
        const int px = 8 * (column - 1) + x;
        const int py = h * (row - 1) + y;
        if (Pixel(px, py) != want)
          return ::testing::AssertionFailure() << "pixel (" << px << ", " << py << ") is "
                                               << Pixel(px, py) << ", wanted " << want;
      }
    }
    return ::testing::AssertionSuccess();
  }

  // The 25x80 cells of the 8x14 grid that are wholly in `colour`; every other cell must be
  // wholly in colour 0.
  std::set<std::pair<int, int>> CellsIn(int colour) const {
    std::set<std::pair<int, int>> cells;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        int count = 0;
        for (int y = 0; y < 14; ++y)
          for (int x = 0; x < 8; ++x)
            count += Pixel(8 * (column - 1) + x, 14 * (row - 1) + y) == colour;
        if (count == 8 * 14) {
          cells.insert({row, column});
        } else {
          EXPECT_EQ(count, 0) << "cell " << row << "," << column << " partly painted";
        }
      }
    }
    return cells;
  }
};

TEST_F(PrintAtTest, PaintsGlyphsOpaquelyInTheirCells) {
  struct Case {
    const char* name;
    int rows;  // 25: 8x14 font; 43: 8x8 font
    std::int16_t row, column;
    std::string text;
    ColourWord colour;
    int foreground, background;
  };
  const std::vector<Case> cases = {
      {"grey on red", 25, 5, 14, "AB", 0x0407, 7, 4},
      {"upper colour bits ignored", 25, 5, 14, "AB", 0xF4F7, 7, 4},
      {"control bytes are glyphs", 25, 2, 1, std::string("\n\r\x00\x07\xFF", 5), 0x010F, 15, 1},
      {"last cell of the screen", 25, 25, 80, "Z", 0x020E, 14, 2},
      {"8-pixel font", 43, 10, 3, "Hi", 0x000C, 12, 0},
      {"8-pixel font, last row", 43, 43, 78, "end", 0x010B, 11, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRows(c.rows);
    FillScreen(9);
    PrintAt(pc_, c.row, c.column, c.text, c.colour);
    for (std::size_t i = 0; i < c.text.size(); ++i) {
      EXPECT_TRUE(CellShows(c.row, c.column + static_cast<int>(i),
                            static_cast<std::uint8_t>(c.text[i]), c.foreground, c.background));
    }
    // The cells around keep what they showed.
    const int h = pc_.char_height();
    const int left = 8 * (c.column - 1), right = left + 8 * static_cast<int>(c.text.size());
    const int top = h * (c.row - 1), bottom = top + h;
    for (int x = 0; x < 640; ++x) {
      if (top > 0) {
        EXPECT_EQ(Pixel(x, top - 1), 9);
      }
      if (bottom < 350) {
        EXPECT_EQ(Pixel(x, bottom), 9);
      }
    }
    for (int y = top; y < bottom; ++y) {
      if (left > 0) {
        EXPECT_EQ(Pixel(left - 1, y), 9);
      }
      if (right < 640) {
        EXPECT_EQ(Pixel(right, y), 9);
      }
    }
    EXPECT_TRUE(pc_.ega().InDefaultState());
    EXPECT_TRUE(NothingBelowScreen());
  }
}

TEST_F(PrintAtTest, RewritingInAnotherColourReplacesTheCellsWhole) {
  PrintAt(pc_, 6, 10, "Help", 0x0407);
  PrintAt(pc_, 6, 10, "Help", 0x000C);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(CellShows(6, 10 + i, "Help"[i], 12, 0));
  // A single character over a space of the earlier line.
  PrintAt(pc_, 6, 11, "\"", 0x000F);
  EXPECT_TRUE(CellShows(6, 10, 'H', 12, 0));
  EXPECT_TRUE(CellShows(6, 11, '"', 15, 0));
  EXPECT_TRUE(CellShows(6, 12, 'l', 12, 0));
}

// Which cells a text covers: runs split at column 80 and go on at column 1 of the next row.
// Positions outside the grid are clipped: cells before the top left cell or below the
// screen are dropped, the rest drawn where the cell numbering puts them.
TEST_F(PrintAtTest, TextRunsAcrossRowsAndIsClippedToTheScreen) {
  struct Range {
    int row, first, last;
  };
  struct Case {
    const char* name;
    std::int16_t row, column;
    std::size_t length;
    std::vector<Range> cells;
  };
  const std::vector<Case> cases = {
      {"empty", 10, 10, 0, {}},
      {"100 from row 3 column 75", 3, 75, 100, {{3, 75, 80}, {4, 1, 80}, {5, 1, 14}}},
      {"ends exactly in column 80", 7, 71, 10, {{7, 71, 80}}},
      {"whole screen and more", 1, 1, 3000, {}},  // filled in below
      {"row 0 drops its cells", 0, 1, 100, {{1, 1, 20}}},
      {"column 0 is the cell before column 1", 2, 0, 3, {{1, 80, 80}, {2, 1, 2}}},
      {"column 0 of row 1 is dropped", 1, 0, 3, {{1, 1, 2}}},
      {"column 81 is column 1 of the next row", 1, 81, 2, {{2, 1, 2}}},
      {"wrapping below row 25 is dropped", 25, 79, 5, {{25, 79, 80}}},
      {"row 26", 26, 1, 10, {}},
      {"lowest row and column", -32768, -32768, 100, {}},
      {"highest row and column", 32767, 32767, 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRows(25);
    std::set<std::pair<int, int>> want;
    for (const Range& r : c.cells)
      for (int column = r.first; column <= r.last; ++column) want.insert({r.row, column});
    if (c.length == 3000)
      for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) want.insert({row, column});
    // Character 0 has a blank glyph, so every painted cell is wholly the background.
    PrintAt(pc_, c.row, c.column, std::string(c.length, '\0'), 0x0300);
    EXPECT_EQ(CellsIn(3), want);
    EXPECT_EQ(pc_.ega().writes(), 28 * want.size());
    EXPECT_TRUE(pc_.ega().InDefaultState());
    EXPECT_TRUE(NothingBelowScreen());
  }
}

TEST_F(PrintAtTest, CostsTwoReadsAndTwoWritesPerGlyphRow) {
  PrintAt(pc_, 1, 1, "A", 0x0007);
  EXPECT_EQ(pc_.ega().writes(), 28u);
  EXPECT_EQ(pc_.ega().reads(), 28u);
  pc_.ega().ResetCounters();
  PrintAt(pc_, 12, 40, "Press any key", 0x0004);
  EXPECT_EQ(pc_.ega().writes(), 13u * 28u);
  EXPECT_EQ(pc_.ega().reads(), 13u * 28u);

  SetRows(43);
  PrintAt(pc_, 1, 1, "A", 0x0007);
  EXPECT_EQ(pc_.ega().writes(), 16u);
  // The 44th row is cut by the bottom edge: 6 of its 8 glyph rows are on screen.
  pc_.ega().ResetCounters();
  PrintAt(pc_, 44, 1, "\xDB", 0x000F);
  EXPECT_EQ(pc_.ega().writes(), 12u);
  EXPECT_EQ(Pixel(0, 349), 15);
  EXPECT_TRUE(NothingBelowScreen());
}

TEST_F(PrintAtTest, LeavesTheRegistersInTheirDefaultStateEvenForEmptyText) {
  pc::Ega& ega = pc_.ega();
  ega.OutWord(pc::kGraphicsIndex, 0x0F01);  // set/reset enabled
  ega.OutWord(pc::kGraphicsIndex, 0x0103);  // a rotate count
  ega.OutWord(pc::kGraphicsIndex, 0x0205);  // write mode 2
  ega.OutWord(pc::kGraphicsIndex, 0x0007);  // colour don't care
  ega.OutWord(pc::kGraphicsIndex, 0x1208);  // bit mask
  ASSERT_FALSE(ega.InDefaultState());
  PrintAt(pc_, 1, 1, "", 0x0007);
  EXPECT_TRUE(ega.InDefaultState());
  EXPECT_EQ(ega.writes(), 0u);
}

}  // namespace
}  // namespace korvanel::draw
