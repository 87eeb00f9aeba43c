// The screen as terminal cells: text mode as text, glyph cells as characters, the rest as
// mosaic, and only changed cells written.
#include "front/terminal/terminal_screen.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "pc/fonts.hpp"
#include "pc/pc.hpp"
#include "support/null_host.hpp"

namespace korvanel::front {
namespace {

constexpr Rgb kBlack{0, 0, 0}, kBlue{0, 0, 0xAA}, kLightRed{0xFF, 0x55, 0x55},
    kYellow{0xFF, 0xFF, 0x55}, kWhite{0xFF, 0xFF, 0xFF};

struct ScreenFixture : ::testing::Test {
  testing::NullHost host;
  pc::Pc machine{pc::PcConfig{}, host};
};

TEST_F(ScreenFixture, TextModeIsTheTerminalsText) {
  machine.WriteCharacter(6, 21, 'A', 0x1E);
  machine.WriteCharacter(6, 22, 0xC9, 0x07);
  CellPainter painter(true);
  const TermGrid grid = painter.Paint(machine.Screen());
  ASSERT_EQ(grid.rows, 25);
  ASSERT_EQ(grid.columns, 80);
  EXPECT_EQ(grid.At(6, 21), (TermCell{U'A', kYellow, kBlue}));
  EXPECT_EQ(grid.At(6, 22).character, U'\u2554');
  EXPECT_EQ(grid.At(0, 0), (TermCell{U' ', {0xAA, 0xAA, 0xAA}, kBlack}));
}

TEST_F(ScreenFixture, GraphicsCellsAreGlyphsWhereTheyCanBeElseMosaic) {
  machine.SetVideoMode(pc::VideoMode::kGraphics, 25);
  machine.ClearRows(0, 0, 1);                // row 1 in blue
  machine.WriteCharacter(0, 0, 'K', 0x0C);   // light red K, the rest of its cell black
  machine.WriteCharacter(0, 1, 0xDB, 0x0F);  // a full block: one colour
  machine.WriteCharacter(1, 5, 'g', 0x0E);
  // A third colour in the cell of the g: no glyph any more.
  machine.WriteCharacter(1, 6, '.', 0x0F);
  machine.ega().OutWord(pc::kGraphicsIndex, 0x0205);
  machine.ega().Read(80 * 14 + 5);
  machine.ega().Write(80 * 14 + 5, 0x0C);
  machine.ega().OutWord(pc::kGraphicsIndex, 0x0005);

  for (const bool mosaic : {true, false}) {
    CellPainter painter(mosaic);
    const TermGrid grid = painter.Paint(machine.Screen());
    ASSERT_EQ(grid.rows, 25);
    EXPECT_EQ(grid.At(0, 0), (TermCell{U'K', kLightRed, kBlack}));
    EXPECT_EQ(grid.At(0, 1), (TermCell{U' ', kWhite, kWhite}));
    EXPECT_EQ(grid.At(0, 2), (TermCell{U' ', kBlue, kBlue}));
    EXPECT_EQ(grid.At(1, 6), (TermCell{U'.', kWhite, kBlack}));
    const TermCell& mixed = grid.At(1, 5);
    if (mosaic) {
      EXPECT_GE(mixed.character, U'\u2580');  // a block element
      EXPECT_LE(mixed.character, U'\u259F');
    } else {
      EXPECT_EQ(mixed, (TermCell{U' ', kBlack, kBlack}));  // blank in the cell's main colour
    }
  }
}

// A finished frame in place of the PC's screen (bax view's picture of another mode): every
// cell a piece of the picture in its own colours, whatever glyph it may look like.
TEST(CellPainterTest, AFrameIsAllMosaicInItsOwnColours) {
  constexpr Rgb kRed{0xFF, 0, 0}, kNavy{0, 0, 0x40};
  std::vector<std::uint8_t> frame(kFramePixels * 3);
  for (std::size_t i = 0; i < kFramePixels; ++i) {
    const Rgb c = i % kFrameWidth < 320 ? kRed : kNavy;
    frame[3 * i] = c.r;
    frame[3 * i + 1] = c.g;
    frame[3 * i + 2] = c.b;
  }
  for (const bool mosaic : {true, false}) {
    CellPainter painter(mosaic);
    const TermGrid grid = painter.PaintFrame(ConstRgbFrame(frame.data(), frame.size()));
    ASSERT_EQ(grid.rows, 25);
    ASSERT_EQ(grid.columns, 80);
    for (const int row : {0, 12, 24}) {
      const TermCell &left = grid.At(row, 0), &right = grid.At(row, 79);
      EXPECT_EQ(left.mosaic, mosaic);
      EXPECT_FALSE(left.text());
      // A cell of one colour, in that colour whatever block symbol shows it.
      EXPECT_TRUE(left.fg == kRed || left.bg == kRed) << row;
      EXPECT_TRUE(right.fg == kNavy || right.bg == kNavy) << row;
    }
  }
}

TEST_F(ScreenFixture, OnlyChangedCellsAreWritten) {
  CellPainter painter(false);
  const TermGrid before = painter.Paint(machine.Screen());
  EXPECT_EQ(CellUpdates(&before, before, PageLayout{80, 25}, ColourDepth::kTrueColour), "");
  machine.WriteCharacter(2, 3, 'x', 0x07);
  machine.WriteCharacter(2, 4, 'y', 0x07);
  const TermGrid after = painter.Paint(machine.Screen());
  EXPECT_EQ(CellUpdates(&before, after, PageLayout{80, 25}, ColourDepth::kTrueColour),
            "\x1b[3;4H\x1b[38;2;170;170;170m\x1b[48;2;0;0;0mxy\x1b[0m");
  EXPECT_EQ(CellUpdates(&before, after, PageLayout{80, 25}, ColourDepth::k256),
            "\x1b[3;4H\x1b[38;5;248m\x1b[48;5;16mxy\x1b[0m");
  // Clipped to a terminal too small for the screen.
  EXPECT_EQ(CellUpdates(&before, after, PageLayout{4, 25}, ColourDepth::kTrueColour),
            "\x1b[3;4H\x1b[38;2;170;170;170m\x1b[48;2;0;0;0mx\x1b[0m");
}

// A page of 80x25 cells with a character in each of `text_rows` and a mosaic cell in each
// of `picture_rows`.
TermGrid Page(std::initializer_list<int> text_rows, std::initializer_list<int> picture_rows = {}) {
  TermGrid page{80, 25, std::vector<TermCell>(80 * 25)};
  for (const int r : text_rows) page.cells[static_cast<std::size_t>(r * 80 + 40)].character = U'x';
  for (const int r : picture_rows) {
    TermCell& cell = page.cells[static_cast<std::size_t>(r * 80 + 7)];
    cell.character = U'\u2580';
    cell.mosaic = true;
  }
  return page;
}

TEST(PageLayoutTest, CentredInALargerTerminalAndABlankRowLeftOutAt24Rows) {
  TermGrid full{80, 25, std::vector<TermCell>(80 * 25, TermCell{U'x'})};
  struct Case {
    const char* what;
    TermGrid page;
    int columns, rows, cursor_row;
    PageLayout want;
  };
  const Case cases[] = {
      {"as large as the page", Page({6, 9, 24}), 80, 25, -1, {80, 25, 0, 0, -1}},
      {"larger", Page({6, 9, 24}), 100, 30, -1, {100, 30, 2, 10, -1}},
      {"one larger each way", Page({6}), 81, 26, -1, {81, 26, 0, 0, -1}},
      {"24 rows: the last blank row", Page({0, 1, 24}), 80, 24, -1, {80, 24, 0, 0, 23}},
      {"24 rows and wider", Page({0, 1, 24}), 120, 24, -1, {120, 24, 0, 20, 23}},
      {"24 rows: a picture's row holds no text",
       Page({22, 24}, {23}),
       80,
       24,
       -1,
       {80, 24, 0, 0, 23}},
      {"24 rows: not the cursor's row", Page({0, 24}), 80, 24, 23, {80, 24, 0, 0, 22}},
      {"24 rows, text on every row", full, 80, 24, -1, {80, 24, 0, 0, 24}},
      {"24 rows, text on every row, the cursor on the last", full, 80, 24, 24, {80, 24, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const PageLayout layout = LayOutPage(c.page, c.columns, c.rows, c.cursor_row);
    EXPECT_EQ(layout, c.want) << c.what;
    // Every row but the one left out has a row of the terminal, in order, inside it.
    int next = layout.top;
    for (int r = 0; r < 25; ++r) {
      if (r == layout.left_out) {
        EXPECT_EQ(layout.RowOf(r), -1) << c.what;
        continue;
      }
      EXPECT_EQ(layout.RowOf(r), next++) << c.what << ", row " << r;
    }
    EXPECT_LE(next, c.rows) << c.what;
  }
}

TEST_F(ScreenFixture, CellsGoWhereTheLayoutPutsThem) {
  CellPainter painter(false);
  const TermGrid before = painter.Paint(machine.Screen());
  machine.WriteCharacter(3, 4, 'x', 0x07);
  machine.WriteCharacter(1, 0, 'y', 0x07);
  const TermGrid after = painter.Paint(machine.Screen());
  const std::string colours = "\x1b[38;2;170;170;170m\x1b[48;2;0;0;0m";
  // Centred in 100x30: two rows and ten columns further.
  EXPECT_EQ(CellUpdates(&before, after, PageLayout{100, 30, 2, 10, -1}, ColourDepth::kTrueColour),
            "\x1b[4;11H" + colours + "y\x1b[6;15Hx\x1b[0m");
  // Row 2 left out: its cell is not written, and the rows under it move up one.
  EXPECT_EQ(CellUpdates(&before, after, PageLayout{80, 24, 0, 0, 1}, ColourDepth::kTrueColour),
            "\x1b[3;5H" + colours + "x\x1b[0m");
}

}  // namespace
}  // namespace korvanel::front
