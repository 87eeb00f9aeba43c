// Every file of the collection of image files that real programs saved for the other screen
// modes (256 colours, CGA, Tandy, text, palettes), read as its manifest says the program
// that loads it uses it: the kind the guess names, the pictures and their sizes, what the
// report says of the file's tolerances, and a few known pixels of each kind. Skips when the
// collection is not there.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "bax/bax_test_support.hpp"
#include "image/guess.hpp"
#include "image/kind.hpp"
#include "image/png_io.hpp"

namespace korvanel::bax {
namespace {

using namespace image;

namespace fs = std::filesystem;

// The kind a manifest row describes, from its kind and SCREEN cells.
std::string ExpectedKind(const std::string& kind, const std::string& screen) {
  if (kind.find("4-bpp GET block") != std::string::npos) return "tandy16";
  if (kind.find("SCREEN 13 GET block") != std::string::npos ||
      kind.find("sheet of SCREEN 13") != std::string::npos)
    return "vga256";
  if (kind.find("A000 SCREEN 13") != std::string::npos) return "vga256-screen";
  if (kind.find("text screen") != std::string::npos) return "text80";
  if (kind.find("palette") != std::string::npos) return "palette";
  if (screen.find("160x200x16") != std::string::npos) return "tandy160-screen";
  if (screen.find("320x200x16") != std::string::npos) return "tandy320-screen";
  if (screen.find("CGA 320x200x4") != std::string::npos) return "cga4-screen";
  return "unknown: " + kind + " / " + screen;
}

// Files whose row names a mode their pixels refute. Read as the Tandy's 320 x 200 sixteen
// colours these two are noise; read as its 640 x 200 four colours (two bit planes in each
// pair of bytes, the same 32 KB) their titles, "Alpine Vista" and "Islands of the Pacific",
// stand in the 8 x 8 font over wire-frame landscapes (the known pixels below are of the
// title's first letter). Their program is kept tokenized, its SCREEN line not quoted.
const std::map<std::string, std::string> kPixelsSay{{"ALPINE.PIC", "tandy640-screen"},
                                                    {"OCEAN.PIC", "tandy640-screen"}};

// Pixels of each kind as the programs show them: the flag's blue canton, a star and its red
// and white stripes; the Pepsi globe's two halves; the text screen's grey lettering; the
// landscapes' titles.
struct KnownPixel {
  const char* file;
  std::size_t image;
  int x, y;
  int colour;
};
constexpr KnownPixel kKnownPixels[] = {
    {"FLAG.DAT", 0, 1, 1, 1},           {"FLAG.DAT", 0, 3, 3, 15},
    {"FLAG.DAT", 0, 30, 1, 4},          {"FLAG.DAT", 0, 30, 4, 15},
    {"FLAG.DAT", 0, 1, 25, 4},          {"FLAG.DAT", 0, 0, 0, 0},
    {"PEPSI.PIC", 0, 160, 42, 2},       {"PEPSI.PIC", 0, 160, 75, 1},
    {"PEPSI.PIC", 0, 0, 0, 0},          {"TOAD.SPR", 0, 0, 15, 9},
    {"TOAD.SPR", 0, 80, 100, 3},        {"MONTN.PIC", 0, 1, 0, 11},
    {"MONTN.PIC", 0, 160, 100, 15},     {"DALEK.TAN", 0, 0, 0, 4},
    {"BORDER1.TIL", 0, 0, 0, 116},      {"BORDER1.TIL", 0, 10, 10, 117},
    {"NWSE.FNT", 3, 10, 10, 52},        {"CAR.SPR", 1, 0, 0, 255},
    {"QBINVADE.SPR", 44, 18, 4, 199},   {"joyback1.bin", 0, 110, 37, 254},
    {"joyback1.bin", 0, 160, 100, 112}, {"TITLE.CLP", 0, 2, 2, 12},
    {"MEN.CLP", 0, 22, 2, 4},           {"EBS.MF0", 0, 1, 3, 7},
    {"test.scr", 0, 16, 14, 10},        {"test.scr", 0, 0, 0, 1},
    {"ALPINE.PIC", 0, 27, 8, 3},        {"ALPINE.PIC", 0, 28, 12, 3},
    {"ALPINE.PIC", 0, 32, 12, 0},       {"OCEAN.PIC", 0, 28, 12, 3},
    {"OCEAN.PIC", 0, 31, 12, 0},
};

TEST(RealWorldModesTest, EveryFileIsReadAsTheProgramThatLoadsItUsesIt) {
  const fs::path collection = testing::SharedCollection("realworld-bsave-modes");
  if (!fs::exists(collection / "MANIFEST.md"))
    GTEST_SKIP() << testing::NoSharedCollection(collection);
  // | File | Source | Licence | Kind | SCREEN | seg:off | length | File | w x h | needs |
  //   length == needs? | How the program uses it |
  const auto rows = testing::ManifestRows(collection / "MANIFEST.md");
  ASSERT_EQ(rows.size(), 43u);
  testing::ScratchDir dir;
  const std::regex size_pattern(R"((\d+)x(\d+).*)");
  const std::regex blocks_pattern(R"((\d+)\.00 blocks)");
  std::map<std::string, Reading> readings;
  for (const auto& row : rows) {
    ASSERT_GE(row.size(), 11u);
    const std::string& file = row[0];
    SCOPED_TRACE(file);
    const std::string name = fs::path(file).filename().string();
    const std::string kind =
        kPixelsSay.count(name) ? kPixelsSay.at(name) : ExpectedKind(row[3], row[4]);
    const std::string path = (collection / file).string();

    const auto info = testing::RunTool({"info", path});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_TRUE(testing::NamesKind(info.out, kind)) << "the manifest says " << kind << ":\n"
                                                    << info.out;
    EXPECT_NE(info.out.find("segment 0x" + row[5].substr(0, 4) + ", offset 0x" + row[5].substr(5)),
              std::string::npos)
        << info.out;
    if (row[7].find("0x1A") != std::string::npos) {
      EXPECT_NE(info.out.find("the end-of-file mark"), std::string::npos) << info.out;
    }
    if (row[11].find("SEGMENT passed as LENGTH") != std::string::npos ||
        row[11].find("length &HB800") != std::string::npos) {
      EXPECT_NE(info.out.find("the length field holds the segment"), std::string::npos) << info.out;
    }

    // Its pictures: one a block of a sheet, or the one screen, each of its size.
    std::smatch match;
    const std::size_t blocks = std::regex_match(row[10], match, blocks_pattern)
                                   ? static_cast<std::size_t>(std::stoi(match[1]))
                                   : 1;
    const fs::path out = dir / file.substr(0, file.find('/'));
    fs::create_directories(out);
    const auto drawn = testing::RunTool({"topng", "--out-dir", out.string(), path});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const bool short_block = row[10].find("SHORT") != std::string::npos;
    EXPECT_EQ(drawn.err.find("warning") != std::string::npos, short_block) << drawn.err;
    const Guess guess = GuessKind(ReadBsaveFile(path).value(), testing::WithFont()).value();
    EXPECT_EQ(guess.reading.images.size(), blocks);
    // The rule info states is the one that chose: the fewest bits, the cheapest reading.
    if (guess.guessed) {
      EXPECT_EQ(guess.rule == "the fewest bits", guess.candidates.front().kind == guess.kind)
          << guess.rule;
    }
    const fs::path first = out / (blocks == 1 ? name + ".png" : name + "-1.png");
    ASSERT_TRUE(fs::exists(first));
    EXPECT_TRUE(blocks == 1 || fs::exists(out / (name + "-" + std::to_string(blocks) + ".png")));
    const RgbaImage image = DecodePng(testing::ReadBytes(first), 640, 480).value();
    if (std::regex_match(row[8], match, size_pattern)) {
      EXPECT_EQ(image.width, std::stoi(match[1]));
      EXPECT_EQ(image.height, std::stoi(match[2]));
    } else {
      const ScreenShape screen = FindKind(kind)->screen();
      EXPECT_EQ(kind == "palette" ? 160 : screen.width, image.width);
      EXPECT_EQ(kind == "palette" ? 160 : screen.height, image.height);
    }
    readings[name] = guess.reading;
  }
  for (const KnownPixel& known : kKnownPixels) {
    SCOPED_TRACE(std::string(known.file) + " " + std::to_string(known.x) + "," +
                 std::to_string(known.y));
    ASSERT_TRUE(readings.count(known.file));
    const Reading& reading = readings[known.file];
    ASSERT_LT(known.image, reading.images.size());
    EXPECT_EQ(reading.images[known.image].picture.at(known.x, known.y), known.colour);
  }
}

}  // namespace
}  // namespace korvanel::bax
