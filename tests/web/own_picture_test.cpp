// The visitor's own picture on the page, held against the image tool itself: a PNG becomes
// exactly the file `bax frompng --fits` makes from it, or is refused in the same words; a
// BSAVE file is taken where `bax info` says it fits.
#include "front/web/own_picture.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "bax/bax_test_support.hpp"
#include "front/core/tutorial_buffers.hpp"

namespace korvanel::front {
namespace {

using bax::testing::RunTool;
using image::testing::MakePng;
using image::testing::ReadBytes;
using image::testing::ScratchDir;
using image::testing::WriteBytes;

// The DIM line of `bax info`'s report.
// The DIM statement of info's report, without what info says of it.
std::string DimLineOf(const std::string& report) {
  const std::size_t at = report.find("DIM ");
  if (at == std::string::npos) return "";
  // The search for the end starts behind the 4 characters of "DIM ", whose own space would
  // otherwise end the statement at once.
  return report.substr(at, report.find_first_of(" \n", at + 4) - at);
}

// The name must be one the lookup finds, as the result is a reference to that entry.
const image::TutorialBuffer& Buffer(const char* name) {
  const image::TutorialBuffer* buffer = front::FindTutorialBuffer(name);
  EXPECT_NE(buffer, nullptr) << name;
  return *buffer;
}

struct PictureCase {
  const char* what;
  int width, height;
  // Gives the samples in the range of the case's depth: up to 255 for 8 bits, up to 65535 for 16.
  std::function<std::array<std::uint16_t, 4>(int x, int y)> pixel;  // RGBA
  const char* buffer;
  int depth = 8;  // of the PNG's samples: 8, or 16 (the pixel's values taken as 16-bit)
};

// The tool and the page's function get the same PNG bytes, and the tool's exit status decides
// which answer is expected of the page. The table therefore holds no outcomes: a change in the
// tool's rules moves both sides of the comparison.
TEST(OwnPictureTest, PicturesBecomeWhatBaxFrompngMakesOrAreRefusedInItsWords) {
  auto stripes = [](int x, int y) -> std::array<std::uint16_t, 4> {
    static constexpr std::array<std::array<std::uint16_t, 4>, 4> kColours{
        {{0, 0, 0, 255}, {0xAA, 0, 0, 255}, {0x55, 0xFF, 0x55, 255}, {0xFF, 0xFF, 0xFF, 255}}};
    // Tiles 7 pixels wide and 5 high, the colour moving on by one per tile across or down: (14, 5)
    // gives 2 + 1 = 3, white.
    return kColours[static_cast<std::size_t>((x / 7 + y / 5) % 4)];
  };
  auto gradient = [](int x, int y) -> std::array<std::uint16_t, 4> {
    // In the 64 x 20 case the values stay within 8 bits: red reaches 252, green 228. The first 8
    // columns are fully transparent, then alpha rises from 84 at x = 8 to 249 at x = 63.
    return {static_cast<std::uint16_t>(x * 4), static_cast<std::uint16_t>(y * 12),
            static_cast<std::uint16_t>(200 - x),
            static_cast<std::uint16_t>(x < 8 ? 0 : 60 + x * 3)};
  };
  // 16-bit samples near the middle between two 8-bit values, where a reader's rounding shows.
  auto deep = [](int x, int y) -> std::array<std::uint16_t, 4> {
    // An 8-bit value v is v * 257 in 16 bits, so 0x55 is 0x5555 and the next step 0x5656. Red at x
    // = 0 is 0x55D5, just under the middle: dividing by 257 and rounding gives 0x55, while adding
    // 128 and dropping the low byte gives 0x56.
    return {static_cast<std::uint16_t>(0x5555 + 128 + x * 301),
            static_cast<std::uint16_t>(y * 3001 + 127), static_cast<std::uint16_t>(0xAA00 + x * y),
            static_cast<std::uint16_t>(x < 4 ? 0x7F80 : 0xFFFF)};
  };
  // The block of 640 x 350 pixels needs 4 + 80 bytes x 4 planes x 350 rows = 112004 bytes, more
  // than the 16-bit length in a BSAVE header can state.
  const PictureCase cases[] = {
      {"palette colours in the headline's place", 120, 30, stripes, "HeadlineBlock"},
      {"colours between the palette's, and transparent parts", 64, 20, gradient, "PaintCanBlock"},
      {"the word clip's place", 190, 18, stripes, "WordClipBlock"},
      {"too wide for where the headline is put", 300, 50, stripes, "HeadlineBlock"},
      {"on the screen but not left whole", 200, 50, stripes, "HeadlineBlock"},
      {"too large for the buffer", 180, 37, gradient, "PaintCanBlock"},
      {"wider than the screen", 700, 10, stripes, "HeadlineBlock"},
      {"higher than the screen", 10, 400, stripes, "HeadlineBlock"},
      {"a block no BSAVE file holds", 640, 350, stripes, "OnePtBlock"},
      {"16-bit samples", 64, 20, deep, "PaintCanBlock", 16},
  };
  ScratchDir dir;
  for (const PictureCase& c : cases) {
    std::vector<std::uint16_t> samples;
    // Samples go row by row, four to a pixel in RGBA order, which is PNG colour type 6 as passed
    // to MakePng below.
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        for (const std::uint16_t v : c.pixel(x, y)) samples.push_back(v);
    const std::string png = (dir / "picture.png").string();
    const std::string bax_file = (dir / "picture.BAX").string();
    const std::vector<std::uint8_t> png_bytes = MakePng(c.width, c.height, 6, c.depth, samples);
    WriteBytes(png, png_bytes);
    const auto made = RunTool({"frompng", png, bax_file, "--fits", c.buffer});
    // The page's function is given the tool's own path as the name, so that messages naming the
    // file can match word for word.
    const OwnPicture own = OwnPictureFromFile(png, png_bytes, Buffer(c.buffer));
    if (made.status == 0) {
      EXPECT_EQ(own.error, "") << c.what;
      EXPECT_EQ(own.file, ReadBytes(bax_file)) << c.what;
      EXPECT_EQ(own.dim_line, DimLineOf(RunTool({"info", bax_file}).out)) << c.what;
      EXPECT_EQ(own.width, c.width) << c.what;
    } else {
      // The tool prints its name before the message and a newline after it; the page's error has
      // neither, so they are added for the comparison.
      EXPECT_EQ("bax: " + own.error + "\n", made.err) << c.what;
      EXPECT_TRUE(own.file.empty()) << c.what;
    }
    // The next case writes to the same name, and must not find this case's output there.
    std::filesystem::remove(bax_file);
  }
}

// Tries each picture against each buffer, so refusals are checked as well as acceptances, with the
// "fits: " line of the tool's report as the judge.
TEST(OwnPictureTest, BsaveFilesAreTakenWhereBaxInfoSaysTheyFit) {
  const std::filesystem::path assets = std::filesystem::path(KORVANEL_SOURCE_DIR) / "assets";
  int taken = 0;
  for (const image::TutorialBuffer& file_of : front::TutorialBuffers()) {
    const std::filesystem::path path = assets / std::string(file_of.file);
    // One missing picture skips the rest of the test, not just that picture.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not there";
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    const std::string report = RunTool({"info", path.string()}).out;
    const std::string fits = report.substr(report.find("fits: "));
    for (const image::TutorialBuffer& buffer : front::TutorialBuffers()) {
      const OwnPicture own = OwnPictureFromBsave(path.string(), bytes, buffer);
      // Only the text up to the end of the "fits: " line is searched, so a buffer named further
      // down in the report does not count as listed.
      const bool listed = fits.substr(0, fits.find('\n')).find(buffer.name) != std::string::npos;
      EXPECT_EQ(own.error.empty(), listed) << path << " in " << buffer.name << ": " << own.error;
      if (!listed) {
        EXPECT_TRUE(own.error.starts_with(path.string() + ": does not fit " +
                                          std::string(buffer.name) + ": "))
            << own.error;
        continue;
      }
      ++taken;
      // A BSAVE file that fits is handed on byte for byte, not encoded again.
      EXPECT_EQ(own.file, bytes);
      EXPECT_EQ(own.dim_line, DimLineOf(report));
    }
  }
  // Without this count the test would also pass if the tool and the page agreed on refusing
  // everything.
  EXPECT_GE(taken, 5);  // each picture fits its own buffer at least
}

TEST(OwnPictureTest, WhatIsNeitherAPngNorABsaveFileIsRefusedByName) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* error;
  };
  // The fourth file has a whole 7-byte header whose last two bytes, 8 and 0, promise 8 data bytes,
  // with only 1 and 0 behind it. The fifth has the full 8-byte PNG signature and a single byte
  // more, so it is reported as a broken PNG and not as a bad BSAVE file.
  const Case cases[] = {
      {{}, "mine.bax: empty file, not a BSAVE file"},
      {{'h', 'e', 'l', 'l', 'o'}, "mine.bax: not a BSAVE file (first byte 0x68, not 0xFD)"},
      {{0xFD, 0, 0x90}, "mine.bax: BSAVE header cut short: 3 of 7 bytes"},
      {{0xFD, 0, 0x90, 0, 0, 8, 0, 1, 0},
       "mine.bax: file cut short: the header promises 8 data bytes, the file holds 2"},
      {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0},
       "mine.bax: not a readable PNG: file cut short"},
  };
  for (const Case& c : cases) {
    const OwnPicture own = OwnPictureFromFile("mine.bax", c.bytes, Buffer("HeadlineBlock"));
    EXPECT_EQ(own.error, c.error);
    EXPECT_TRUE(own.file.empty());
  }
}

}  // namespace
}  // namespace korvanel::front
