#include <gtest/gtest.h>

#include <vector>

#include "front/core/frame.hpp"
#include "pc/pc.hpp"
#include "support/null_host.hpp"

namespace korvanel::front {
namespace {

TEST(FrameConversionTest, DefaultPaletteColours) {
  const Rgb expected[16] = {
      {0, 0, 0},          {0, 0, 0xAA},       {0, 0xAA, 0},       {0, 0xAA, 0xAA},
      {0xAA, 0, 0},       {0xAA, 0, 0xAA},    {0xAA, 0x55, 0},    {0xAA, 0xAA, 0xAA},
      {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
      {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};
  const pc::EgaRegisters regs;
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(EgaColour(regs.palette[static_cast<std::size_t>(i)]), expected[i]) << i;
}

TEST(FrameConversionTest, GraphicsPixelsTakeTheirPaletteColour) {
  testing::NullHost host;
  pc::Pc machine(pc::PcConfig{}, host);
  machine.SetVideoMode(pc::VideoMode::kGraphics, 25);
  pc::Ega& ega = machine.ega();
  // Pixel (9, 1) colour 12 and the last pixel colour 1, written plane by plane.
  ega.OutWord(pc::kGraphicsIndex, 0x0205);
  ega.OutWord(pc::kGraphicsIndex, 0x4008);
  ega.Read(81);
  ega.Write(81, 12);
  ega.OutWord(pc::kGraphicsIndex, 0x0108);
  ega.Read(27999);
  ega.Write(27999, 1);
  ega.SetPalette(1, 0x3F);  // colour 1 shown white
  std::vector<std::uint8_t> rgb(kFramePixels * 3);
  ConvertFrame(machine.Screen(), std::span<std::uint8_t, kFramePixels * 3>(rgb.data(), rgb.size()));
  auto at = [&](int x, int y) {
    const std::size_t i = static_cast<std::size_t>(y * 640 + x) * 3;
    return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
  };
  EXPECT_EQ(at(9, 1), (Rgb{0xFF, 0x55, 0x55}));
  EXPECT_EQ(at(8, 1), (Rgb{0, 0, 0}));
  EXPECT_EQ(at(639, 349), (Rgb{0xFF, 0xFF, 0xFF}));
  std::vector<std::uint8_t> numbers(kFramePixels);
  RenderColourNumbers(machine.Screen(),
                      std::span<std::uint8_t, kFramePixels>(numbers.data(), numbers.size()));
  EXPECT_EQ(numbers[640 + 9], 12);
  EXPECT_EQ(numbers[kFramePixels - 1], 1);
}

TEST(FrameConversionTest, TextModeUsesTheFontAndTheAttribute) {
  testing::NullHost host;
  pc::Pc machine(pc::PcConfig{}, host);
  machine.text().Put(1, 2, {0xDB, 0x1E});  // full block, yellow on blue
  machine.text().Put(1, 3, {' ', 0x1E});
  std::vector<std::uint8_t> numbers(kFramePixels);
  RenderColourNumbers(machine.Screen(),
                      std::span<std::uint8_t, kFramePixels>(numbers.data(), numbers.size()));
  EXPECT_EQ(numbers[14 * 640 + 16], 14);
  EXPECT_EQ(numbers[27 * 640 + 23], 14);
  EXPECT_EQ(numbers[14 * 640 + 24], 1);
  EXPECT_EQ(numbers[13 * 640 + 16], 0);
}

TEST(FrameConversionTest, APictureViewFillsTheFrameWithItsOwnColours) {
  // A 320 x 200 picture of another mode: colour 1 (a red-orange, no EGA colour) at its left edge
  // on colour 0, and an index past the palette as colour 0.
  std::vector<std::uint8_t> pixels(320 * 200, 0);
  for (int y = 0; y < 200; ++y) pixels[static_cast<std::size_t>(y * 320)] = 1;
  pixels[320 * 199 + 319] = 7;
  const std::vector<std::uint8_t> palette{0, 0, 0x40, 0xFF, 0x64, 0x28};
  pc::ScreenView view;
  view.graphics = true;
  view.palette = pc::EgaRegisters{}.palette;
  view.picture = {320, 200, pixels, palette};
  ASSERT_TRUE(HasPicture(view));
  std::vector<std::uint8_t> rgb(kFramePixels * 3);
  ConvertFrame(view, std::span<std::uint8_t, kFramePixels * 3>(rgb.data(), rgb.size()));
  auto at = [&](int x, int y) {
    const std::size_t i = static_cast<std::size_t>(y * 640 + x) * 3;
    return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
  };
  // Each picture pixel two frame pixels wide, 1.75 rows tall.
  EXPECT_EQ(at(0, 0), (Rgb{0xFF, 0x64, 0x28}));
  EXPECT_EQ(at(1, 349), (Rgb{0xFF, 0x64, 0x28}));
  EXPECT_EQ(at(2, 100), (Rgb{0, 0, 0x40}));
  EXPECT_EQ(at(639, 349), (Rgb{0, 0, 0x40}));
  // As colour numbers, the nearest of the sixteen: light red and black.
  std::vector<std::uint8_t> numbers(kFramePixels);
  RenderColourNumbers(view, std::span<std::uint8_t, kFramePixels>(numbers.data(), numbers.size()));
  EXPECT_EQ(numbers[0], 12);
  EXPECT_EQ(numbers[2], 0);
  // Without pixels the view is the planes'.
  view.picture.pixels = {};
  EXPECT_FALSE(HasPicture(view));
}

}  // namespace
}  // namespace korvanel::front
