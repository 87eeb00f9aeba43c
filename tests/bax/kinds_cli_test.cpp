// The command line over every kind: --mode, the palettes, topng --out-dir, the shapes of
// each mode on a 4:3 screen, frompng --aspect and --basic, info's kind, guess and DIM line,
// --version, and the option values that are a bad command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "bax/bax_test_support.hpp"
#include "image/convert.hpp"
#include "image/kinds/kinds.hpp"
#include "image/palettes.hpp"
#include "image/png_io.hpp"

namespace korvanel::bax {
namespace {

using namespace image;

using testing::MakePng;
using testing::ReadBytes;
using testing::RunTool;
using testing::ScratchDir;
using testing::WriteBytes;

// The colour steps by one every three columns and every two rows: (4, 3) gets 4 / 3 + 3 / 2 = 2.
// The number of colours must be 1 to 256, because it divides and the result goes into a byte. At
// 320x200 the largest sum is 106 + 99 = 205, so a 256-colour screen does not wrap.
Picture Stripes(int width, int height, int colours) {
  Picture picture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.at(x, y) = static_cast<std::uint8_t>((x / 3 + y / 2) % colours);
  return picture;
}

// The font is passed whatever the kind, so that the text screens of the shape test can go through
// the same call as the blocks.
std::vector<std::uint8_t> FileOf(const Kind& kind, const Picture& picture) {
  return ImageFileBytes(picture, kind, pc::kFont8x14).value();
}

TEST(KindsCliTest, ModeReadsAFileAsTheKindItNames) {
  ScratchDir dir;
  // A 16-colour block whose header also fits the Tandy's: read as each by hand.
  WriteBytes(dir / "P.BAX", ImageFileBytes(Stripes(20, 10, 16)).value());
  // The header's width field holds 20. For a 16-colour block that is 20 pixels; for the Tandy it
  // counts bits, so 20 / 4 = 5 pixels in rows of 3 bytes, and 3 * 10 + 4 = 34 bytes. The file
  // holds 4 + 4 * 3 * 10 = 124, enough for either reading.
  const auto info = RunTool({"info", "--mode", "tandy16", (dir / "P.BAX").string()});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("kind: tandy16 (--mode)"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("block: 5x10, 34 bytes"), std::string::npos) << info.out;
  ASSERT_EQ(
      RunTool({"topng", "--mode", "tandy16", (dir / "P.BAX").string(), (dir / "p.png").string()})
          .status,
      0);
  EXPECT_EQ(DecodePng(ReadBytes(dir / "p.png"), 640, 480).value().width, 5);
  // A kind the file cannot be even so.
  const auto refused = RunTool({"info", "--mode", "vga256", (dir / "P.BAX").string()});
  // 256 colours take 8 bits a pixel and 20 is no multiple of 8: --mode replaces the guess but not
  // the header's arithmetic. Status 1 is a file that cannot be used; 2 is kept for a bad command
  // line.
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("cannot be read as vga256: a width field of 20 bits"),
            std::string::npos)
      << refused.err;
}

TEST(KindsCliTest, InfoSaysWhichKindItReadAndWhyAndWhenItGuessed) {
  ScratchDir dir;
  WriteBytes(dir / "SCREEN.BIN", FileOf(*FindKind("vga256-screen"), Stripes(320, 200, 256)));
  const auto screen = RunTool({"info", (dir / "SCREEN.BIN").string()});
  ASSERT_EQ(screen.status, 0) << screen.err;
  // Address and length together identify the dump: 320 * 200 pixels of one byte each are the 64000
  // bytes.
  EXPECT_NE(screen.out.find("kind: vga256-screen (guessed), 256-colour screen dump (SCREEN 13, "
                            "A000, 64000 bytes): segment 0xA000 and 64000 bytes: the whole screen"),
            std::string::npos)
      << screen.out;
  EXPECT_NE(screen.out.find("to load it: SCREEN 13: DEF SEG = &HA000: BLOAD \"SCREEN.BIN\", 0"),
            std::string::npos)
      << screen.out;

  // A 16x16 block at 8 bits has a width field of 128 and 4 + 256 = 260 bytes. As tandy16 the same
  // 128 bits are 32 pixels in the same 16-byte rows, so the size fits both kinds and cannot decide
  // between them.
  WriteBytes(dir / "SPRITE.BAX", FileOf(*FindKind("vga256"), Stripes(16, 16, 256)));
  const auto sprite = RunTool({"info", (dir / "SPRITE.BAX").string()});
  ASSERT_EQ(sprite.status, 0) << sprite.err;
  EXPECT_TRUE(testing::NamesKind(sprite.out, "vga256")) << sprite.out;
  EXPECT_NE(sprite.out.find("(guessed)"), std::string::npos);
  // Pins the order of the two readings and the reason given, and leaves the scores and the number
  // of readings free to change.
  const std::regex scores(
      R"(guessed among \d+ readings, in bits a byte, cheapest first: vga256 [0-9.]+, .*tandy16 )"
      R"([0-9.]+.*; vga256 taken: the fewest bits)");
  EXPECT_TRUE(std::regex_search(sprite.out, scores)) << sprite.out;
  EXPECT_NE(sprite.out.find("--mode KIND reads it as another"), std::string::npos);
  // 260 bytes fill 130 two-byte integers, and the array takes its name from the file's.
  EXPECT_NE(sprite.out.find("DIM SPRITE%(130) (this file's own array)\n"), std::string::npos)
      << sprite.out;
  EXPECT_EQ(sprite.out.find("fits:"), std::string::npos) << sprite.out;
  EXPECT_EQ(sprite.out.find("tutorial"), std::string::npos) << sprite.out;

  // A file only one kind can be is not guessed.
  std::vector<std::uint8_t> colours;
  // Three words an entry, low byte first, with values held to 0-63: 256 * 3 * 2 = 1536 bytes. The
  // first two words are 0 and 63, which as a block header would mean a width of 0.
  for (int i = 0; i < 256; ++i)
    for (const int value : {i * 63 / 255, (255 - i) * 63 / 255, i * i % 64})
      colours.insert(colours.end(), {static_cast<std::uint8_t>(value), 0});
  WriteBytes(dir / "ALL.PAL", SerializeBsave(0x7398, 0, colours).value());
  const auto palette = RunTool({"info", (dir / "ALL.PAL").string()});
  ASSERT_EQ(palette.status, 0) << palette.err;
  // The comma straight after the name matters: a note such as (guessed) or (--mode) would stand
  // between them.
  EXPECT_NE(palette.out.find("kind: palette, "), std::string::npos) << palette.out;
  EXPECT_EQ(palette.out.find("guessed"), std::string::npos) << palette.out;

  // Number arrays and machine code start with 0xFD too.
  WriteBytes(
      dir / "CODE.BIN",
      SerializeBsave(0x1234, 0, std::vector<std::uint8_t>{0xB8, 0x13, 0x00, 0xCD, 0x10, 0xC3})
          .value());
  // The size in the refusal comes from the first four bytes as little-endian words: B8 13 is
  // 0x13B8 = 5048 and 00 CD is 0xCD00 = 52480. Change the bytes and the message below changes with
  // them.
  const auto code = RunTool({"info", (dir / "CODE.BIN").string()});
  EXPECT_EQ(code.status, 1);
  EXPECT_NE(code.err.find("CODE.BIN: not a picture: 6 bytes from 0x1234:0000: as GET blocks, a "
                          "block header of 5048x52480"),
            std::string::npos)
      << code.err;
  EXPECT_NE(code.err.find("; --mode vga256-screen, "), std::string::npos) << code.err;
}

TEST(KindsCliTest, TheColoursComeFromThePaletteOptions) {
  ScratchDir dir;
  Picture dots(4, 1);
  // One pixel of each colour, so that a colour's number is also its x. Pixel 1 is the one checked,
  // since colour 0 is the same in both CGA palettes.
  dots.pixels = {0, 1, 2, 3};
  WriteBytes(dir / "CGA.BAX", FileOf(*FindKind("cga4"), dots));
  // 256 entries * 3 components * 2 bytes. Entry 1 starts with its red at byte 1 * 3 * 2 = 6, and
  // 63, the top of the six-bit range, comes out as 0xFF.
  std::vector<std::uint8_t> palette(1536, 0);
  palette[6] = 63;  // colour 1 bright red, as words
  WriteBytes(dir / "RED.PAL", SerializeBsave(0x7398, 0, palette).value());
  struct Case {
    std::vector<std::string> options;
    Rgb second;  // the colour of pixel 1
  };
  const Palette ega = EgaDefaultColours();
  // Without an option the expected colour is 11, the second of palette 1 in its bright form; the
  // dark form has 3, which is 8 less.
  const Case cases[] = {
      {{}, ega[11]},
      {{"--cga-palette", "0"}, ega[2]},
      {{"--cga-palette", "1"}, ega[3]},
      {{"--cga-palette", "0-bright"}, ega[10]},
      {{"--palette-file", (dir / "RED.PAL").string()}, {0xFF, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"topng", "--mode", "cga4", (dir / "CGA.BAX").string(),
                                  (dir / "c.png").string()};
    // The options land after IN and OUT, so the test also relies on bax taking options behind the
    // file names.
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto run = RunTool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const RgbaImage image = DecodePng(ReadBytes(dir / "c.png"), 640, 480).value();
    // Four bytes a pixel put the red, green and blue of pixel 1 at 4 to 6.
    EXPECT_EQ((Rgb{image.rgba[4], image.rgba[5], image.rgba[6]}), c.second);
  }
  // 16 palette values for a picture of four colours.
  const auto wrong =
      RunTool({"topng", "--mode", "cga4", "--palette", "0,1,2,3,4,5,20,7,56,57,58,59,60,61,62,63",
               (dir / "CGA.BAX").string(), (dir / "c.png").string()});
  // The list itself is well formed, so this is status 1: it fails for not suiting a kind of four
  // colours.
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("--cga-palette chooses them"), std::string::npos) << wrong.err;
}

TEST(KindsCliTest, ToPngDrawsEachModeAtItsShapeOnA43Screen) {
  ScratchDir dir;
  struct Case {
    const char* kind;
    int width, height;              // the picture
    int shown_width, shown_height;  // with --aspect
  };
  // One side is kept and the other stretched until the screen is 4:3, rounded to the nearest
  // pixel. 320x200 gets 320 * 3 / 4 = 240 rows; 160x200 keeps its rows and widens to 200 * 4 / 3 =
  // 266.7, so 267.
  const Case cases[] = {
      {"ega16", 640, 350, 640, 480},           {"vga256-screen", 320, 200, 320, 240},
      {"cga2-screen", 640, 200, 640, 480},     {"tandy160-screen", 160, 200, 267, 200},
      {"tandy320-screen", 320, 200, 320, 240}, {"text40", 320, 350, 467, 350},
      {"text80", 640, 350, 640, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const Kind& kind = *FindKind(c.kind);
    // A 16-colour row of 640 pixels takes 4 * 80 = 320 bytes, so 204 rows are the most one file
    // holds: 204 * 320 + 4 = 65284, while 205 rows make 65604, over 65535.
    const Picture picture = kind.is_block() ? Picture(c.width, 204, 3) : Picture(c.width, c.height);
    // The std::string makes this a comparison of text; two const char pointers would compare
    // addresses.
    WriteBytes(dir / "F.BAX", c.kind == std::string("ega16") ? ImageFileBytes(picture).value()
                                                             : FileOf(kind, picture));
    ASSERT_EQ(RunTool({"topng", "--mode", c.kind, "--aspect", (dir / "F.BAX").string(),
                       (dir / "f.png").string()})
                  .status,
              0);
    const RgbaImage image = DecodePng(ReadBytes(dir / "f.png"), 2000, 2000).value();
    EXPECT_EQ(image.width, c.shown_width);
    // A block is stretched by its mode's pixel shape, not to 4:3 itself. For ega16 that is 480 /
    // 350 = 96 / 70, and the 35 rounds to nearest: 279.8 becomes 280.
    EXPECT_EQ(image.height, kind.is_block() ? (204 * 96 + 35) / 70 : c.shown_height);
  }
}

TEST(KindsCliTest, OutDirWritesEveryPictureOfEveryFileNamedAfterIt) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "a");
  std::filesystem::create_directories(dir / "b");
  std::filesystem::create_directories(dir / "out");
  // The 8x4 block takes 4 + 4 * 4 = 20 bytes, so the second header begins at byte 20. The two
  // sizes differ, so the second block's place has to follow from the first one's length.
  std::vector<std::uint8_t> sheet = EncodeBlock(Stripes(8, 4, 16));
  const std::vector<std::uint8_t> second = EncodeBlock(Stripes(5, 3, 16));
  sheet.insert(sheet.end(), second.begin(), second.end());
  WriteBytes(dir / "a" / "SHEET.BAX", SerializeBsave(0x9000, 0, sheet).value());
  WriteBytes(dir / "a" / "ONE.BAX", ImageFileBytes(Stripes(9, 9, 16)).value());
  // Too short for a BSAVE header. It is named between the two good files below, so that ONE.BAX's
  // PNG shows a failure does not stop the files after it.
  WriteBytes(dir / "a" / "BAD.BAX", {'n', 'o'});
  WriteBytes(dir / "b" / "ONE.BAX", ImageFileBytes(Stripes(9, 9, 16)).value());

  const auto run =
      RunTool({"topng", "--out-dir", (dir / "out").string(), (dir / "a" / "SHEET.BAX").string(),
               (dir / "a" / "BAD.BAX").string(), (dir / "a" / "ONE.BAX").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("BAD.BAX: not a BSAVE file"), std::string::npos) << run.err;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "out"))
    names.push_back(entry.path().filename().string());
  // directory_iterator promises no order.
  std::sort(names.begin(), names.end());
  // The source's extension stays in the name, and a number is added where the file holds more than
  // one picture.
  EXPECT_EQ(names, (std::vector<std::string>{"ONE.BAX.png", "SHEET.BAX-1.png", "SHEET.BAX-2.png"}));

  // Two files of one name would write the same PNGs: nothing is written.
  std::filesystem::remove_all(dir / "out");
  std::filesystem::create_directories(dir / "out");
  const auto clash = RunTool({"topng", "--out-dir", (dir / "out").string(),
                              (dir / "a" / "ONE.BAX").string(), (dir / "b" / "ONE.BAX").string()});
  // The clash counts as a bad command line, and the empty folder below shows that it is found
  // before the first PNG is written.
  EXPECT_EQ(clash.status, 2);
  EXPECT_NE(clash.err.find("would both write"), std::string::npos) << clash.err;
  EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
}

TEST(KindsCliTest, FromPngTakesSquarePixelsToTheModesShapeAndPrintsItsBasic) {
  ScratchDir dir;
  struct Case {
    const char* mode;
    int width, height;  // the PNG
    int made_width, made_height;
  };
  // The reverse of topng --aspect: widths stay and heights shrink by 350 / 480 for ega16 and 200 /
  // 240 for the other two, so 96 becomes 70, 48 becomes 40 and 60 becomes 50.
  const Case cases[] = {
      {"ega16", 640, 480, 640, 350},
      {"ega16", 96, 96, 96, 70},
      {"vga256", 40, 48, 40, 40},
      {"tandy16", 100, 60, 100, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    WriteBytes(dir / "in.png", MakePng(c.width, c.height, PNG_COLOR_TYPE_GRAY, 8,
                                       std::vector<std::uint16_t>(
                                           static_cast<std::size_t>(c.width * c.height), 0xFF)));
    const std::string out = (dir / "OUT.BAX").string();
    std::vector<std::string> args{"frompng", "--aspect", (dir / "in.png").string(), out};
    // ega16 is left to the default, so its rows also check what frompng makes without --mode.
    if (c.mode != std::string("ega16")) args.insert(args.end(), {"--mode", c.mode});
    if (c.made_height == 350) {
      // 640 x 350 is more than one file holds: the refusal names the largest height.
      const auto refused = RunTool(args);
      // Half a byte a pixel gives 640 * 350 / 2 = 112000, and the header adds 4. The limit of
      // 65535 is what BSAVE's 16-bit length field can hold.
      EXPECT_EQ(refused.status, 1);
      EXPECT_NE(refused.err.find("the 640x350 picture makes a block of 112004 bytes; one BSAVE "
                                 "file holds at most 65535, at 640 pixels wide a picture of at "
                                 "most 204 rows"),
                std::string::npos)
          << refused.err;
      continue;
    }
    const auto made = RunTool(args);
    ASSERT_EQ(made.status, 0) << made.err;
    // Naming the kind keeps this check of the size apart from guessing, for which a one-colour
    // block offers little to go on.
    const auto info = RunTool({"info", "--mode", c.mode, out});
    EXPECT_NE(info.out.find(": " + std::to_string(c.made_width) + "x" +
                            std::to_string(c.made_height) + ","),
              std::string::npos)
        << info.out;
  }

  WriteBytes(dir / "in.png",
             MakePng(20, 10, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::uint16_t>(200)));
  const auto block =
      RunTool({"frompng", "--basic", (dir / "in.png").string(), (dir / "LOGO.BAX").string()});
  ASSERT_EQ(block.status, 0) << block.err;
  // The whole output is compared, so nothing may be printed beside the program. 20x10 in 16
  // colours is 4 + 4 * 3 * 10 = 124 bytes, hence 62 integers.
  EXPECT_EQ(block.out,
            "SCREEN 9\nDIM LOGO%(62)\nDEF SEG = VARSEG(LOGO%(0))\n"
            "BLOAD \"LOGO.BAX\", VARPTR(LOGO%(0))\nDEF SEG\nPUT (0, 0), LOGO%, PSET\n");
  const auto screen = RunTool({"frompng", "--basic", "--mode", "cga4-screen",
                               (dir / "in.png").string(), (dir / "PIC.SCR").string()});
  ASSERT_EQ(screen.status, 0) << screen.err;
  // A dump is loaded straight into display memory, so its program needs no array and no PUT. The
  // 20x10 PNG is accepted although the screen is larger.
  EXPECT_EQ(screen.out, "SCREEN 1\nDEF SEG = &HB800\nBLOAD \"PIC.SCR\", 0\nDEF SEG\n");
}

TEST(KindsCliTest, VersionAndBadOptionValues) {
  for (const char* flag : {"--version", "-V"}) {
    const auto run = RunTool({flag});
    EXPECT_EQ(run.status, 0);
    // regex_match must cover the whole output, so a second line or a missing newline fails.
    EXPECT_TRUE(std::regex_match(run.out, std::regex(R"(bax \d+\.\d+\.\d+\n)"))) << run.out;
  }
  ScratchDir dir;
  WriteBytes(dir / "in.png", MakePng(8, 8, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::uint16_t>(64)));
  WriteBytes(dir / "P.BAX", ImageFileBytes(Stripes(8, 8, 16)).value());
  const std::string png = (dir / "in.png").string(), bax = (dir / "P.BAX").string();
  const std::string out = (dir / "OUT.BAX").string();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The first two rows run one command and check two ends of its message, which leaves the list of
  // kinds between them free to grow.
  const Case cases[] = {
      {{"info", "--mode", "ega15", bax}, "--mode takes ega16, vga256, tandy16, cga4, cga2, "},
      {{"info", "--mode", "ega15", bax}, " or palette, not 'ega15'"},
      {{"topng", "--cga-palette", "2", bax, (dir / "o.png").string()}, "--cga-palette"},
      {{"topng", "--stride", "0", bax, (dir / "o.png").string()}, "--stride"},
      {{"topng", bax}, "IN and OUT"},
      {{"frompng", "--mode", "palette", png, out}, "is none"},
      {{"frompng", "--mode", "vga256", "--fits", "P11Block", png, out}, "hold ega16 blocks"},
      {{"frompng", "--background", "4", "--mode", "cga4", png, out}, "colours are 0-3"},
      {{"frompng", "--mode", "cga4-screen", "--mask", (dir / "M.BAX").string(), png, out},
       "is a screen dump"},
      {{"view", "--scale", "0", bax}, "--scale"},
      // A single-valued option given twice, whatever the two values.
      {{"topng", "--scale", "2", "--scale", "3", bax, (dir / "o.png").string()},
       "bax: --scale is given twice; give it once; see bax topng --help"},
      {{"frompng", "--dither", "none", png, out, "--dither", "none"}, "--dither is given twice"},
      {{"info", "--stride", "8", "--stride", "9", bax}, "--stride is given twice"},
      {{"topng", "--out-dir", "a", "--out-dir", "b", bax}, "--out-dir is given twice"},
      {{"frompng", "--mask", "m1", "--mask", "m2", png, out}, "--mask is given twice"},
      {{"view", "--mode", "ega16", "--mode", "ega16", bax}, "--mode is given twice"},
      {{"view", "--window", "--terminal", bax}, "--window and --terminal cannot be used together"},
      {{"frompng", png, out, "extra"}, "unexpected word 'extra'; see bax frompng --help"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    const auto run = RunTool(c.args);
    EXPECT_EQ(run.status, 2);
    // One newline means the message stands alone, with no usage text after it.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // OUT.BAX is the output of the frompng rows; looking after each case shows that a refused
    // command line wrote nothing there.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

}  // namespace
}  // namespace korvanel::bax
