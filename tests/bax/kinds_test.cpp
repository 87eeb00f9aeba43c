// The kinds of BSAVE picture: each made by frompng and read back by topng, with its kind
// guessed; the packed and banked layouts byte by byte; sheets in each of their layouts; the
// palettes built in and read from files; text screens as the font draws them.
#include "image/kinds/kinds.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "bax/bax_test_support.hpp"
#include "image/convert.hpp"
#include "image/guess.hpp"
#include "image/packed_block.hpp"
#include "image/palettes.hpp"
#include "image/screen_kind.hpp"

namespace korvanel::bax {
namespace {

using namespace image;

using testing::ReadBytes;
using testing::RunTool;
using testing::ScratchDir;
using testing::WriteBytes;

// A picture as a program might draw one: a sky of one colour, a sun, hills with their edges
// at every phase, a few bands of colour and a fine pattern in one corner, in colours
// 0 to colours - 1.
Picture Scene(int width, int height, int colours) {
  Picture picture(width, height);
  // Wraps a colour into the kind's range, so few colours make shapes merge: with two, the sun's 3
  // becomes 1, the same as the sky, and the hills' 2 becomes 0.
  auto colour = [colours](int n) { return static_cast<std::uint8_t>(n % colours); };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Later shapes paint over earlier ones, so the order of these tests is part of the picture.
      std::uint8_t c = colour(1);
      const double dx = x - width * 0.7, dy = y - height * 0.3;
      // The sun is centred at 0.7 of the width and 0.3 of the height, with a radius of 0.18 of the
      // height: at 320x200, (224, 60) and 36.
      if (dx * dx + dy * dy < (height * 0.18) * (height * 0.18)) c = colour(colours > 4 ? 14 : 3);
      // The hill line stays between 0.45 and 0.75 of the height, above the bands that start at
      // 0.85, so no sky shows between them.
      const double hill = height * (0.6 + 0.15 * std::sin(x * 6.0 / width));
      if (y > hill) c = colour(colours > 4 ? 2 + (x * 7 / width) % 3 : 2);
      // More than 16 colours give 32 to 55 across the width. Fewer give 6, 7 and 8 before
      // wrapping, which in four colours are 2, 3 and 0.
      if (y > height * 0.85) c = colour(colours > 16 ? 32 + x * 24 / width : 6 + x * 3 / width);
      // Every third diagonal of the top left fifth takes the highest colour, which sets all the
      // bits of a pixel.
      if (x < width / 5 && y < height / 5 && (x + y) % 3 == 0) c = colour(colours - 1);
      picture.at(x, y) = c;
    }
  return picture;
}

struct KindCase {
  const char* kind;
  int width, height;  // of the fixture
  // The segment the made file must carry: the array's for GET blocks, the mode's display memory
  // for screen dumps.
  std::uint16_t segment;
};
// Several block widths leave a last byte partly used: 61 pixels at one bit a plane fill 8 bytes
// with 3 bits over, and 83 at two bits fill 21 with 2 over. The dumps take their full screen.
constexpr KindCase kWritten[] = {
    {"ega16", 61, 37, kArraySegment},      {"vga256", 45, 31, kArraySegment},
    {"tandy16", 62, 33, kArraySegment},    {"cga4", 83, 40, kArraySegment},
    {"cga2", 150, 40, kArraySegment},      {"tandy4", 400, 30, kArraySegment},
    {"vga256-screen", 320, 200, 0xA000},   {"cga4-screen", 320, 200, 0xB800},
    {"cga2-screen", 640, 200, 0xB800},     {"tandy160-screen", 160, 200, 0xB800},
    {"tandy320-screen", 320, 200, 0xB800}, {"tandy640-screen", 640, 200, 0xB800},
};

TEST(KindsTest, EachKindMadeByFromPngIsGuessedAndDrawnBackPixelForPixel) {
  ScratchDir dir;
  for (const KindCase& c : kWritten) {
    SCOPED_TRACE(c.kind);
    const Kind* kind = FindKind(c.kind);
    ASSERT_NE(kind, nullptr);
    // The fixture is painted in the kind's own default colours, so frompng has an exact match for
    // each pixel.
    const Palette palette = kind->DefaultPalette({});
    const Picture picture = Scene(c.width, c.height, kind->colours());
    WriteBytes(dir / "in.png",
               PngFromPicture(picture, {palette, 1, false, kind->screen()}).value());
    const std::string file = (dir / "FIXTURE.BAX").string();
    const auto made = RunTool({"frompng", "--mode", c.kind, (dir / "in.png").string(), file});
    ASSERT_EQ(made.status, 0) << made.err;
    const BsaveFile bsave = ReadBsaveFile(file).value();
    EXPECT_EQ(bsave.segment, c.segment);

    // Neither info nor the topng below is given --mode, so both depend on the guess.
    const auto info = RunTool({"info", file});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_TRUE(testing::NamesKind(info.out, c.kind)) << info.out;
    const auto drawn = RunTool({"topng", file, (dir / "out.png").string()});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    // The same colours at every pixel, through the kind's palette (where two of its
    // entries are one colour, the first of them).
    FromPngOptions back;
    // Both PNGs go through the same conversion instead of being compared with the scene's numbers.
    // In the 256-colour default table 255 is black, as 16 is, so the scene's 255 cannot come back
    // as 255.
    back.kind = kind;
    const Picture shown = PictureFromPng(ReadBytes(dir / "out.png"), back).value().picture;
    const Picture source = PictureFromPng(ReadBytes(dir / "in.png"), back).value().picture;
    // Checked before the loop, which indexes the shown picture by the fixture's size.
    ASSERT_EQ(shown.width, kind->is_block() ? c.width : kind->screen().width);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) ASSERT_EQ(shown.at(x, y), source.at(x, y)) << x << "," << y;
  }
}

TEST(KindsTest, ATextScreenMadeFromItsOwnPictureHasItsCells) {
  ScratchDir dir;
  std::vector<std::uint8_t> cells;
  // 80 columns by 25 rows.
  for (int i = 0; i < 2000; ++i) {
    // The string has 13 characters before its terminating zero, so the index stays clear of the
    // zero.
    cells.push_back(static_cast<std::uint8_t>("KORVANEL bax "[i % 13]));
    // The background is the row modulo 8, which leaves the top bit clear, and the foreground runs
    // from 1 to 15. The two can be equal: cell 90 is in row 1 with 90 % 15 + 1 = 1, blue on blue.
    cells.push_back(static_cast<std::uint8_t>(i / 80 % 8 << 4 | (i % 15 + 1)));
  }
  WriteBytes(dir / "TEXT.SCR", SerializeBsave(0xB800, 0, cells).value());
  ASSERT_EQ(RunTool({"topng", (dir / "TEXT.SCR").string(), (dir / "text.png").string()}).status, 0);
  const auto made = RunTool(
      {"frompng", "--mode", "text80", (dir / "text.png").string(), (dir / "AGAIN.SCR").string()});
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(RunTool({"topng", (dir / "AGAIN.SCR").string(), (dir / "again.png").string()}).status,
            0);
  FromPngOptions options;
  options.kind = FindKind("text80");
  // Pictures are compared and not cells, because a picture does not settle them all: a letter in
  // its background's colour looks like a space, and a space does not show its foreground.
  EXPECT_EQ(PictureFromPng(ReadBytes(dir / "again.png"), options).value().picture,
            PictureFromPng(ReadBytes(dir / "text.png"), options).value().picture);
  const BsaveFile again = ReadBsaveFile(dir / "AGAIN.SCR").value();
  EXPECT_EQ(again.segment, 0xB800);
  EXPECT_EQ(again.data.size(), 4000u);
  // Cell 0 can be checked exactly: a K with foreground 1 on background 0 is visible, so its letter
  // and colours can be read off the picture.
  EXPECT_EQ(again.data[0], 'K');
  EXPECT_EQ(again.data[1], cells[1]);
}

TEST(KindsTest, PackedBlocksHoldTheirPixelsHighBitsFirst) {
  struct Case {
    int bits;
    std::vector<std::uint8_t> pixels;  // one row
    std::vector<std::uint8_t> block;
  };
  // The header is two little-endian words, the width in bits and the height in rows. Five pixels
  // at 2 bits make 10; 3, 2, 1, 0 pack as 11 10 01 00 = 0xE4, and the last 1 fills the top of a
  // new byte as 0x40, the rest zero.
  const Case cases[] = {
      {8, {0x12, 0xFE}, {16, 0, 1, 0, 0x12, 0xFE}},
      {4, {0xA, 0xB, 0xC}, {12, 0, 1, 0, 0xAB, 0xC0}},
      {2, {3, 2, 1, 0, 1}, {10, 0, 1, 0, 0xE4, 0x40}},
      {1, {1, 0, 1, 1, 0, 0, 0, 1, 1}, {9, 0, 1, 0, 0xB1, 0x80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    Picture picture(static_cast<int>(c.pixels.size()), 1);
    picture.pixels = c.pixels;
    EXPECT_EQ(EncodePackedBlock(picture, c.bits), c.block);
    EXPECT_EQ(DecodePackedBlock(c.block, 0, c.bits), picture);
  }
  // The Tandy's width field counts bits: 244 of them are 61 pixels.
  EXPECT_FALSE(WhyNotAPackedBlock({4, 320, 200}, 244, 41));
  // What comes back is a reason to refuse, so true means it does not fit: 244 bits are 30.5 pixels
  // of 8 bits.
  EXPECT_TRUE(WhyNotAPackedBlock({8, 320, 200}, 244, 41));
  // Rows are rounded up to whole bytes: 244 bits take 31.
  EXPECT_EQ(PackedBlockBytes(244, 41), 4u + 31 * 41);
}

TEST(KindsTest, ScreenDumpsKeepTheirRowsInBanks) {
  struct Case {
    const char* kind;
    int row;
    std::size_t at;
  };
  // A row's bank is the row modulo the number of banks, and its place there the row divided by it.
  // tandy320 has four banks of 160-byte rows, so row 7 is in bank 3 at 0x6000, second row, + 160.
  // The CGA dumps have two banks of 80-byte rows; vga256-screen has none, so row 2 is at 2 * 320.
  const Case cases[] = {
      {"cga4-screen", 1, 0x2000},
      {"cga4-screen", 2, 80},
      {"cga2-screen", 199, 0x2000 + 99 * 80},
      {"tandy160-screen", 3, 0x2050},
      {"tandy320-screen", 1, 0x2000},
      {"tandy320-screen", 4, 160},
      {"tandy320-screen", 7, 0x6000 + 160},
      {"tandy640-screen", 5, 0x2000 + 160},
      {"vga256-screen", 2, 640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " row " + std::to_string(c.row));
    const Kind& kind = *FindKind(c.kind);
    Picture picture(kind.screen().width, kind.screen().height);
    // A single pixel at the left edge is set and the rest stay 0, so the first byte that is not
    // zero marks where the row begins.
    picture.at(0, c.row) = static_cast<std::uint8_t>(kind.colours() - 1);
    const Written written = *kind.Write(picture, pc::kFont8x14);
    const auto set = std::find_if(written.data.begin(), written.data.end(),
                                  [](std::uint8_t b) { return b != 0; });
    // Must hold before the iterator is dereferenced below.
    ASSERT_NE(set, written.data.end());
    EXPECT_EQ(static_cast<std::size_t>(set - written.data.begin()), c.at);
    if (kind.packed()) {
      // The leftmost pixel is in the top bits: at 4 bits 0xF0 >> 4 = 15, and at 8 bits nothing is
      // shifted.
      EXPECT_EQ(*set >> (8 - kind.bits_per_pixel()), kind.colours() - 1);
    } else {  // two bit planes in a pair of bytes, the low bit first
      // The highest colour has both bits set, so the leftmost pixel shows as the top bit of both
      // bytes.
      EXPECT_EQ(*set, 0x80);
      EXPECT_EQ(*(set + 1), 0x80);
    }
    // Reading goes through a whole serialized file, so the segment and length written must also be
    // ones the kind accepts.
    const BsaveFile file =
        ParseBsave(SerializeBsave(written.segment, 0, written.data).value()).value();
    EXPECT_EQ(kind.Read(file, testing::WithFont()).value().images.front().picture, picture);
  }
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(KindsTest, SheetsAreFoundInEachLayoutProgramsUse) {
  const Kind& vga256 = *FindKind("vga256");
  // 4 + 10 * 10 = 104 bytes. The smaller block is 4 + 7 * 3 = 25, an odd length, so back to back
  // the third block starts at 129.
  const std::vector<std::uint8_t> a = EncodePackedBlock(Scene(10, 10, 256), 8);
  const std::vector<std::uint8_t> b = EncodePackedBlock(Scene(7, 3, 256), 8);
  // Six bytes of 0xEE read as a width of 0xEEEE = 61166 bits, no multiple of 8, so the filler
  // cannot pass for a vga256 header.
  const std::vector<std::uint8_t> pad(2, 0), six(6, 0xEE);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> data;
    ReadOptions options;
    std::size_t blocks;
    const char* layout;
  };
  ReadOptions by_hand;
  // 104 + 6 = 110, the distance from one block to the next in the rows that use the filler.
  by_hand.stride = a.size() + 6;
  const Case cases[] = {
      {"back to back", Join({a, b, a}), {}, 3, "back to back"},
      {"the loader's stride", Join({a, pad, a, pad, a}), {}, 3, "the loader's stride"},
      {"a stride of its own", Join({a, six, a, six, a}), {}, 3, "comes again"},
      {"by hand", Join({a, six, a, six}), by_hand, 2, "--stride"},
      {"one block, then no header", Join({a, six}), {}, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BsaveFile file = ParseBsave(SerializeBsave(0x9000, 0, c.data).value()).value();
    const Reading reading = vga256.Read(file, c.options).value();
    ASSERT_EQ(reading.images.size(), c.blocks);
    // Each case starts with the 10x10 block, so one expected picture serves them all.
    EXPECT_EQ(reading.images.front().picture, Scene(10, 10, 256));
    std::string report;
    for (const std::string& line : reading.report) report += line + "\n";
    EXPECT_NE(report.find(c.layout), std::string::npos) << report;
  }
}

TEST(KindsTest, TheDefaultPaletteIsThe256ColourModesPowerOnTable) {
  const Palette palette = Vga256DefaultPalette();
  ASSERT_EQ(palette.size(), 256u);
  // The 16 colours as the 16-colour modes show them, brown included.
  EXPECT_EQ(std::vector<Rgb>(palette.begin(), palette.begin() + 16), EgaDefaultColours());
  EXPECT_EQ(palette[6], (Rgb{0xAA, 0x55, 0x00}));
  // Greys from black to white, then rings of hues from blue, and black at the end.
  EXPECT_EQ(palette[16], (Rgb{0, 0, 0}));
  // Table values are six-bit, 0 to 63, and are widened to eight bits for comparison.
  EXPECT_EQ(palette[17], (Rgb{DacTo8Bits(5), DacTo8Bits(5), DacTo8Bits(5)}));
  EXPECT_EQ(palette[31], (Rgb{0xFF, 0xFF, 0xFF}));
  // Blue, red and green are 8 entries apart, a ring of 24 hues. Three such rings make 72, so the
  // darker groups start at 32 + 72 = 104 and 104 + 72 = 176, and the closing blacks at 248.
  EXPECT_EQ(palette[32], (Rgb{0, 0, 0xFF}));
  EXPECT_EQ(palette[40], (Rgb{0xFF, 0, 0}));
  EXPECT_EQ(palette[48], (Rgb{0, 0xFF, 0}));
  EXPECT_EQ(palette[104], (Rgb{0, 0, DacTo8Bits(28)}));
  EXPECT_EQ(palette[176], (Rgb{0, 0, DacTo8Bits(16)}));
  for (int i = 248; i < 256; ++i) EXPECT_EQ(palette[static_cast<std::size_t>(i)], (Rgb{0, 0, 0}));

  // Beside the shared collection, the same table as data.
  const auto table =
      testing::SharedCollection("realworld-bsave-modes") / "vga-256-default-palette.txt";
  // The skip comes after the checks above, so those have run even where the collection is absent.
  if (!std::filesystem::exists(table)) GTEST_SKIP() << testing::NoSharedCollection(table);
  std::ifstream in(table);
  int entries = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int index, r, g, b;
    fields >> index >> r >> g >> b;
    EXPECT_EQ(palette[static_cast<std::size_t>(index)],
              (Rgb{DacTo8Bits(r), DacTo8Bits(g), DacTo8Bits(b)}))
        << index;
    ++entries;
  }
  // Without the count, an empty or cut table would pass the loop unnoticed.
  EXPECT_EQ(entries, 256);
}

TEST(KindsTest, PaletteFilesAreReadInEveryFormProgramsSaveThem) {
  // Entry 1 holds 3, 4 and 5, three different values, so swapped components or a wrong starting
  // byte show up.
  auto words = [](std::size_t entries) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < entries * 3; ++i)
      bytes.insert(bytes.end(), {static_cast<std::uint8_t>(i % 64), 0});
    return bytes;
  };
  std::vector<std::uint8_t> dac(768), dac8(768),
      ega{0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (std::size_t i = 0; i < 768; ++i) {
    dac[i] = static_cast<std::uint8_t>(i % 64);
    // The same length as the six-bit file, so only values above 63 tell the two apart. Entry 1 is
    // 3, 4, 5 in both, but scaled up in one and kept as it is in the other.
    dac8[i] = static_cast<std::uint8_t>(i % 256);
  }
  std::vector<std::uint8_t> ega_words;
  for (std::uint8_t v : ega) ega_words.insert(ega_words.end(), {v, 0});
  std::vector<std::uint8_t> with_border = ega;
  with_border.push_back(0);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::size_t entries;
    Rgb second;
  };
  // Apart from the two of 768 bytes the lengths differ: 1536 for 256 entries as words, 96 for 16,
  // then 16, 17 and 32 for the EGA values. The 100 bytes refused below match none of them.
  const Case cases[] = {
      {"256 as words", words(256), 256, {DacTo8Bits(3), DacTo8Bits(4), DacTo8Bits(5)}},
      {"256 as words in a BSAVE file",
       SerializeBsave(0x7398, 0, words(256)).value(),
       256,
       {DacTo8Bits(3), DacTo8Bits(4), DacTo8Bits(5)}},
      {"256 as bytes of 0-63", dac, 256, {DacTo8Bits(3), DacTo8Bits(4), DacTo8Bits(5)}},
      {"256 as bytes of 0-255", dac8, 256, {3, 4, 5}},
      {"16 as words", words(16), 16, {DacTo8Bits(3), DacTo8Bits(4), DacTo8Bits(5)}},
      {"16 EGA values", ega, 16, {0, 0, 0xAA}},
      {"16 EGA values and the border", with_border, 16, {0, 0, 0xAA}},
      {"16 EGA values as words", ega_words, 16, {0, 0, 0xAA}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Palette palette = ParsePaletteFile(c.bytes).value();
    ASSERT_EQ(palette.size(), c.entries);
    EXPECT_EQ(palette[1], c.second);
  }
  const Result<Palette> none = ParsePaletteFile(std::vector<std::uint8_t>(100));
  ASSERT_FALSE(none);
  EXPECT_TRUE(std::string(none.error().what()).starts_with("not a palette: 100 bytes; "))
      << none.error().what();
}

TEST(KindsTest, TheCgaPalettesAreItsTwoTriplesDarkOrBright) {
  // Bright adds 8 to the three foreground colours and leaves colour 0 alone: 2, 4, 6 become 10,
  // 12, 14.
  const Palette colours = EgaDefaultColours();
  EXPECT_EQ(CgaFourColours({0, false}), (Palette{colours[0], colours[2], colours[4], colours[6]}));
  EXPECT_EQ(CgaFourColours({0, true}),
            (Palette{colours[0], colours[10], colours[12], colours[14]}));
  EXPECT_EQ(CgaFourColours({1, false}), (Palette{colours[0], colours[3], colours[5], colours[7]}));
  EXPECT_EQ(CgaFourColours({1, true}),
            (Palette{colours[0], colours[11], colours[13], colours[15]}));
}

TEST(KindsTest, TextScreensAreDrawnInTheFontWithTheirAttributes) {
  struct Case {
    const char* what;
    std::uint16_t segment;
    std::uint8_t attribute;
    std::uint8_t fg, bg;
    bool underline;
  };
  // On the colour segment the low four bits are the foreground and the next three the background:
  // 0xCF is 15 on 4, its top bit being blink. At 0xB000 the attribute is read by monochrome rules
  // instead, so 0x01 is underlined 7 and not blue.
  const Case cases[] = {
      {"yellow on blue", 0xB800, 0x1E, 14, 1, false},
      {"blinking: the background's three bits", 0xB800, 0xCF, 15, 4, false},
      {"monochrome normal", 0xB000, 0x07, 7, 0, false},
      {"monochrome bright", 0xB000, 0x0F, 15, 0, false},
      {"monochrome reverse", 0xB000, 0x70, 0, 7, false},
      {"monochrome underlined", 0xB000, 0x01, 7, 0, true},
      {"monochrome hidden", 0xB000, 0x00, 0, 0, false},
  };
  const Kind& text = *FindKind("text80");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> cells(4000, 0);
    cells[0] = 0xDB;  // the full block: every pixel foreground
    cells[1] = c.attribute;
    cells[2] = ' ';
    cells[3] = c.attribute;
    const BsaveFile file = ParseBsave(SerializeBsave(c.segment, 0, cells).value()).value();
    // The same bytes are refused without a font and accepted with one, so callers must pass the
    // font to Identify as well as to Read.
    EXPECT_FALSE(text.Identify(file, {}).possible);  // no font to draw its cells in
    ASSERT_TRUE(text.Identify(file, testing::WithFont()).possible);
    const Reading reading = text.Read(file, testing::WithFont()).value();
    const Picture& picture = reading.images.front().picture;
    EXPECT_EQ(picture.width, 640);
    // 25 rows of 14 lines, and 80 columns of 8 pixels for the width.
    EXPECT_EQ(picture.height, 350);
    // x = 3 lies in the first cell, the full block, and x = 11 in the second, the space, where
    // background shows.
    EXPECT_EQ(picture.at(3, 5), c.fg);
    EXPECT_EQ(picture.at(11, 5), c.bg);
    EXPECT_EQ(picture.at(11, 12), c.underline ? c.fg : c.bg);
  }
}

}  // namespace
}  // namespace korvanel::bax
