// The screen as terminal cells: text mode as text, glyph cells as characters, the rest as
// mosaic, and only changed cells written.
#include "front/terminal/terminal_screen.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <zlib.h>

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
  EXPECT_EQ(CellUpdates(&before, before, 80, 25, ColourDepth::kTrueColour), "");
  machine.WriteCharacter(2, 3, 'x', 0x07);
  machine.WriteCharacter(2, 4, 'y', 0x07);
  const TermGrid after = painter.Paint(machine.Screen());
  EXPECT_EQ(CellUpdates(&before, after, 80, 25, ColourDepth::kTrueColour),
            "\x1b[3;4H\x1b[38;2;170;170;170m\x1b[48;2;0;0;0mxy\x1b[0m");
  EXPECT_EQ(CellUpdates(&before, after, 80, 25, ColourDepth::k256),
            "\x1b[3;4H\x1b[38;5;248m\x1b[48;5;16mxy\x1b[0m");
  // Clipped to a terminal too small for the screen.
  EXPECT_EQ(CellUpdates(&before, after, 4, 25, ColourDepth::kTrueColour),
            "\x1b[3;4H\x1b[38;2;170;170;170m\x1b[48;2;0;0;0mx\x1b[0m");
}

TEST(KittyPictureTest, PixelsGoOutCompressedInPiecesAndComeBackWhole) {
  // Noise compresses badly, so the picture needs several pieces.
  std::vector<std::uint8_t> rgb(64 * 48 * 3);
  std::uint32_t seed = 1;
  for (std::uint8_t& byte : rgb)
    byte = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  const std::string out = KittyPicture(rgb, 64, 48, 20, 9);

  std::string data;
  std::vector<std::string> controls;
  for (std::size_t at = 0; at < out.size();) {
    ASSERT_EQ(out.compare(at, 3, "\x1b_G"), 0);
    const std::size_t semicolon = out.find(';', at);
    const std::size_t end = out.find("\x1b\\", at);
    ASSERT_LT(semicolon, end);
    controls.push_back(out.substr(at + 3, semicolon - at - 3));
    EXPECT_LE(end - semicolon - 1, 4096u);
    data += out.substr(semicolon + 1, end - semicolon - 1);
    at = end + 2;
  }
  ASSERT_GE(controls.size(), 3u);
  EXPECT_EQ(controls.front(), "a=T,f=24,o=z,s=64,v=48,c=20,r=9,C=1,q=2,m=1");
  for (std::size_t i = 1; i + 1 < controls.size(); ++i) EXPECT_EQ(controls[i], "m=1");
  EXPECT_EQ(controls.back(), "m=0");

  gsize packed_size = 0;
  guchar* packed = g_base64_decode(data.c_str(), &packed_size);
  std::vector<std::uint8_t> back(rgb.size());
  uLongf back_size = static_cast<uLongf>(back.size());
  EXPECT_EQ(uncompress(back.data(), &back_size, packed, static_cast<uLong>(packed_size)), Z_OK);
  g_free(packed);
  EXPECT_EQ(back_size, rgb.size());
  EXPECT_EQ(back, rgb);

  // A flat screen is small: one piece.
  const std::string flat = KittyPicture(std::vector<std::uint8_t>(640 * 350 * 3), 640, 350, 80, 24);
  EXPECT_LT(flat.size(), 4096u);
  EXPECT_NE(flat.find("m=0;"), std::string::npos);
}

TEST(Cp437Test, EveryCodeHasOneCharacterAndBack) {
  for (int code = 0x01; code < 0xFF; ++code) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(code))), code) << code;
  }
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);  // the euro sign is not on the PC
}

}  // namespace
}  // namespace korvanel::front
