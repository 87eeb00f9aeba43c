// Colour mapping: PNGs of every kind read as the colours they hold, the nearest colour, and
// dithering that keeps palette colours and the mean of the rest.
#include <gtest/gtest.h>

#include <cmath>

#include "image/colour_map.hpp"
#include "image/convert.hpp"
#include "image/image_test_support.hpp"
#include "pc/ega.hpp"

namespace korvanel::image {
namespace {

using testing::MakePng;

std::vector<std::uint8_t> Colours(const Picture& picture) {
  return picture.pixels;
}

TEST(ColourTest, EveryKindOfPngReadsAsItsEgaColours) {
  // Black, dark grey, light grey, white, as each kind of PNG spells them.
  const std::vector<std::uint8_t> greys{0, 8, 7, 15};
  struct Case {
    const char* what;
    std::vector<std::uint8_t> png;
  };
  const Case cases[] = {
      {"grey 8", MakePng(4, 1, PNG_COLOR_TYPE_GRAY, 8, {0x00, 0x55, 0xAA, 0xFF})},
      {"grey 16", MakePng(4, 1, PNG_COLOR_TYPE_GRAY, 16, {0x0000, 0x5555, 0xAAAA, 0xFFFF})},
      {"grey and alpha 8",
       MakePng(4, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x00, 255, 0x55, 255, 0xAA, 255, 0xFF, 255})},
      {"RGB 8", MakePng(4, 1, PNG_COLOR_TYPE_RGB, 8,
                        {0, 0, 0, 0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA, 0xFF, 0xFF, 0xFF})},
      {"RGB 16",
       MakePng(4, 1, PNG_COLOR_TYPE_RGB, 16,
               {0, 0, 0, 0x5555, 0x5555, 0x5555, 0xAAAA, 0xAAAA, 0xAAAA, 0xFFFF, 0xFFFF, 0xFFFF})},
      {"RGBA 16", MakePng(4, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16,
                          {0, 0, 0, 0xFFFF, 0x5555, 0x5555, 0x5555, 0xFFFF, 0xAAAA, 0xAAAA, 0xAAAA,
                           0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF})},
      {"palette 8", MakePng(4, 1, PNG_COLOR_TYPE_PALETTE, 8, {3, 2, 1, 0},
                            {0xFF, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0, 0, 0})},
      {"palette 2", MakePng(4, 1, PNG_COLOR_TYPE_PALETTE, 2, {0x1B},
                            {0, 0, 0, 0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA, 0xFF, 0xFF, 0xFF})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.png.empty());
    EXPECT_EQ(Colours(PictureFromPng(c.png, {}).value().picture), greys);
  }
}

TEST(ColourTest, TransparencyShowsTheBackgroundOrGoesToTheMask) {
  // Opaque red, fully transparent, and half-covered white over the background.
  const auto png = MakePng(3, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8,
                           {0xAA, 0, 0, 255, 0x12, 0x34, 0x56, 0, 0xFF, 0xFF, 0xFF, 128});
  FromPngOptions options;
  options.background = 1;  // blue
  const Converted plain = PictureFromPng(png, options).value();
  EXPECT_EQ(Colours(plain.picture),
            (std::vector<std::uint8_t>{4, 1, 9}));  // white half over blue: light blue
  EXPECT_FALSE(plain.mask);

  options.mask = true;
  const Converted masked = PictureFromPng(png, options).value();
  ASSERT_TRUE(masked.mask);
  EXPECT_EQ(Colours(masked.picture), (std::vector<std::uint8_t>{4, 0, 9}));
  EXPECT_EQ(Colours(*masked.mask), (std::vector<std::uint8_t>{0, 15, 0}));

  // Palette transparency (tRNS) counts as alpha too.
  const auto indexed =
      MakePng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {0xFF, 0xFF, 0x55, 0, 0, 0}, {255, 0});
  EXPECT_EQ(Colours(*PictureFromPng(indexed, options).value().mask),
            (std::vector<std::uint8_t>{0, 15}));
}

TEST(ColourTest, OtherColoursGoToTheNearestInLook) {
  const Palette palette = PaletteFrom(DefaultPaletteValues());
  struct Case {
    Rgb colour;
    int expected;
  };
  const Case cases[] = {
      {{20, 20, 20}, 0},   {{90, 90, 90}, 8},    {{180, 175, 185}, 7}, {{240, 240, 250}, 15},
      {{250, 90, 80}, 12}, {{160, 10, 10}, 4},   {{170, 80, 10}, 6},   {{250, 245, 90}, 14},
      {{10, 10, 150}, 1},  {{90, 90, 240}, 9},   {{0, 160, 160}, 3},   {{90, 250, 250}, 11},
      {{20, 150, 30}, 2},  {{90, 250, 100}, 10}, {{160, 0, 160}, 5},   {{250, 100, 250}, 13},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NearestColour(c.colour, palette), c.expected)
        << int(c.colour.r) << "," << int(c.colour.g) << "," << int(c.colour.b);
}

double LinearLight(int v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

TEST(ColourTest, DitheringKeepsPaletteColoursAndTheMeanOfTheRest) {
  const Palette palette = PaletteFrom(DefaultPaletteValues());
  constexpr int kSize = 32;
  // Left half a flat grey between black and dark grey, right half exact light red with a
  // single exact white pixel in it.
  std::vector<Rgb> wanted(kSize * kSize, Rgb{42, 42, 42});
  for (int y = 0; y < kSize; ++y)
    for (int x = kSize / 2; x < kSize; ++x) wanted[y * kSize + x] = palette[12];
  wanted[5 * kSize + 20] = palette[15];
  const double goal = LinearLight(42);

  // Atkinson passes on only three quarters of the error, so its mean strays further.
  const std::pair<Dither, double> ditherings[] = {
      {Dither::kOrdered, 0.2}, {Dither::kFloyd, 0.2}, {Dither::kAtkinson, 0.5}};
  for (const auto& [dither, tolerance] : ditherings) {
    SCOPED_TRACE(static_cast<int>(dither));
    const Picture out = MapToPalette(kSize, kSize, wanted, {}, palette, dither);
    double sum = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const int colour = out.at(x, y);
        if (x >= kSize / 2) {
          EXPECT_EQ(colour, x == 20 && y == 5 ? 15 : 12) << x << "," << y;
          continue;
        }
        ASSERT_TRUE(colour == 0 || colour == 8) << colour;
        sum += LinearLight(palette[static_cast<std::size_t>(colour)].r);
      }
    EXPECT_NEAR(sum / (kSize * kSize / 2), goal, goal * tolerance);
  }
  // Without dithering the flat grey is one colour.
  const Picture flat = MapToPalette(kSize, kSize, wanted, {}, palette, Dither::kNone);
  for (int y = 0; y < kSize; ++y) EXPECT_EQ(flat.at(3, y), flat.at(0, 0));
}

TEST(ColourTest, OrderedDitherRepeatsEveryEightPixels) {
  const Palette palette = PaletteFrom(DefaultPaletteValues());
  const std::vector<Rgb> wanted(16 * 16, Rgb{120, 60, 200});
  const Picture out = MapToPalette(16, 16, wanted, {}, palette, Dither::kOrdered);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(out.at(x, y), out.at(x + 8, y));
      EXPECT_EQ(out.at(x, y), out.at(x, y + 8));
    }
}

TEST(ColourTest, PaletteListsAreSixteenValuesFromZeroTo63) {
  EXPECT_EQ(ParsePaletteValues("0,1,2,3,4,5,20,7,56,57,58,59,60,61,62,63").value(),
            DefaultPaletteValues());
  EXPECT_EQ(ParsePaletteValues(" 63, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,1").value()[0], 63);
  for (const char* bad :
       {"", "1,2,3", "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,64",
        "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,x",
        "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,-1"})
    EXPECT_FALSE(ParsePaletteValues(bad)) << bad;
}

// The image library keeps its own copy of the EGA's power-on palette, below the PC.
TEST(ColourTest, TheDefaultPaletteIsTheOneTheEgaSetsAtPowerOn) {
  EXPECT_EQ(DefaultPaletteValues(), pc::EgaRegisters{}.palette);
}

}  // namespace
}  // namespace korvanel::image
