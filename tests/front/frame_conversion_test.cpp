/*
 * Checks that the ways of turning a screen into 640x350 pixels agree on the picture. Small tests
 * set up a palette or a machine by hand and look at chosen pixels. The large one builds a set of
 * synthetic screens, works out each pixel's colour number with a slow bit-by-bit model, sends that
 * number through the screen's palette, and compares the result with both output layouts of each
 * conversion the CPU can run. Conversions it cannot run are skipped there and reported by name, so
 * a pass says nothing about them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "front/core/frame.hpp"
#include "front/core/frame_paths.hpp"
#include "pc/fonts.hpp"
#include "pc/pc.hpp"
#include "support/null_host.hpp"

namespace korvanel::front {
namespace {

TEST(FrameConversionTest, DefaultPaletteColours) {
  // Colour 6 leaves the pattern of the others: red and green alone would give {0xAA, 0xAA, 0}, but
  // green is 0x55 here, which makes it brown.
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
  // A word sent to the index port carries the register number in its low byte and the value in its
  // high byte: 0x0205 chose write mode 2, and 0x4008 sets the bit mask to 0x40. Pixel (9, 1) is
  // number 1 * 640 + 9 = 649, so it is in byte 81 at bit 7 - 1 = 6, the bit of that mask.
  ega.OutWord(pc::kGraphicsIndex, 0x4008);
  // The read loads the latches, from which the write takes the seven pixels outside the mask. In
  // write mode 2 the low four bits of the written value are the colour, one bit for each plane.
  ega.Read(81);
  ega.Write(81, 12);
  // The last pixel, number 223999, is bit 0 of byte 27999, hence the mask 0x01. Write mode 2 is
  // still in force.
  ega.OutWord(pc::kGraphicsIndex, 0x0108);
  ega.Read(27999);
  ega.Write(27999, 1);
  ega.SetPalette(1, 0x3F);  // colour 1 shown white
  // The span below has a fixed extent, so the vector must hold exactly kFramePixels * 3 bytes;
  // another size would be undefined behaviour.
  std::vector<std::uint8_t> rgb(kFramePixels * 3);
  ConvertFrame(machine.Screen(), std::span<std::uint8_t, kFramePixels * 3>(rgb.data(), rgb.size()));
  auto at = [&](int x, int y) {
    const std::size_t i = static_cast<std::size_t>(y * 640 + x) * 3;
    return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
  };
  EXPECT_EQ(at(9, 1), (Rgb{0xFF, 0x55, 0x55}));
  // Pixel (8, 1) shares byte 81 with the one drawn, so it shows that the bit mask kept the
  // neighbours black.
  EXPECT_EQ(at(8, 1), (Rgb{0, 0, 0}));
  EXPECT_EQ(at(639, 349), (Rgb{0xFF, 0xFF, 0xFF}));
  std::vector<std::uint8_t> numbers(kFramePixels);
  RenderColourNumbers(machine.Screen(),
                      std::span<std::uint8_t, kFramePixels>(numbers.data(), numbers.size()));
  // Colour numbers are those from before the palette: the last pixel is still 1 here, although
  // SetPalette made it white in the RGB frame.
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

// Screens to convert by every path, each with the colour number of every pixel worked out
// one bit at a time.
struct Fixture {
  std::string what;
  // Looks into planes and text of the same Fixture, so its pointer to text goes stale when the
  // Fixture is moved. Fixtures() therefore sets both after the last one is added.
  pc::ScreenView view;
  std::vector<std::uint32_t> planes;
  pc::TextScreen text;
};

std::vector<std::uint8_t> NaiveNumbers(const Fixture& f) {
  std::vector<std::uint8_t> numbers(kFramePixels, 0);
  const pc::ScreenView& v = f.view;
  for (std::size_t p = 0; p < kFramePixels; ++p) {
    const int x = static_cast<int>(p % 640), y = static_cast<int>(p / 640);
    int n = 0;
    if (v.graphics) {
      // One word holds eight pixels, with plane n in byte n and the leftmost pixel in the top bit.
      // For x % 8 = 1, plane 2 is bit 8 * 2 + 7 - 1 = 22. A plane missing from plane_mask adds
      // nothing to the number.
      const std::uint32_t word = v.planes[p / 8];
      for (int plane = 0; plane < 4; ++plane)
        if ((v.plane_mask >> plane) & 1) n |= ((word >> (8 * plane + 7 - x % 8)) & 1) << plane;
    } else if (y / v.font_height < v.text->rows() &&
               (y / v.font_height + 1) * v.font_height <= 350) {
      const pc::Cell cell = v.text->At(y / v.font_height, x / 8);
      const std::uint8_t bits =
          v.font[static_cast<std::size_t>(cell.character * v.font_height + y % v.font_height)];
      // The background takes three bits, so the top bit of the attribute changes nothing: 0x1E and
      // 0x9E both give 14 on 1.
      n = (bits >> (7 - x % 8)) & 1 ? cell.attribute & 0x0F : (cell.attribute >> 4) & 0x07;
    }
    numbers[p] = static_cast<std::uint8_t>(n);
  }
  return numbers;
}

std::vector<Fixture> Fixtures() {
  std::vector<Fixture> fixtures;
  // The seed is fixed, so a failing pixel is found again at the same place on the next run.
  std::mt19937 random(15);
  const pc::EgaRegisters regs;
  auto graphics = [&](std::string what, std::uint8_t plane_mask, bool random_palette) {
    Fixture& f = fixtures.emplace_back();
    f.what = std::move(what);
    f.planes.resize(kFramePixels / 8);
    for (std::uint32_t& w : f.planes) w = static_cast<std::uint32_t>(random());
    f.view.graphics = true;
    f.view.plane_mask = plane_mask;
    f.view.palette = regs.palette;
    if (random_palette)
      for (std::uint8_t& c : f.view.palette) c = static_cast<std::uint8_t>(random() % 64);
    // This pointer holds only until the next emplace_back, which may move the fixtures to new
    // storage.
    return &f;
  };
  graphics("random pixels, the default palette", 0x0F, false);
  graphics("random pixels, a random palette", 0x0F, true);
  graphics("random pixels on a 64 KB adapter (two planes)", 0x03, true);
  Fixture* stripes = graphics("each pixel the colour of its column, 0-15", 0x0F, true);
  for (std::size_t a = 0; a < stripes->planes.size(); ++a) {
    std::uint32_t w = 0;
    // A line is 80 words, an even number, so a % 2 tells the left eight columns of each sixteen
    // from the right. For a odd and i = 3 the colour is 11, binary 1011, which sets bits 4, 12 and
    // 28 for planes 0, 1 and 3.
    for (int i = 0; i < 8; ++i)
      for (int plane = 0; plane < 4; ++plane)
        if (((static_cast<int>(a % 2) * 8 + i) >> plane) & 1) w |= 1u << (8 * plane + 7 - i);
    stripes->planes[a] = w;
  }
  auto text = [&](std::string what, int rows, int height, std::span<const std::uint8_t> font) {
    Fixture& f = fixtures.emplace_back();
    f.what = std::move(what);
    f.text = pc::TextScreen(rows);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < 80; ++c)
        f.text.Put(r, c,
                   {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())});
    f.view.font = font;
    f.view.font_height = height;
    for (std::uint8_t& c : f.view.palette) c = static_cast<std::uint8_t>(random() % 64);
  };
  text("80x25 text, every character and attribute", 25, 14, pc::kFont8x14);
  text("80x43 text, six rows of colour 0 below", 43, 8, pc::kFont8x8);
  // Only now do the fixtures stay where they are, so the views can point into them. Returning the
  // vector hands over its storage and leaves the elements in place.
  for (Fixture& f : fixtures) {
    f.view.planes = f.planes;
    f.view.text = &f.text;
  }
  return fixtures;
}

// The paths checked here: each of the table, and the avx2-gfni path's steps with its GFNI
// instruction emulated, which any CPU with AVX2 runs.
std::vector<const FrameConversion*> Paths() {
  std::vector<const FrameConversion*> paths;
  for (const FrameConversion& c : FrameConversions()) paths.push_back(&c);
#if KORVANEL_FRAME_X86
  paths.push_back(&frame_paths::Avx2GfniEmulated());
#endif
  return paths;
}

std::string Names(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text.empty() ? "none" : text;
}

// The paths of the table that this CPU cannot run, and so no test here can check.
std::vector<std::string> PathsTheCpuLacks() {
  std::vector<std::string> names;
  for (const FrameConversion& c : FrameConversions())
    if (!c.runs()) names.emplace_back(c.name);
  return names;
}

TEST(FrameConversionTest, EveryPathTheCpuRunsGivesTheReferencePixelsInBothLayouts) {
  const std::vector<Fixture> fixtures = Fixtures();
  std::vector<std::uint8_t> rgb(kFramePixels * 3), numbers(kFramePixels);
  std::vector<std::uint32_t> xrgb(kFramePixels);
  std::vector<std::string> verified, wrong;
  for (const FrameConversion* conversion : Paths()) {
    if (!conversion->runs()) continue;
    bool right = true;
    for (const Fixture& f : fixtures) {
      const std::vector<std::uint8_t> expected = NaiveNumbers(f);
      // Poison the output so that a pixel left unwritten shows.
      std::fill(rgb.begin(), rgb.end(), std::uint8_t{0x5A});
      // The top byte of a right XRGB word is 0, so this filler can never pass for a converted
      // pixel.
      std::fill(xrgb.begin(), xrgb.end(), 0x5A5A5A5Au);
      conversion->rgb(f.view, RgbFrame(rgb.data(), rgb.size()));
      conversion->xrgb(f.view, XrgbFrame(xrgb.data(), xrgb.size()));
      std::size_t wrong_rgb = 0, wrong_xrgb = 0, first_rgb = 0, first_xrgb = 0;
      for (std::size_t p = 0; p < kFramePixels; ++p) {
        // The expected number picks the palette entry, and one colour gives both layouts: {0xFF,
        // 0x55, 0x55} is three bytes in RGB and the word 0x00FF5555 in XRGB.
        const Rgb want = EgaColour(f.view.palette[expected[p]]);
        const std::uint32_t word = static_cast<std::uint32_t>(want.r) << 16 |
                                   static_cast<std::uint32_t>(want.g) << 8 | want.b;
        // The counter goes up only on a mismatch, and its old value 0 marks the first one, so a
        // broken path gives one message with a place instead of thousands.
        if (Rgb{rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2]} != want && wrong_rgb++ == 0)
          first_rgb = p;
        if (xrgb[p] != word && wrong_xrgb++ == 0) first_xrgb = p;
      }
      EXPECT_EQ(wrong_rgb, 0u) << conversion->name << " RGB, " << f.what << ": first at pixel ("
                               << first_rgb % 640 << ", " << first_rgb / 640 << ")";
      EXPECT_EQ(wrong_xrgb, 0u) << conversion->name << " XRGB, " << f.what << ": first at pixel ("
                                << first_xrgb % 640 << ", " << first_xrgb / 640 << ")";
      right = right && wrong_rgb == 0 && wrong_xrgb == 0;
    }
    (right ? verified : wrong).emplace_back(conversion->name);
  }
  // The strings behind these c_str() pointers are temporaries that last until the end of the whole
  // call, so they must stay inside it.
  std::printf(
      "frame conversion paths verified on this CPU: %s; NOT verified (CPU lacks them): %s%s\n",
      Names(verified).c_str(), Names(PathsTheCpuLacks()).c_str(),
      wrong.empty() ? "" : ("; WRONG PIXELS: " + Names(wrong)).c_str());
  // If no path ran, the loop above would have compared nothing and still passed.
  EXPECT_FALSE(verified.empty());
  for (const Fixture& f : fixtures) {
    RenderColourNumbers(f.view,
                        std::span<std::uint8_t, kFramePixels>(numbers.data(), numbers.size()));
    EXPECT_EQ(numbers, NaiveNumbers(f)) << f.what;
  }
}

// A path this CPU cannot run passes no test here: it shows as this test, skipped, in the list
// of tests that did not run.
TEST(FrameConversionTest, PathsThisCpuLacksAreNotVerified) {
  const std::vector<std::string> lacking = PathsTheCpuLacks();
  if (!lacking.empty())
    GTEST_SKIP() << "frame conversion paths NOT verified (this CPU lacks them): " << Names(lacking);
}

}  // namespace
}  // namespace korvanel::front
