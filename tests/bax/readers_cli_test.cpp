// The command line over what programs really saved: info --brief, the planes of one picture
// joined by topng and noticed by info, parts of screens drawn as their rows or on the whole
// screen, --out-dir made when missing and --keep-folders, PNG names that would replace
// another file, frompng --basic with a mask, refusals that name the evidence, and each
// command's help.
#include <gtest/gtest.h>

#include <algorithm>

#include "bax/bax_test_support.hpp"
#include "image/convert.hpp"
#include "image/packed_block.hpp"
#include "image/png_io.hpp"

namespace korvanel::bax {
namespace {

using namespace image;

using testing::MakePng;
using testing::ReadBytes;
using testing::RunTool;
using testing::ScratchDir;
using testing::WriteBytes;

// A 16-colour picture whose every colour shows in its own band.
Picture Bands(int width, int height) {
  Picture picture(width, height);
  // At 640x350 the top 50 rows run through colours 0 to 15, 40 pixels each, and each 50 rows
  // further down start one colour later: (0, 0) is 0, (600, 0) is 15, (600, 50) is 16 % 16 = 0. A
  // picture within 40x50, as several tests use, is colour 0 all over.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.at(x, y) = static_cast<std::uint8_t>((x / 40 + y / 50) % 16);
  return picture;
}

// Plane p of a 16-colour picture as a program saves it from A000, 80 bytes a row.
std::vector<std::uint8_t> PlaneFile(const Picture& picture, int p) {
  Picture bits(picture.width, picture.height);
  // The shift binds before the &, so this is bit p of the colour number: colour 8 gives 1 in plane
  // 3 and 0 in planes 0 to 2.
  for (std::size_t i = 0; i < bits.pixels.size(); ++i)
    bits.pixels[i] = static_cast<std::uint8_t>(picture.pixels[i] >> p & 1);
  const std::vector<std::uint8_t> block = EncodePackedBlock(bits, 1);
  // The first 4 bytes, the block's width and height words, are dropped because display memory
  // holds rows alone: 640x350 leaves 350 * 80 = 28000 bytes. Segment and offset are the same for
  // all p, so the BSAVE header does not tell one plane from another.
  return SerializeBsave(0xA000, 0, std::vector<std::uint8_t>(block.begin() + 4, block.end()))
      .value();
}

// The colour numbers of a PNG bax wrote, through the palette of the kind (the first of two
// entries of one colour).
Picture Shown(const std::filesystem::path& png, const char* kind) {
  const Palette palette = FindKind(kind)->DefaultPalette({});
  const RgbaImage image = DecodePng(ReadBytes(png), 640, 480).value();
  Picture picture(image.width, image.height);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    // Colours are matched by exact red, green and blue; the alpha byte is passed over. The kind
    // must be the one the PNG was drawn as, or the numbers found belong to another palette.
    const Rgb colour{image.rgba[i * 4], image.rgba[i * 4 + 1], image.rgba[i * 4 + 2]};
    picture.pixels[i] = static_cast<std::uint8_t>(
        std::find(palette.begin(), palette.end(), colour) - palette.begin());
  }
  return picture;
}

std::vector<std::string> Names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  // Folders themselves are left out, so an empty one leaves no trace in the list. A dir that does
  // not exist throws here, which fails the test.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    if (entry.is_regular_file())
      names.push_back(entry.path().lexically_relative(dir).generic_string());
  // Directory iteration has no fixed order, so the names are sorted before they are compared with
  // a literal list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReadersCliTest, ThePlanesOfOnePictureAreJoinedAndNoticedBesideEachOther) {
  ScratchDir dir;
  const Picture picture = Bands(640, 350);
  std::vector<std::string> planes;
  for (int p = 0; p < 4; ++p) {
    const std::string name = (dir / ("TITLE.BP" + std::to_string(p))).string();
    WriteBytes(name, PlaneFile(picture, p));
    planes.push_back(name);
  }
  const auto info = RunTool({"info", planes[1]});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("kind: ega16-plane (guessed)"), std::string::npos) << info.out;
  // The map mask has one bit a plane, so plane 1 is 1 << 1 = 2.
  EXPECT_NE(info.out.find("OUT &H3C5, 2 (the map mask of plane 1)"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("the other planes' files lie beside it: TITLE.BP0, TITLE.BP2, "
                          "TITLE.BP3; bax topng TITLE.BP0 TITLE.BP1 TITLE.BP2 TITLE.BP3 "
                          "TITLE.BP.png joins them"),
            std::string::npos)
      << info.out;

  // Alone, its plane in two colours; together, given in any order, the picture.
  ASSERT_EQ(RunTool({"topng", planes[3], (dir / "one.png").string()}).status, 0);
  const Picture one = Shown(dir / "one.png", "ega16-plane");
  // The bands start at colour 0, whose bit 3 is clear, while x = 320 lies in band 320 / 40 = 8,
  // the first with bit 3 set.
  EXPECT_EQ(one.at(0, 0), 0);
  EXPECT_EQ(one.at(8 * 40, 0), 1);  // colour 8
  // The planes come as 2, 0, 3, 1, so joining them by their place on the command line would mix up
  // the colour bits and fail the comparison below.
  const auto joined =
      RunTool({"topng", planes[2], planes[0], planes[3], planes[1], (dir / "joined.png").string()});
  ASSERT_EQ(joined.status, 0) << joined.err;
  EXPECT_EQ(Shown(dir / "joined.png", "ega16"), picture);
  // Files that are no planes are not joined.
  WriteBytes(dir / "BLOCK.BAX", ImageFileBytes(Bands(16, 16)).value());
  // One real plane with one whole picture: the refusal has to name the file that does not fit, and
  // must come before a PNG is written.
  const auto mixed =
      RunTool({"topng", planes[0], (dir / "BLOCK.BAX").string(), (dir / "mixed.png").string()});
  EXPECT_EQ(mixed.status, 1);
  EXPECT_NE(mixed.err.find("BLOCK.BAX: read as ega16, not as one plane"), std::string::npos)
      << mixed.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "mixed.png"));

  // Under --out-dir the planes given together make one PNG beside the others.
  const auto out = RunTool({"topng", "--out-dir", (dir / "out").string(), planes[0], planes[1],
                            planes[2], planes[3], (dir / "BLOCK.BAX").string()});
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(Names(dir / "out"), (std::vector<std::string>{"BLOCK.BAX.png", "TITLE.BP.png"}));
  EXPECT_EQ(Shown(dir / "out" / "TITLE.BP.png", "ega16"), picture);
}

TEST(ReadersCliTest, APartOfAScreenIsDrawnAsItsRowsOrOnTheWholeScreen) {
  ScratchDir dir;
  Picture screen(320, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) screen.at(x, y) = static_cast<std::uint8_t>(1 + y % 15);
  const std::vector<std::uint8_t> memory = FindKind("vga256-screen")->Write(screen, {})->data;
  // At 320 bytes a row, 0x1680 = 5760 is the start of row 18, and 19840 bytes are 62 rows, so the
  // strip holds rows 18 to 79.
  WriteBytes(dir / "STRIP.BIN",
             SerializeBsave(0xA000, 0x1680,
                            std::vector<std::uint8_t>(memory.begin() + 0x1680,
                                                      memory.begin() + 0x1680 + 19840))
                 .value());
  const std::string strip = (dir / "STRIP.BIN").string();
  ASSERT_EQ(RunTool({"topng", strip, (dir / "rows.png").string()}).status, 0);
  const Picture rows = Shown(dir / "rows.png", "vga256-screen");
  EXPECT_EQ(rows.height, 62);
  // Drawn as its rows, the strip's own first row is row 0 of the PNG, which is row 18 of the
  // screen, colour 1 + 18 % 15 = 4.
  EXPECT_EQ(rows.at(0, 0), screen.at(0, 18));
  ASSERT_EQ(RunTool({"topng", "--whole-screen", strip, (dir / "whole.png").string()}).status, 0);
  const Picture whole = Shown(dir / "whole.png", "vga256-screen");
  EXPECT_EQ(whole.height, 200);
  // Rows 17 and 80 lie just outside the strip and 18 and 79 are its first and last, so a shift of
  // one row either way is caught.
  EXPECT_EQ(whole.at(5, 17), 0);
  EXPECT_EQ(whole.at(5, 18), screen.at(5, 18));
  EXPECT_EQ(whole.at(5, 79), screen.at(5, 79));
  EXPECT_EQ(whole.at(5, 80), 0);
  const auto info = RunTool({"info", "-1", strip});
  EXPECT_EQ(info.out, strip + ": vga256-screen, 320x62, rows 18 to 79 of 200, guessed\n");
}

TEST(ReadersCliTest, BriefInfoIsOneLineAFile) {
  ScratchDir dir;
  std::vector<std::uint8_t> sheet;
  for (int i = 0; i < 3; ++i) {
    const std::vector<std::uint8_t> block = EncodeBlock(Bands(20, 10));
    sheet.insert(sheet.end(), block.begin(), block.end());
  }
  WriteBytes(dir / "SHEET.BAX", SerializeBsave(kArraySegment, 0, sheet).value());
  std::vector<std::uint8_t> colours;
  // Each value is an INTEGER, low byte first with a high byte of 0. 48 values in threes make 16
  // colours, and 47, the largest, stays within the 0-63 of a VGA palette.
  for (int i = 0; i < 48; ++i) colours.insert(colours.end(), {static_cast<std::uint8_t>(i), 0});
  WriteBytes(dir / "SIXTEEN.PAL", SerializeBsave(0x7398, 0, colours).value());
  WriteBytes(dir / "BAD.BAX", {'n', 'o'});
  // The bad file stands between two good ones: its error goes to err and sets the status, yet the
  // file after it still gets its line.
  const auto run = RunTool({"info", "--brief", (dir / "SHEET.BAX").string(),
                            (dir / "BAD.BAX").string(), (dir / "SIXTEEN.PAL").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, (dir / "SHEET.BAX").string() + ": ega16, 20x10, 3 blocks, guessed\n" +
                         (dir / "SIXTEEN.PAL").string() + ": palette, 16 colours\n");
  EXPECT_NE(run.err.find("BAD.BAX: not a BSAVE file"), std::string::npos) << run.err;
  // The header's width word counts bits: 20 of them are 20 pixels at one bit in each plane, but 20
  // / 4 = 5 at the four bits a pixel of tandy16.
  const auto forced = RunTool({"info", "-1", "--mode", "tandy16", (dir / "SHEET.BAX").string()});
  EXPECT_EQ(forced.out, (dir / "SHEET.BAX").string() + ": tandy16, 5x10, 3 blocks, --mode\n");
}

TEST(ReadersCliTest, OutDirIsMadeItsNamesKeepTheExtensionAndFoldersAreKeptOnAsking) {
  ScratchDir dir;
  for (const char* folder : {"a", "b"}) {
    std::filesystem::create_directories(dir / folder);
    WriteBytes(dir / folder / "ONE.BAX", ImageFileBytes(Bands(9, 9)).value());
    WriteBytes(dir / folder / "ONE.PIC", ImageFileBytes(Bands(7, 7)).value());
  }
  const std::string a = (dir / "a" / "ONE.BAX").string(), b = (dir / "b" / "ONE.BAX").string();
  const std::string a_pic = (dir / "a" / "ONE.PIC").string();
  // Two folder levels have to be made at once. The inputs share the stem ONE, so dropping .BAX and
  // .PIC would give both the same PNG name.
  const auto made = RunTool({"topng", "--out-dir", (dir / "new" / "deeper").string(), a, a_pic});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(Names(dir / "new"),
            (std::vector<std::string>{"deeper/ONE.BAX.png", "deeper/ONE.PIC.png"}));
  // Both inputs would become ONE.BAX.png. The clash has to be found before anything is made, as
  // the check that the folder does not exist shows.
  const auto clash = RunTool({"topng", "--out-dir", (dir / "clash").string(), a, b});
  EXPECT_EQ(clash.status, 2);
  EXPECT_NE(clash.err.find("--keep-folders keeps their folders apart"), std::string::npos)
      << clash.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "clash"));
  const auto kept =
      RunTool({"topng", "--out-dir", (dir / "kept").string(), "--keep-folders", a, b});
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(Names(dir / "kept"), (std::vector<std::string>{"a/ONE.BAX.png", "b/ONE.BAX.png"}));
  // A folder where DIR should be is no folder to write into.
  WriteBytes(dir / "file", {1});
  // The file's one byte is read back to show that the refusal neither replaced nor emptied it.
  const auto not_folder = RunTool({"topng", "--out-dir", (dir / "file").string(), a});
  EXPECT_EQ(not_folder.status, 1);
  EXPECT_EQ(ReadBytes(dir / "file"), std::vector<std::uint8_t>{1});
}

TEST(ReadersCliTest, APngNameOfAnotherExtensionIsRefusedWhereItWouldReplaceAFile) {
  ScratchDir dir;
  WriteBytes(dir / "A.BAX", ImageFileBytes(Bands(9, 9)).value());
  WriteBytes(dir / "B.BAX", ImageFileBytes(Bands(5, 5)).value());
  const std::vector<std::uint8_t> b = ReadBytes(dir / "B.BAX");
  // With two arguments the last is the output, so this is what a user gets who lists two pictures
  // and forgets the PNG name.
  const auto replaced = RunTool({"topng", (dir / "A.BAX").string(), (dir / "B.BAX").string()});
  EXPECT_EQ(replaced.status, 2);
  EXPECT_NE(replaced.err.find("B.BAX does not end in .png"), std::string::npos) << replaced.err;
  EXPECT_EQ(ReadBytes(dir / "B.BAX"), b);
  // The name has no .png either, but no file stands there, so the PNG is written with a warning.
  // Width 9 below shows that it is A's picture.
  const auto odd = RunTool({"topng", (dir / "A.BAX").string(), (dir / "picture").string()});
  EXPECT_EQ(odd.status, 0) << odd.err;
  EXPECT_NE(odd.err.find("warning: " + (dir / "picture").string() + ": a PNG written under a name"),
            std::string::npos)
      << odd.err;
  EXPECT_EQ(DecodePng(ReadBytes(dir / "picture"), 640, 480).value().width, 9);
}

TEST(ReadersCliTest, FromPngWithAMaskPrintsBothArraysAndTheTwoPuts) {
  ScratchDir dir;
  // Grey with alpha has two samples a pixel, so 20 * 10 pixels take 400.
  WriteBytes(dir / "in.png",
             MakePng(20, 10, PNG_COLOR_TYPE_GRAY_ALPHA, 8, std::vector<std::uint16_t>(400, 0x80)));
  const auto run = RunTool({"frompng", "--basic", "--mask", (dir / "LOGOM.BAX").string(),
                            (dir / "in.png").string(), (dir / "LOGO.BAX").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  // The order matters: AND with the mask clears the picture's place on the screen, then OR sets
  // its colours there; the other way round the mask would cut into the picture. Each BLOAD needs
  // its own DEF SEG first, as VARPTR gives just an offset, and the bare DEF SEG at the end returns
  // to BASIC's data segment.
  EXPECT_EQ(run.out,
            "SCREEN 9\nDIM LOGO%(62)\nDIM LOGOM%(62)\n"
            "DEF SEG = VARSEG(LOGOM%(0))\nBLOAD \"LOGOM.BAX\", VARPTR(LOGOM%(0))\n"
            "DEF SEG = VARSEG(LOGO%(0))\nBLOAD \"LOGO.BAX\", VARPTR(LOGO%(0))\nDEF SEG\n"
            "PUT (0, 0), LOGOM%, AND\nPUT (0, 0), LOGO%, OR\n");
}

TEST(ReadersCliTest, EachCommandsHelpHasItsOwnOptionsAndBaxHelpTheRuleOnce) {
  const auto bax = RunTool({"--help"});
  ASSERT_EQ(bax.status, 0);
  auto count = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // Each search starts one character after the last match, and find returns npos once it runs
    // past the end, which stops the loop.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count(bax.out, "the likeliest reading tells"), 1u) << bax.out;
  EXPECT_EQ(count(bax.out, "  ega16-plane "), 1u) << bax.out;
  struct Case {
    const char* command;
    std::vector<const char*> own, not_own;
    const char* mode;
  };
  const Case cases[] = {
      {"info", {"--brief", "--stride"}, {"--scale", "--palette", "--all"}, "read the file as"},
      {"topng",
       {"--out-dir", "--keep-folders", "--whole-screen", "--all", "--stride"},
       {"--dither", "--brief", "--window"},
       "read the file as"},
      {"frompng",
       {"--mask", "--basic", "--cga-palette"},
       {"--stride", "--all"},
       "the kind of file to write"},
      {"view", {"--window", "--stride", "--scale"}, {"--basic", "--out-dir"}, "read the file as"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const auto help = RunTool({c.command, "--help"});
    ASSERT_EQ(help.status, 0);
    for (const char* option : c.own) EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // The space after the name keeps a longer option that begins the same way from counting as
    // this one.
    for (const char* option : c.not_own)
      EXPECT_EQ(help.out.find(std::string(option) + " "), std::string::npos) << option;
    // The last of these notes is part of the rule that bax --help gives once, so a command's own
    // help must not repeat it.
    for (const char* note : {"TEXT", "UINT", "INT in", "Excludes", "the likeliest reading"})
      EXPECT_EQ(help.out.find(note), std::string::npos) << note << "\n" << help.out;
    // The words after KIND differ by direction: info, topng and view read a file as the kind,
    // frompng writes it. The run of spaces is matched too, so a change of column width in the help
    // fails here.
    EXPECT_NE(help.out.find("--mode KIND       " + std::string(c.mode)), std::string::npos)
        << help.out;
    // The synopsis of bax --help names every option the command takes.
    for (const char* option : c.own) EXPECT_NE(bax.out.find(option), std::string::npos) << option;
  }
}

TEST(ReadersCliTest, ARefusalNamesTheEvidenceAndTheKindsThatWouldReadIt) {
  ScratchDir dir;
  // 60 bytes are less than one 320-byte row, so the guess has no whole row to go by.
  WriteBytes(dir / "TINY.BIN", SerializeBsave(0xA000, 0, std::vector<std::uint8_t>(60, 7)).value());
  const auto tiny = RunTool({"info", (dir / "TINY.BIN").string()});
  EXPECT_EQ(tiny.status, 1);
  EXPECT_NE(tiny.err.find("TINY.BIN: not a picture: 60 bytes from 0xA000:0000 are less than one "
                          "of the screen's rows of 320; --mode vga256-screen, "),
            std::string::npos)
      << tiny.err;
  // The same file is accepted once the kind is given: the refusal belongs to the guess, and
  // --mode, which the message offers, overrides it.
  const auto forced = RunTool({"info", "--mode", "vga256-screen", (dir / "TINY.BIN").string()});
  EXPECT_EQ(forced.status, 0) << forced.err;
}

}  // namespace
}  // namespace korvanel::bax
