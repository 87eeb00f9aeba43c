// The screen as terminal cells: text mode as text, glyph cells as characters, the rest as
// mosaic, and only changed cells written.
#include "front/terminal/terminal_screen.hpp"

#include <gtest/gtest.h>

#include <string_view>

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

}  // namespace
}  // namespace korvanel::front
