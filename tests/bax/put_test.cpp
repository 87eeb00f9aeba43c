// bax put against the emulated PC itself: each composition is made again on a PC of the
// test's own by PutBlock alone, the background too, and read straight from its display
// memory; the PNG bax wrote is decoded and compared pixel for pixel, and a refusal must be
// the PC's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "bax/bax_test_support.hpp"
#include "image/bsave_file.hpp"
#include "image/convert.hpp"
#include "image/png_io.hpp"
#include "pc/pc.hpp"
#include "pc/program_end.hpp"
#include "runtime/runtime.hpp"
#include "script/screen_checks.hpp"
#include "support/null_host.hpp"

namespace korvanel::bax {
namespace {

using namespace image;

using testing::ReadBytes;
using testing::RunTool;
using testing::ScratchDir;
using testing::WriteBytes;

// The size of SCREEN 9, the mode OnThePc sets. Literals elsewhere depend on it: the 80 bytes per
// row in Planes, the strips of 200 and 150 rows, and the (639, 349) in the expected BASIC listing.
constexpr int kWidth = 640;
constexpr int kHeight = 350;

// A background with every colour under every pixel place of a byte: the actions' results
// differ from one pixel to the next.
Picture Pattern(int width, int height, int top = 0) {
  // The formula needs a non-negative x and y, or the remainder and so the colour would go wrong.
  Picture picture(width, height);
  // The colour depends on top + y, so a strip made with top set continues the full picture. Row 0
  // of Pattern(640, 150, 200) at x = 10 gives 70 + 600 + 2 = 672, and 672 % 16 = 0, just as row
  // 200 of the full pattern does.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.at(x, y) = static_cast<std::uint8_t>((x * 7 + (top + y) * 3 + x / 5) % 16);
  return picture;
}

// 13 x 5: a width that is no multiple of 8, so that both edge masks are at work.
Picture Sprite() {
  // Colours run on by 4 from row to row and wrap at 16: at x = 5, y = 3 the sum is 17, stored as
  // 1. Row 4 starts at 16 and so repeats row 0.
  Picture picture(13, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 13; ++x) picture.at(x, y) = static_cast<std::uint8_t>((x + 4 * y) % 16);
  return picture;
}

// Its AND mask: 15 (kept) at the edges, 0 (cleared) inside.
Picture SpriteMask() {
  // It must have the size of Sprite, as one test puts both at the same place. After AND with this
  // and OR with the sprite, the inner 11 x 3 pixels show the sprite alone, while the border shows
  // background OR sprite.
  Picture mask(13, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 13; ++x) mask.at(x, y) = x == 0 || x == 12 || y == 0 || y == 4 ? 15 : 0;
  return mask;
}

// Turns an encoded block into the array form PutBlock takes. The buffer is sized in two-byte
// words, rounded up so that an odd last byte still has room: 44 bytes need 22 words, 45 would need
// 23.
runtime::ImageBuffer BufferOf(const std::vector<std::uint8_t>& block) {
  runtime::ImageBuffer buffer((block.size() + 1) / 2);
  std::copy(block.begin(), block.end(), buffer.bytes().begin());
  return buffer;
}

// The colour numbers in display memory, read plane by plane.
std::vector<std::uint8_t> Planes(const pc::Ega& ega) {
  // Sized in full beforehand, because the loop below writes by index. The order is row by row from
  // the top left, the same as in ColourNumbers, so the two vectors can be compared directly.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // One word holds the same byte of all four planes, plane 0 in the lowest eight bits. Pixel
      // (13, 2) is in word 2 * 80 + 1 = 161.
      const std::uint32_t word = ega.memory()[static_cast<std::size_t>(y * 80 + x / 8)];
      int colour = 0;
      // The leftmost pixel of a byte is its highest bit. For x = 13 the bit is 7 - 5 = 2 within
      // each plane, so plane 3 is tested at bit 26. Planes 0 and 3 set together give colour 1 + 8
      // = 9.
      for (int plane = 0; plane < 4; ++plane)
        if (word >> (8 * plane + 7 - x % 8) & 1) colour |= 1 << plane;
      pixels[static_cast<std::size_t>(y) * kWidth + x] = static_cast<std::uint8_t>(colour);
    }
  return pixels;
}

// One put as OnThePc replays it. The picture is held by value, so the list does not depend on the
// test's own pictures. The coordinates are narrowed to 16 bits on the call and have to fit there.
struct PutOnPc {
  Picture picture;
  int x, y;
  runtime::PutAction action;
};

// Holds one of two outcomes. After a clean run pixels is filled and both optionals are empty;
// after a refusal pixels stays empty and report is set. Check report before using the rest.
struct PcResult {
  std::vector<std::uint8_t> pixels;
  std::optional<std::string> report, why;  // of a refused put
};

// The pattern background put in two blocks with PSET (one BSAVE file holds at most 204 rows
// of it), then the puts, all by the PC's PutBlock.
PcResult OnThePc(const std::vector<PutOnPc>& puts) {
  // The host, the machine and the runtime are each built on the one before, so their order
  // matters; they are destroyed in reverse. A new set for each call means that no case sees the
  // screen of another.
  korvanel::testing::NullHost host;
  pc::PcConfig config;
  config.stdout_is_console = true;  // the report stays on the PC's screen
  pc::Pc machine(config, host);
  runtime::Runtime rt(machine);
  PcResult result;
  // A refused put ends the emulated program, which arrives here as a ProgramEnd exception. The
  // puts after it are therefore not run. The background is inside the try as well, so a failure
  // there would also come back as a report.
  try {
    rt.SetMode(9);
    rt.PutBlock(0, 0, BufferOf(EncodeBlock(Pattern(kWidth, 200))), runtime::PutPset);
    // The row of the put and the pattern's top must be the same 200. Otherwise this screen would
    // not match the single 640 x 350 picture that the tests hand to bax.
    rt.PutBlock(0, 200, BufferOf(EncodeBlock(Pattern(kWidth, 150, 200))), runtime::PutPset);
    // List order is drawing order, which matters as soon as puts overlap.
    for (const PutOnPc& put : puts)
      rt.PutBlock(static_cast<std::int16_t>(put.x), static_cast<std::int16_t>(put.y),
                  BufferOf(EncodeBlock(put.picture)), put.action);
  } catch (const pc::ProgramEnd&) {
    // The transcript and the reason are copied into the result here, while the machine and the
    // runtime still exist.
    result.report = machine.console_transcript();
    result.why = rt.block_refusal();
    return result;
  }
  result.pixels = Planes(machine.ega());
  return result;
}

// A PNG as colour numbers of the EGA's default palette.
std::vector<std::uint8_t> ColourNumbers(const std::filesystem::path& png) {
  const RgbaImage image = DecodePng(ReadBytes(png), kWidth, kHeight).value();
  EXPECT_EQ(image.width, kWidth);
  EXPECT_EQ(image.height, kHeight);
  // The position of an entry in this palette is its colour number. Going back from RGB to a number
  // works only while the entries all differ, since the search below takes the first match.
  const Palette palette = PaletteFrom(DefaultPaletteValues());
  std::vector<std::uint8_t> pixels;
  // Four bytes make a pixel, and the bound i + 3 keeps the reads inside the data. The alpha byte
  // is skipped, so transparency is not compared.
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    const Rgb rgb{image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
    const auto found = std::find(palette.begin(), palette.end(), rgb);
    // This has to be EXPECT: the fatal ASSERT macros cannot be used in a function that returns a
    // value. For an unknown colour the line after it stores the palette's size, a number past the
    // last colour.
    EXPECT_NE(found, palette.end()) << "a colour that is none of the sixteen";
    pixels.push_back(static_cast<std::uint8_t>(found - palette.begin()));
  }
  return pixels;
}

// The word for --action. With no default label a compiler can warn when an action is added without
// a case. PutPset leaves the switch and gets the final return, as would a value outside the
// enumeration.
const char* Word(runtime::PutAction action) {
  switch (action) {
    case runtime::PutOr:
      return "or";
    case runtime::PutAnd:
      return "and";
    case runtime::PutPreset:
      return "preset";
    case runtime::PutXor:
      return "xor";
    case runtime::PutPset:
      break;
  }
  return "pset";
}

// Runs each composition twice, by the tool from files and by OnThePc from the pictures in memory,
// then compares all 640 x 350 colour numbers.
TEST(PutTest, EveryPutIsThePcsOwn) {
  ScratchDir dir;
  WriteBytes(dir / "back.png", PngFromPicture(Pattern(kWidth, kHeight), {}).value());
  WriteBytes(dir / "SPRITE.BAX", ImageFileBytes(Sprite()).value());
  WriteBytes(dir / "MASK.BAX", ImageFileBytes(SpriteMask()).value());
  // Ties the file bax reads to the picture the PC puts. Both must come from the same function, or
  // the comparison would mean nothing.
  const struct Named {
    std::string file;
    Picture picture;
  } sprite{"SPRITE.BAX", Sprite()}, mask{"MASK.BAX", SpriteMask()};
  // Points at sprite or mask above, which therefore have to stay alive and in place as long as the
  // cases do.
  struct Put {
    const Named* picture;
    int x, y;
    runtime::PutAction action;
  };
  using runtime::PutAnd, runtime::PutOr, runtime::PutPreset, runtime::PutPset, runtime::PutXor;
  // The x values vary the place within a byte: at 0 or 8 the 13 pixels touch two bytes, at 7 they
  // cover places 7 to 19 and touch three. The edge cases end exactly on column 639 or row 349. In
  // the overlapping case the puts share columns 55 to 62 and rows 52 to 54, where swapping them
  // would change the result.
  const struct Case {
    const char* name;
    std::vector<Put> puts;
  } cases[] = {
      {"pset at 0", {{&sprite, 0, 0, PutPset}}},
      {"preset at 1", {{&sprite, 1, 20, PutPreset}}},
      {"and at 7", {{&sprite, 7, 40, PutAnd}}},
      {"or at 8", {{&sprite, 8, 60, PutOr}}},
      {"xor at 1", {{&sprite, 1, 80, PutXor}}},
      {"xor at 7", {{&sprite, 7, 100, PutXor}}},
      {"and at 1", {{&sprite, 1, 120, PutAnd}}},
      {"or at 7", {{&sprite, 7, 140, PutOr}}},
      {"preset at 8", {{&sprite, 8, 160, PutPreset}}},
      {"right edge", {{&sprite, kWidth - 13, 10, PutXor}}},
      {"bottom edge", {{&sprite, 301, kHeight - 5, PutOr}}},
      {"bottom right corner", {{&sprite, kWidth - 13, kHeight - 5, PutPreset}}},
      {"mask, then the picture", {{&mask, 203, 77, PutAnd}, {&sprite, 203, 77, PutOr}}},
      {"overlapping, in order", {{&sprite, 50, 50, PutPset}, {&sprite, 55, 52, PutXor}}},
      {"xor twice", {{&sprite, 99, 9, PutXor}, {&sprite, 99, 9, PutXor}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"put", (dir / "back.png").string()};
    std::vector<PutOnPc> on_pc;
    // One loop fills both lists, so the tool and the PC get the same puts in the same order.
    for (const Put& put : c.puts) {
      args.insert(args.end(), {(dir / put.picture->file).string(), "--at",
                               std::to_string(put.x) + "," + std::to_string(put.y), "--action",
                               Word(put.action)});
      on_pc.push_back({put.picture->picture, put.x, put.y, put.action});
    }
    // The output name has to come last; bax refuses a command line with options after it, apart
    // from --basic.
    args.push_back((dir / "out.png").string());
    const auto run = RunTool(args);
    // Fatal on purpose: all cases write the same out.png, so going on after a failed run could
    // compare the picture of the case before.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const PcResult wanted = OnThePc(on_pc);
    // The report is dereferenced only when the assertion fails, and then it holds a value.
    ASSERT_FALSE(wanted.report) << *wanted.report;
    EXPECT_EQ(ColourNumbers(dir / "out.png"), wanted.pixels);
  }
}

// Each case leaves the screen by at least one pixel. The tool must stop with the same error and
// reason as OnThePc, name the put by its number, and leave no output.
TEST(PutTest, APutThePcRefusesIsRefusedInItsWordsAndNothingIsWritten) {
  ScratchDir dir;
  WriteBytes(dir / "back.png", PngFromPicture(Pattern(kWidth, kHeight), {}).value());
  WriteBytes(dir / "SPRITE.BAX", ImageFileBytes(Sprite()).value());
  // The sprite is 13 x 5, so x = 640 - 12 = 628 reaches column 640, one past the last, and y = 346
  // reaches row 350. In the last case only the middle put is off the screen, which shows that the
  // number counts puts from 1.
  const struct Case {
    const char* name;
    std::vector<std::pair<int, int>> places;
    std::size_t refused;  // from 1
  } cases[] = {
      {"one past the right edge", {{kWidth - 12, 0}}, 1},
      {"one past the bottom edge", {{0, kHeight - 4}}, 1},
      {"left of the screen", {{-1, 0}}, 1},
      {"above the screen", {{0, -1}}, 1},
      {"the second of three", {{10, 10}, {kWidth, 10}, {20, 20}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"put", (dir / "back.png").string()};
    std::vector<PutOnPc> on_pc;
    for (const auto& [x, y] : c.places) {
      // No --action is given, so bax uses its default, pset; the PC's list has to name PutPset to
      // match.
      args.insert(args.end(), {(dir / "SPRITE.BAX").string(), "--at",
                               std::to_string(x) + "," + std::to_string(y)});
      on_pc.push_back({Sprite(), x, y, runtime::PutPset});
    }
    args.push_back((dir / "out.png").string());
    const auto run = RunTool(args);
    // Status 1 is for a well-formed command that could not be carried out. Mistakes in the command
    // line itself give 2, as tested further down.
    EXPECT_EQ(run.status, 1);
    const PcResult wanted = OnThePc(on_pc);
    ASSERT_TRUE(wanted.report);
    // The report's address names the call, which is another one on the test's PC.
    const std::string report = wanted.report->substr(2, wanted.report->find(" at address") - 2);
    // substr takes a length, not an end. The expected text has 36 characters after the two that
    // are dropped, so " at address" is found at 38 and the length is 38 - 2 = 36.
    EXPECT_EQ(report, "Error 05 occurred in module KORVANEL");
    EXPECT_NE(run.err.find("bax: put " + std::to_string(c.refused) + " ("), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(report + " at address "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(*wanted.why), std::string::npos) << run.err;
    // This holds for every case only because none of them succeeds: the scratch folder is shared,
    // and one written out.png would stay for the rest.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
  }
}

// Each of the backgrounds bax takes, under a picture XORed twice, which leaves it as it was.
TEST(PutTest, BackgroundsAreTheScreenTheyName) {
  ScratchDir dir;
  const Picture top = Pattern(kWidth, 200);
  WriteBytes(dir / "TOP.BAX", ImageFileBytes(top).value());
  WriteBytes(dir / "SMALL.BAX", ImageFileBytes(Sprite()).value());
  WriteBytes(dir / "back.png", PngFromPicture(Pattern(kWidth, kHeight), {}).value());
  WriteBytes(dir / "SPRITE.BAX", ImageFileBytes(Sprite()).value());
  // The expected screen for a block used as background: the block at (0, 0), the remainder as a
  // new Picture starts out. The picture must not be larger than the screen, as the loops do not
  // clip.
  const auto at_top_left = [](const Picture& picture) {
    Picture screen(kWidth, kHeight);
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) screen.at(x, y) = picture.at(x, y);
    return screen.pixels;
  };
  // A bare number is a fill colour, a PNG covers the whole screen, and a block file may be smaller
  // than it.
  const struct Case {
    std::string background;
    std::vector<std::uint8_t> pixels;
  } cases[] = {
      {"0", Picture(kWidth, kHeight, 0).pixels},
      {"13", Picture(kWidth, kHeight, 13).pixels},
      {(dir / "back.png").string(), Pattern(kWidth, kHeight).pixels},
      {(dir / "TOP.BAX").string(), at_top_left(top)},
      {(dir / "SMALL.BAX").string(), at_top_left(Sprite())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.background);
    const std::string sprite = (dir / "SPRITE.BAX").string();
    // XOR with the same value twice restores a pixel: 13 XOR 6 is 11, and 11 XOR 6 is 13. Any
    // difference in the output thus comes from how the background was read or drawn.
    const auto run = RunTool({"put", c.background, sprite, "--at", "3,4", "--action", "xor", sprite,
                              "--at", "3,4", "--action", "xor", (dir / "out.png").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ColourNumbers(dir / "out.png"), c.pixels);
  }
}

// --screen N is the screen the headless run shows at wait N, kept in docs/screens/.
TEST(PutTest, TheTutorialsScreensAreItsShots) {
  // The skip leaves the whole test, so the checks for a missing or empty folder further down do
  // not run either.
  if (!korvanel::testing::AssetsExist()) GTEST_SKIP() << "no pictures in assets/ yet";
  ScratchDir dir;
  WriteBytes(dir / "SPRITE.BAX", ImageFileBytes(Sprite()).value());
  const std::string sprite = (dir / "SPRITE.BAX").string();
  for (const char* wait : {"1", "7", "13"}) {
    SCOPED_TRACE(wait);
    // put demands at least one picture, so the sprite is XORed twice at one place to leave the
    // screen unchanged.
    const auto run =
        RunTool({"put", "--screen", wait, "--dir", korvanel::testing::AssetDir().string(), sprite,
                 "--at", "600,300", "--action", "xor", sprite, "--at", "600,300", "--action", "xor",
                 (dir / "out.png").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The shots have two-digit names. For a one-character string wait[1] is the terminating zero,
    // so "7" becomes 07.png while "13" stays 13.png.
    const std::string shot = std::string(wait[1] == 0 ? "0" : "") + wait + ".png";
    EXPECT_EQ(
        ColourNumbers(dir / "out.png"),
        ColourNumbers(std::filesystem::path(KORVANEL_SOURCE_DIR) / "docs" / "screens" / shot));
  }
  // The last shot's output is still there and has to go, or the final check that nothing was
  // written would fail.
  std::filesystem::remove(dir / "out.png");
  // The folder "none" is never created, so bax itself complains about --dir. The folder "empty"
  // below does exist; there the program starts and fails with BASIC's error 53, file not found,
  // and bax adds which file.
  const auto missing = RunTool({"put", "--screen", "3", "--dir", (dir / "none").string(), sprite,
                                "--at", "0,0", (dir / "out.png").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("--dir " + (dir / "none").string() + ": "), std::string::npos)
      << missing.err;
  std::filesystem::create_directories(dir / "empty");
  const auto empty = RunTool({"put", "--screen", "3", "--dir", (dir / "empty").string(), sprite,
                              "--at", "0,0", (dir / "out.png").string()});
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.err.find("Error 53 occurred in module KORVANEL"), std::string::npos) << empty.err;
  EXPECT_NE(empty.err.find("KORVANEL.BAX is not in "), std::string::npos) << empty.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
}

TEST(PutTest, BasicPrintsTheProgramThatDoesTheSame) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "other");
  WriteBytes(dir / "SPRITE.BAX", ImageFileBytes(Sprite()).value());
  WriteBytes(dir / "MASK.BAX", ImageFileBytes(SpriteMask()).value());
  // The same file name in another folder, with another picture in it: the listing must tell the
  // two apart.
  WriteBytes(dir / "other" / "SPRITE.BAX", ImageFileBytes(SpriteMask()).value());
  const std::string sprite = (dir / "SPRITE.BAX").string();
  // Several rules in one command: -0 is printed as 0, --action=or works like the two-word form, a
  // put without an action becomes PSET, and --basic may follow the output name. The first
  // SPRITE.BAX is used twice but loaded once, while its namesake from the other folder gets the
  // array SPRITE2%.
  const auto run = RunTool({"put",
                            "4",
                            (dir / "MASK.BAX").string(),
                            "--at",
                            "9,-0",
                            "--action",
                            "and",
                            sprite,
                            "--at",
                            "9,0",
                            "--action=or",
                            sprite,
                            "--at",
                            "30,40",
                            (dir / "other" / "SPRITE.BAX").string(),
                            "--at",
                            "1,2",
                            "--action",
                            "preset",
                            (dir / "out.png").string(),
                            "--basic"});
  ASSERT_EQ(run.status, 0) << run.err;
  // 4 + 5 rows of 4 plane rows of 2 bytes: 44 bytes, 22 words.
  EXPECT_EQ(run.out,
            "SCREEN 9\n"
            "LINE (0, 0)-(639, 349), 4, BF\n"
            "DIM MASK%(22)\n"
            "DEF SEG = VARSEG(MASK%(0))\n"
            "BLOAD \"MASK.BAX\", VARPTR(MASK%(0))\n"
            "DEF SEG\n"
            "DIM SPRITE%(22)\n"
            "DEF SEG = VARSEG(SPRITE%(0))\n"
            "BLOAD \"SPRITE.BAX\", VARPTR(SPRITE%(0))\n"
            "DEF SEG\n"
            "DIM SPRITE2%(22)\n"
            "DEF SEG = VARSEG(SPRITE2%(0))\n"
            "BLOAD \"SPRITE.BAX\", VARPTR(SPRITE2%(0))\n"
            "DEF SEG\n"
            "PUT (9, 0), MASK%, AND\n"
            "PUT (9, 0), SPRITE%, OR\n"
            "PUT (30, 40), SPRITE%, PSET\n"
            "PUT (1, 2), SPRITE2%, PRESET\n");

  // With a block as background there is no LINE statement. The block is loaded and PUT at (0, 0)
  // before the first picture's DIM, and that order is what the search text fixes.
  WriteBytes(dir / "TOP.BAX", ImageFileBytes(Pattern(kWidth, 200)).value());
  const auto on_block = RunTool({"put", (dir / "TOP.BAX").string(), sprite, "--at", "0,0",
                                 (dir / "out.png").string(), "--basic"});
  ASSERT_EQ(on_block.status, 0) << on_block.err;
  EXPECT_NE(on_block.out.find("BLOAD \"TOP.BAX\", VARPTR(TOP%(0))\nDEF SEG\nPUT (0, 0), TOP%, "
                              "PSET\nDIM SPRITE%(22)\n"),
            std::string::npos)
      << on_block.out;
}

TEST(PutTest, PicturesOfOtherScreensAreRefusedByName) {
  ScratchDir dir;
  // The values go beyond the EGA's 16 colours: pixel 1 is 37, and pixel 7 is 259 % 256 = 3. As 37
  // is odd, the 200 pixels are all different.
  Picture wide(20, 10);
  for (std::size_t i = 0; i < wide.pixels.size(); ++i)
    wide.pixels[i] = static_cast<std::uint8_t>(i * 37 % 256);
  WriteBytes(dir / "VGA.BAX", ImageFileBytes(wide, *FindKind("vga256")).value());
  WriteBytes(dir / "SPRITE.BAX", ImageFileBytes(Sprite()).value());
  WriteBytes(dir / "TEXT.BAX",
             ImageFileBytes(Picture(kWidth, kHeight), *FindKind("text80"), pc::kFont8x14).value());
  // The kind comes from --mode where it is given: SPRITE.BAX is refused as cga2 though it was
  // written as an EGA block. TEXT.BAX is recognised without the option. Pictures and backgrounds
  // are both covered.
  const struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"0", (dir / "VGA.BAX").string(), "--mode", "vga256", "--at", "0,0"},
       "VGA.BAX: bax put draws on the EGA's 640x350 16-colour screen; a vga256 block belongs to "
       "SCREEN 13"},
      {{"0", (dir / "SPRITE.BAX").string(), "--mode", "cga2", "--at", "0,0"},
       "a cga2 block belongs to SCREEN 2"},
      {{(dir / "VGA.BAX").string(), "--mode", "vga256", (dir / "SPRITE.BAX").string(), "--at",
        "0,0"},
       "a vga256 block belongs to SCREEN 13"},
      {{"0", (dir / "TEXT.BAX").string(), "--at", "0,0"},
       "TEXT.BAX: bax put draws on the EGA's 640x350 16-colour screen; a text80 screen dump "
       "belongs to SCREEN 0"},
      {{(dir / "TEXT.BAX").string(), (dir / "SPRITE.BAX").string(), "--at", "0,0"},
       "a text80 screen dump belongs to SCREEN 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<std::string> args{"put"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back((dir / "out.png").string());
    const auto run = RunTool(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
  }
}

TEST(PutTest, ABadCommandLineNamesWhatIsWrong) {
  ScratchDir dir;
  WriteBytes(dir / "P.BAX", ImageFileBytes(Sprite()).value());
  const std::string p = (dir / "P.BAX").string(), out = (dir / "out.png").string();
  // The arguments are complete apart from "put", output name included, because some cases leave
  // that out or misplace it. The error is only a part of the message, enough to show which rule
  // was broken; 40000, for one, is over the 32767 limit of --at.
  const struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"0", p, out}, "P.BAX: give --at X,Y after it"},
      {{"0", p, "--at", "1", out},
       "--at takes X,Y, two whole numbers from -32768 to 32767, not '1'"},
      {{"0", p, "--at", "0,40000", out}, "--at takes X,Y"},
      {{"0", p, "--at"}, "--at takes X,Y"},
      {{"0", "--at", "1,1", p, out}, "--at follows a picture"},
      {{"--at", "1,1", "0", p, out}, "--at follows the picture it places"},
      {{"0", p, "--at", "1,1", out, "--action", "or"}, "give OUT.png last"},
      {{"0", p, "--at", "1,1", "--at", "2,2", out}, "--at is given twice for " + p},
      {{"0", p, "--at", "1,1", "--action", "nand", out},
       "--action takes pset, preset, and, or or xor, not 'nand'"},
      {{"0", p, "--at", "1,1", "--mode", "ega17", out}, "--mode takes ega16, "},
      {{"0", p, "--at", "1,1", "--bogus", out}, "unknown option --bogus"},
      {{"0", p, "--at", "1,1", "--basic=yes", out}, "--basic takes no value"},
      {{"16", p, "--at", "1,1", out}, "BACKGROUND 16 is no colour"},
      {{"3", "--mode", "ega16", p, "--at", "1,1", out}, "--mode reads a file"},
      {{"0", p, "--at", "1,1"}, "put takes BACKGROUND, one or more PICTUREs"},
      {{"--screen", "0", p, "--at", "1,1", out}, "--screen takes a whole number from 1 to 13"},
      {{"--screen", "2", "--screen", "3", p, "--at", "1,1", out}, "--screen is given twice"},
      {{"--screen", "2", "0", p, "--at", "1,1", out}, "the first name is a picture"},
      {{"--dir", "x", "0", p, "--at", "1,1", out}, "--dir names the folder"},
      {{"0", p, "--at", "1,1", "-", "--basic"}, "--basic prints its lines to standard output"},
      {{"-", "-", "--at", "1,1", out}, "- (standard input) is read once"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"put"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.error);
    const auto run = RunTool(args);
    // Status 2 marks a mistake in the command line, as opposed to 1 for a put or a file that is
    // refused.
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.starts_with("bax: ")) << run.err;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_TRUE(run.err.ends_with("; see bax put --help\n")) << run.err;
    // Together with the ending checked above, a single newline means the whole message is one
    // line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
  }
}

// Help goes to standard output with status 0, and both ways of asking for it must print the same
// text.
TEST(PutTest, HelpAndTheListOfCommandsNameIt) {
  const auto help = RunTool({"put", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: bax put BACKGROUND PICTURE --at X,Y")) << help.out;
  for (const char* option :
       {"--screen N", "--dir DIR", "--basic", "--at X,Y", "--action ACTION", "--mode KIND"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  // The line break and the two spaces tie the match to an entry in the command list, not to the
  // word somewhere in a sentence.
  EXPECT_NE(RunTool({"--help"}).out.find("\n  put "), std::string::npos);
  EXPECT_EQ(RunTool({"--help", "put"}).out, help.out);
  // A name that merely begins with a command is not taken for it; the error lists the commands
  // there are.
  EXPECT_NE(RunTool({"putt"}).err.find("the commands are info, topng, frompng, view and put"),
            std::string::npos);
}

}  // namespace
}  // namespace korvanel::bax
