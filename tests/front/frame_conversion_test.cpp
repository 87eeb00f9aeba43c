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

}  // namespace
}  // namespace korvanel::front
