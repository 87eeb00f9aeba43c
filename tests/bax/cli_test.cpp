// The command line: conversions both ways, the extra outputs, and every refusal leaving
// nothing behind.
#include <gtest/gtest.h>

#include <algorithm>

#include "bax/bax_test_support.hpp"
#include "image/bsave_file.hpp"
#include "image/convert.hpp"
#include "image/png_io.hpp"

namespace korvanel::bax {
namespace {

using namespace image;

using testing::MakePng;
using testing::ReadBytes;
using testing::RunTool;
using testing::ScratchDir;
using testing::WriteBytes;

// Colours step by one along a row and by five from row to row, modulo 16, so neighbouring pixels
// differ in both directions and a shifted or swapped row shows up in a comparison. Row 1 starts 5,
// 6, 7; at width 16 or more, a single row holds all sixteen colours.
Picture AllColours(int width, int height) {
  Picture picture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.at(x, y) = static_cast<std::uint8_t>((x + 5 * y) % 16);
  return picture;
}

// The colour numbers of a PNG that bax wrote, read back through the default palette.
Picture ReadPicture(const std::filesystem::path& png) {
  return PictureFromPng(ReadBytes(png), {}).value().picture;
}

// The offset is fixed at 0 and the length comes from the data given, so the header agrees with the
// bytes even where a test has cut a block short or padded it. Files whose header disagrees with
// their data are spelled out byte by byte instead.
std::vector<std::uint8_t> ImageFile(std::uint16_t segment, const std::vector<std::uint8_t>& data) {
  return SerializeBsave(segment, 0, data).value();
}

TEST(CliTest, FromPngThenToPngGivesBackTheSamePixels) {
  ScratchDir dir;
  // 21 is not a multiple of 8, so each row's last byte in a plane is only partly used and the
  // round trip covers the padding bits too.
  const Picture picture = AllColours(21, 9);
  WriteBytes(dir / "in.png", PngFromPicture(picture, {}).value());
  const auto made = RunTool({"frompng", (dir / "in.png").string(), (dir / "PIC.BAX").string()});
  ASSERT_EQ(made.status, 0) << made.err;
  // Success alone is not enough: a warning would leave the status at 0, so the error stream has to
  // be empty as well.
  EXPECT_TRUE(made.err.empty());
  const std::vector<std::uint8_t> file = ReadBytes(dir / "PIC.BAX");
  const std::vector<std::uint8_t> block = EncodeBlock(picture);
  // The whole file is compared, header included, so a wrong segment, offset or length fails here
  // even if the pixels are right.
  EXPECT_EQ(file, SerializeBsave(kArraySegment, kArrayOffset, block).value());

  const auto drawn = RunTool({"topng", (dir / "PIC.BAX").string(), (dir / "out.png").string()});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_EQ(ReadPicture(dir / "out.png"), picture);
}

TEST(CliTest, ToPngScalesAndDrawsTheScreensShape) {
  ScratchDir dir;
  WriteBytes(dir / "P.BAX", ImageFileBytes(AllColours(10, 7)).value());
  struct Case {
    std::vector<std::string> options;
    int width, height;
  };
  // The aspect heights fit a stretch of 480/350, a 640x350 screen shown at 4:3: 7 rows become 9.6,
  // drawn as 10. With a scale of 2, 14 rows become 19.2, drawn as 19; rounding before scaling
  // would give 20. The width changes with the scale only.
  const Case cases[] = {{{}, 10, 7},
                        {{"--scale", "3"}, 30, 21},
                        {{"--aspect"}, 10, 10},
                        {{"--scale", "2", "--aspect"}, 20, 19}};
  for (const Case& c : cases) {
    // Every round writes to the same p.png, so from the second one on the tool has to replace an
    // output that already exists.
    std::vector<std::string> args{"topng", (dir / "P.BAX").string(), (dir / "p.png").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(RunTool(args).status, 0);
    const RgbaImage image = DecodePng(ReadBytes(dir / "p.png"), 10000, 10000).value();
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
  }
  // A palette list recolours: colour 1 drawn as bright white (63).
  ASSERT_EQ(RunTool({"topng", "--palette", "0,63,2,3,4,5,20,7,56,57,58,59,60,61,62,63",
                     (dir / "P.BAX").string(), (dir / "p.png").string()})
                .status,
            0);
  const RgbaImage image = DecodePng(ReadBytes(dir / "p.png"), 640, 350).value();
  // Four bytes a pixel put the red byte of pixel (1, 0) at index 4. Entry 1 of the list is 63,
  // whose red is full, while the usual blue of colour 1 has none.
  EXPECT_EQ(image.rgba[4], 0xFF);  // pixel (1, 0) holds colour 1
}

TEST(CliTest, AllDrawsEveryBlockOfASheet) {
  ScratchDir dir;
  // A block is 4 bytes of size and then, for each row, four planes of width / 8 bytes rounded up.
  // 16x14 takes 4 + 4 * 2 * 14 = 116 bytes, which is where the second block starts; 5x3 takes 4 +
  // 4 * 1 * 3 = 16.
  std::vector<std::uint8_t> sheet = EncodeBlock(AllColours(16, 14));
  const std::vector<std::uint8_t> second = EncodeBlock(AllColours(5, 3));
  sheet.insert(sheet.end(), second.begin(), second.end());
  // Zeros after the last block would read as a picture of 0x0, and must not be counted as a third
  // block; the check for s-3.png below depends on them.
  sheet.resize(sheet.size() + 30, 0);
  WriteBytes(dir / "SHEET.BAX", ImageFile(0x9F2B, sheet));

  const auto info = RunTool({"info", (dir / "SHEET.BAX").string()});
  EXPECT_NE(info.out.find("block 2 at byte 116: 5x3, 16 bytes"), std::string::npos) << info.out;
  ASSERT_EQ(
      RunTool({"topng", "--all", (dir / "SHEET.BAX").string(), (dir / "s.png").string()}).status,
      0);
  EXPECT_EQ(ReadPicture(dir / "s-1.png"), AllColours(16, 14));
  EXPECT_EQ(ReadPicture(dir / "s-2.png"), AllColours(5, 3));
  EXPECT_FALSE(std::filesystem::exists(dir / "s-3.png"));
}

TEST(CliTest, MaskMakesTransparentPartsPutWithAndThenOr) {
  ScratchDir dir;
  // Yellow, transparent, white.
  WriteBytes(dir / "in.png", MakePng(3, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8,
                                     {0xFF, 0xFF, 0x55, 255, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 255}));
  ASSERT_EQ(RunTool({"frompng", (dir / "in.png").string(), (dir / "P.BAX").string(), "--mask",
                     (dir / "M.BAX").string(), "--background", "4"})
                .status,
            0);
  const BsaveFile picture = ReadBsaveFile(dir / "P.BAX").value();
  const BsaveFile mask = ReadBsaveFile(dir / "M.BAX").value();
  // Both files go through FindBlocks with the segment from their own header, and the first block
  // found is the one decoded.
  const Picture shown =
      DecodeBlock(picture.data, FindBlocks(picture.data, picture.segment).value()[0]);
  const Picture kept = DecodeBlock(mask.data, FindBlocks(mask.data, mask.segment).value()[0]);
  // On a screen pixel s: (s AND mask) OR picture.
  for (int s = 0; s < 16; ++s)
    for (int x = 0; x < 3; ++x) {
      const int result = (s & kept.at(x, 0)) | shown.at(x, 0);
      // Trying all sixteen screen colours pins both files. At the transparent pixel the mask must
      // be 15 and the picture 0, so the background colour 4 must not reach the picture there. At
      // the opaque ones the picture must hold 14 or 15 itself, and the mask may let through only
      // bits the picture already sets.
      EXPECT_EQ(result, x == 1 ? s : (x == 0 ? 14 : 15)) << s << " " << x;
    }
}

TEST(CliTest, AShortFileIsDrawnWithAWarningAndItsTailAsColourZero) {
  ScratchDir dir;
  std::vector<std::uint8_t> block = EncodeBlock(Picture(8, 4, 9));
  // An 8-pixel row takes 4 bytes, one for each plane, so the block goes from 20 bytes to 12 and
  // keeps rows 0 and 1.
  block.resize(block.size() - 8);  // the last two rows
  WriteBytes(dir / "CUT.BAX", ImageFile(0x9000, block));
  const auto run = RunTool({"topng", (dir / "CUT.BAX").string(), (dir / "cut.png").string()});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("warning"), std::string::npos);
  // One newline means one line of warning, not one for each missing row.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
  const Picture drawn = ReadPicture(dir / "cut.png");
  // Row 1 is the last one stored and row 2 the first one missing, so this pair checks the exact
  // edge.
  EXPECT_EQ(drawn.at(0, 1), 9);
  EXPECT_EQ(drawn.at(0, 2), 0);
  const auto info = RunTool({"info", (dir / "CUT.BAX").string()});
  EXPECT_NE(info.out.find("8 bytes short of the block"), std::string::npos) << info.out;

  // A file that holds less than its header's length: what it holds is read.
  WriteBytes(dir / "DATA.BAX", {0xFD, 0, 0x90, 0, 0, 20, 0, 8, 0, 1, 0, 0xFF, 0xFF});
  const auto data = RunTool({"topng", (dir / "DATA.BAX").string(), (dir / "data.png").string()});
  EXPECT_EQ(data.status, 0) << data.err;
  EXPECT_NE(data.err.find("the data end 2 bytes short of the block"), std::string::npos)
      << data.err;
  EXPECT_EQ(ReadPicture(dir / "data.png").pixels,
            (std::vector<std::uint8_t>{3, 3, 3, 3, 3, 3, 3, 3}));
  const auto described = RunTool({"info", (dir / "DATA.BAX").string()});
  EXPECT_NE(described.out.find("the file holds 6 of those 20 bytes"), std::string::npos)
      << described.out;
}

TEST(CliTest, InfoNamesTheBuffersAPictureFitsAndItsDimLine) {
  ScratchDir dir;
  WriteBytes(dir / "LOGO.BAX", ImageFile(0x9F2B, EncodeBlock(Picture(32, 20, 3))));
  const auto run = RunTool({"info", (dir / "LOGO.BAX").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("segment 0x9F2B, offset 0x0000, length 324"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("block: 32x20, 324 bytes"), std::string::npos);
  EXPECT_NE(run.out.find("the length matches the block"), std::string::npos);
  // The newline in the expected text closes the list, so a further buffer name after P11Block
  // would fail the test.
  EXPECT_NE(run.out.find("fits: HeadlineBlock, PaintCanBlock, P11Block\n"), std::string::npos)
      << run.out;
  // Integer elements take 2 bytes, so 324 bytes give 162.
  EXPECT_NE(run.out.find("DIM LOGO%(162)"), std::string::npos);

  // The file's data length counts when it exceeds the block: an array saved whole.
  std::vector<std::uint8_t> padded = EncodeBlock(Picture(16, 2, 1));
  // The block itself is 4 + 4 * 2 * 2 = 20 bytes, which leaves 881 of the 901 after it. The odd
  // total also makes the DIM line round up, from 450.5 to 451.
  padded.resize(901, 0);
  WriteBytes(dir / "1UP.BAX", ImageFile(0x9000, padded));
  const auto whole = RunTool({"info", (dir / "1UP.BAX").string()});
  EXPECT_NE(whole.out.find("881 bytes follow the block"), std::string::npos) << whole.out;
  // PaintCanBlock drops out of the list because 901 bytes exceed its 854, although the 20-byte
  // block alone would go in.
  EXPECT_NE(whole.out.find("fits: HeadlineBlock, OnePtBlock, WordClipBlock, P11Block\n"),
            std::string::npos)
      << whole.out;
  // A BASIC variable name cannot start with a digit, so 1UP gets an A in front.
  EXPECT_NE(whole.out.find("DIM A1UP%(451)"), std::string::npos) << whole.out;
}

TEST(CliTest, EveryRefusalIsOneLineAndWritesNothing) {
  ScratchDir dir;
  WriteBytes(dir / "wide.png",
             MakePng(641, 1, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::uint16_t>(641)));
  WriteBytes(dir / "tall.png",
             MakePng(1, 351, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::uint16_t>(351)));
  // Within 640x350, yet too large as a block: 4 + 4 * 80 * 205 = 65604 bytes, more than the
  // header's 16-bit length can state.
  WriteBytes(dir / "big.png",
             MakePng(640, 205, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::uint16_t>(640 * 205)));
  WriteBytes(dir / "small.png",
             MakePng(40, 20, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::uint16_t>(800)));
  WriteBytes(dir / "strip.png",
             MakePng(300, 2, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::uint16_t>(600)));
  WriteBytes(dir / "block.png",
             MakePng(180, 20, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::uint16_t>(3600)));
  std::vector<std::uint8_t> cut = ReadBytes(dir / "small.png");
  // The closing IEND chunk takes 12 bytes, so losing 20 also damages the chunk before it.
  cut.resize(cut.size() - 20);
  WriteBytes(dir / "cut.png", cut);
  WriteBytes(dir / "text.png", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  WriteBytes(dir / "MAGIC.BAX", {0xFE, 0, 0, 0, 0, 4, 0, 8, 0, 1, 0});
  // Four of the header's seven bytes.
  WriteBytes(dir / "HEAD.BAX", {0xFD, 0, 0x90, 0});
  WriteBytes(dir / "EMPTY.BAX", ImageFile(0x9000, {0, 0, 0, 0, 0, 0}));
  WriteBytes(dir / "SCREEN.SCR", ImageFile(0xB800, std::vector<std::uint8_t>(100, 0x07)));
  // The first four data bytes are read as a size, low byte first: 0x7262 by 0x2033, the 29282x8243
  // in the expected message.
  WriteBytes(dir / "FONT.BSV", ImageFile(0x793B, {0x62, 0x72, 0x33, 0x20, 1, 2, 3, 4}));
  WriteBytes(dir / "GOOD.BAX", ImageFileBytes(Picture(8, 2, 5)).value());
  // Taken once all the inputs exist, so any name added later comes from the tool.
  const auto before = dir.Names();

  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  auto in = [&dir](const char* name) { return (dir / name).string(); };
  const std::string out_bax = in("OUT.BAX");
  const std::string out_png = in("out.png");
  // Status 2 is for a command line that is wrong in itself, such as an unknown buffer or a value
  // out of range; status 1 is for a sound command that its files or the picture's size defeat.
  // none.png and the folder nowhere are deliberately never made.
  const Case cases[] = {
      {{"frompng", in("wide.png"), out_bax}, 1, "641 pixels wide"},
      {{"frompng", in("tall.png"), out_bax}, 1, "351 pixels high"},
      {{"frompng", in("big.png"), out_bax}, 1, "65604 bytes"},
      {{"frompng", in("cut.png"), out_bax}, 1, "not a readable PNG"},
      {{"frompng", in("text.png"), out_bax}, 1, "not a PNG file"},
      {{"frompng", in("none.png"), out_bax}, 1, "cannot open"},
      {{"frompng", in("small.png"), out_bax, "--fits", "P11Block"}, 1, "does not fit P11Block"},
      {{"frompng", in("strip.png"), out_bax, "--fits", "P11Block"}, 1, "runs off the screen"},
      {{"frompng", in("block.png"), out_bax, "--fits", "PNTCAN.BAX"},
       1,
       "overflow the 854 of PaintCanBlock"},
      {{"frompng", in("small.png"), out_bax, "--fits", "hovrat.bax", "--mask", in("M.BAX")},
       1,
       "not left whole"},
      {{"frompng", in("small.png"), out_bax, "--fits", "Nowhere"}, 2, "no buffer Nowhere"},
      {{"frompng", in("small.png"), out_bax, "--dither", "sideways"}, 2, "--dither"},
      {{"frompng", in("small.png"), out_bax, "--background", "16"}, 2, "--background"},
      {{"frompng", in("small.png"), out_bax, "--palette", "1,2"}, 2, "--palette"},
      {{"frompng", in("small.png"), in("nowhere/OUT.BAX")}, 1, "cannot write"},
      {{"topng", in("MAGIC.BAX"), out_png}, 1, "first byte 0xFE"},
      {{"topng", in("HEAD.BAX"), out_png}, 1, "header cut short"},
      {{"topng", in("EMPTY.BAX"), out_png}, 1, "holds no pixels"},
      {{"topng", in("SCREEN.SCR"), out_png}, 1, "not a picture"},
      {{"topng", in("FONT.BSV"), out_png}, 1, "29282x8243"},
      {{"topng", in("GOOD.BAX"), out_png, "--scale", "9"}, 2, "--scale"},
      {{"topng", in("GOOD.BAX"), out_png, "--palette", "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,99"},
       2,
       "\"99\""},
      {{"topng", in(""), out_png}, 1, "is a directory"},
      {{"info", in("GOOD.BAX"), in("SCREEN.SCR")}, 1, "SCREEN.SCR: not a picture"},
      {{"view", in("SCREEN.SCR")}, 1, "not a picture"},
      {{"convert"}, 2, "convert"},
      {{}, 2, "give a command"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    const auto run = RunTool(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.err.starts_with("bax: ")) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Checked after each case, so a stray output or a leftover temporary file is pinned on the
    // command that made it.
    EXPECT_EQ(dir.Names().size(), before.size()) << "something was written";
  }
}

// Overwriting a file does not change the directory's list of names, so here the old bytes
// themselves are compared.
TEST(CliTest, ARefusalLeavesAnExistingOutputAsItWas) {
  ScratchDir dir;
  WriteBytes(dir / "wide.png",
             MakePng(700, 1, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::uint16_t>(700)));
  WriteBytes(dir / "OUT.BAX", {'k', 'e', 'e', 'p'});
  EXPECT_EQ(RunTool({"frompng", (dir / "wide.png").string(), (dir / "OUT.BAX").string()}).status,
            1);
  EXPECT_EQ(ReadBytes(dir / "OUT.BAX"), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
}

}  // namespace
}  // namespace korvanel::bax
