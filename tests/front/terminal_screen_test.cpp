// The screen as terminal cells: text mode as text, glyph cells as characters, the rest as
// mosaic, and only changed cells written.
#include "front/terminal/terminal_screen.hpp"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "front/core/cp437.hpp"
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

// A cell of 8x14 colour numbers, all `fill`, for the box line cases.
struct Cell8x14 {
  std::array<std::uint8_t, 8 * 14> pixels{};
  explicit Cell8x14(int fill) { pixels.fill(static_cast<std::uint8_t>(fill)); }
  Cell8x14& Set(int x0, int y0, int x1, int y1, int colour) {  // [x0, x1) x [y0, y1)
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) pixels[static_cast<std::size_t>(y * 8 + x)] = colour;
    return *this;
  }
};

TEST(BoxLineTest, ARowOrAColumnLitIsALineOfABox) {
  constexpr int kRed = 4, kWhite = 15, kBlue = 1;
  struct Case {
    const char* what;
    Cell8x14 cell;
    std::optional<BoxLine> want;
  };
  const Case cases[] = {
      // The listing's highlight: black above its top edge, red inside.
      {"a row", Cell8x14(0).Set(0, 3, 8, 14, kRed).Set(0, 2, 8, 3, kWhite),
       BoxLine{U'\u2500', kWhite, kRed}},
      {"a column", Cell8x14(0).Set(7, 0, 8, 14, kRed).Set(6, 0, 7, 14, kWhite),
       BoxLine{U'\u2502', kWhite, 0}},
      {"a top left corner",
       Cell8x14(0).Set(7, 3, 8, 14, kRed).Set(6, 2, 8, 3, kWhite).Set(6, 2, 7, 14, kWhite),
       BoxLine{U'\u250C', kWhite, 0}},
      {"a bottom right corner", Cell8x14(kBlue).Set(0, 5, 4, 6, kWhite).Set(3, 0, 4, 6, kWhite),
       BoxLine{U'\u2518', kWhite, kBlue}},
      {"a tee", Cell8x14(0).Set(0, 4, 8, 5, kWhite).Set(3, 4, 4, 14, kWhite),
       BoxLine{U'\u252C', kWhite, 0}},
      {"a cross", Cell8x14(0).Set(0, 4, 8, 5, kWhite).Set(3, 0, 4, 14, kWhite),
       BoxLine{U'\u253C', kWhite, 0}},
      {"the right half of a row", Cell8x14(0).Set(3, 7, 8, 8, kWhite),
       BoxLine{U'\u2576', kWhite, 0}},
      {"the underscore's pixels", Cell8x14(0).Set(0, 13, 8, 14, kWhite),
       BoxLine{U'\u2500', kWhite, 0}},
      {"a row touching no edge", Cell8x14(0).Set(1, 7, 7, 8, kWhite), std::nullopt},
      {"a thick row", Cell8x14(0).Set(0, 7, 8, 9, kWhite), std::nullopt},
      {"a row and a dot", Cell8x14(0).Set(0, 7, 8, 8, kWhite).Set(2, 2, 3, 3, kWhite),
       std::nullopt},
      {"a row over a part of two colours",
       Cell8x14(0).Set(0, 7, 8, 8, kWhite).Set(0, 9, 4, 14, kRed), std::nullopt},
      {"two colours meeting, no line", Cell8x14(0).Set(0, 7, 8, 14, kRed), std::nullopt},
      {"one colour", Cell8x14(kRed), std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindBoxLine(c.cell.pixels.data(), 8, 8, 14), c.want) << c.what;
}

// A graphics page of colour numbers as the PC's display memory shows it.
struct NumberedPage {
  std::vector<std::uint8_t> numbers = std::vector<std::uint8_t>(640 * 350, 0);
  std::vector<std::uint32_t> planes;
  void Fill(int x0, int y0, int x1, int y1, int colour) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) numbers[static_cast<std::size_t>(y * 640 + x)] = colour;
  }
  void Glyph(int row, int column, std::uint8_t code, int ink) {
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 8; ++x)
        if (pc::kFont8x14[code * 14u + static_cast<unsigned>(y)] & (0x80 >> x))
          numbers[static_cast<std::size_t>((row * 14 + y) * 640 + column * 8 + x)] = ink;
  }
  pc::ScreenView View() {
    planes.assign(80 * 350, 0);
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x)
        for (int plane = 0; plane < 4; ++plane)
          if (numbers[static_cast<std::size_t>(y * 640 + x)] & (1 << plane))
            planes[static_cast<std::size_t>(y * 80 + x / 8)] |= (0x80u >> (x % 8)) << (8 * plane);
    pc::ScreenView view;
    view.graphics = true;
    view.planes = planes;
    for (int c = 0; c < 16; ++c)
      view.palette[static_cast<std::size_t>(c)] =
          static_cast<std::uint8_t>(c < 8 ? (c == 6 ? 0x14 : c) : c + 0x30);
    view.font = pc::kFont8x14;
    view.font_height = 14;
    return view;
  }
};

TEST(MosaicTest, BoxesAroundWordsAreBoxLinesAndTheWordsText) {
  // A white box around the word "safe" on red, one pixel of black left inside the cells of
  // its edges, as the listing draws its highlights.
  NumberedPage page;
  page.Fill(8 * 10 + 6, 14 * 5 + 2, 8 * 16 + 2, 14 * 7 + 12, 15);
  page.Fill(8 * 10 + 7, 14 * 5 + 3, 8 * 16 + 1, 14 * 7 + 11, 4);
  const std::string word = "safe";
  for (std::size_t i = 0; i < word.size(); ++i)
    page.Glyph(6, 11 + static_cast<int>(i), static_cast<std::uint8_t>(word[i]), 7);
  CellPainter painter(true);
  const pc::ScreenView view = page.View();
  const TermGrid grid = painter.Paint(view);
  auto text = [&](const TermGrid& g, int row, int from, int to) {
    std::string out;
    for (int c = from; c < to; ++c) AppendUtf8(out, g.At(row, c).character);
    return out;
  };
  EXPECT_EQ(text(grid, 5, 10, 17), "\u250C\u2500\u2500\u2500\u2500\u2500\u2510");
  EXPECT_EQ(text(grid, 6, 10, 17), "\u2502safe \u2502");
  EXPECT_EQ(text(grid, 7, 10, 17), "\u2514\u2500\u2500\u2500\u2500\u2500\u2518");
  EXPECT_EQ(grid.At(5, 12), (TermCell{U'\u2500', kWhite, {0xAA, 0, 0}, true}));
  EXPECT_EQ(grid.At(6, 11), (TermCell{U's', {0xAA, 0xAA, 0xAA}, {0xAA, 0, 0}}));
  // Box lines are pieces of the picture: a terminal of 24 rows may leave out their row.
  EXPECT_FALSE(grid.At(5, 12).text());

  // Twice as many cells each way: each word's letter in the first of its two cells, the box
  // lines in the cells their pixels are in.
  const TermGrid fine = painter.Paint(view, 2);
  ASSERT_EQ(fine.columns, 160);
  ASSERT_EQ(fine.rows, 50);
  EXPECT_EQ(text(fine, 12, 22, 30), "s a f e ");
  EXPECT_EQ(text(fine, 13, 22, 30), "        ");
  // The top edge runs through the upper half of row 5's cells, the left through the right
  // half of column 10's.
  EXPECT_EQ(text(fine, 10, 21, 24), "\u250C\u2500\u2500");
  EXPECT_EQ(text(fine, 11, 21, 22), "\u2502");
  EXPECT_EQ(fine.At(10, 20), (TermCell{U' ', kBlack, kBlack}));
}

}  // namespace
}  // namespace korvanel::front
