// The one PNG writer, for bax's pictures and korvanel's shots: rows at 8 and 4 bits a pixel
// at either compression read back as the pixels they hold, and what cannot be written is an
// Error that says why.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "image/bsave_file.hpp"
#include "image/png_io.hpp"

namespace korvanel::image {
namespace {

// All sixteen entries differ, so a pixel decoded with the wrong index shows up as a wrong colour.
constexpr std::array<Rgb, 16> kPalette{{{0, 0, 0},
                                        {0, 0, 0xAA},
                                        {0, 0xAA, 0},
                                        {0, 0xAA, 0xAA},
                                        {0xAA, 0, 0},
                                        {0xAA, 0, 0xAA},
                                        {0xAA, 0x55, 0},
                                        {0xAA, 0xAA, 0xAA},
                                        {0x55, 0x55, 0x55},
                                        {0x55, 0x55, 0xFF},
                                        {0x55, 0xFF, 0x55},
                                        {0x55, 0xFF, 0xFF},
                                        {0xFF, 0x55, 0x55},
                                        {0xFF, 0x55, 0xFF},
                                        {0xFF, 0xFF, 0x55},
                                        {0xFF, 0xFF, 0xFF}}};

TEST(PngWriteTest, RowsOfEitherDepthReadBackAsTheirPixels) {
  struct Case {
    int width, height, bit_depth;
    PngCompression compression;
  };
  // The four cases pair each bit depth with each compression once.
  const Case cases[] = {
      {7, 5, 8, PngCompression::kDefault},
      {7, 5, 4, PngCompression::kDefault},  // an odd width: the last byte holds one pixel
      {640, 3, 4, PngCompression::kQuick},
      {1, 1, 8, PngCompression::kQuick},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                 std::to_string(c.bit_depth) + " bits");
    // The pattern steps by 3 across and 5 down, modulo 16, so swapped neighbours or shifted rows
    // show: (6, 4) gives 38 % 16 = 6.
    auto colour = [&](int x, int y) { return static_cast<std::uint8_t>((x * 3 + y * 5) % 16); };
    // At 4 bits the width is rounded up to whole bytes: 7 pixels take 4 bytes, 640 take 320.
    const std::size_t row_bytes = c.bit_depth == 8 ? c.width : (c.width + 1) / 2;
    // The zero fill matters at 4 bits, where pixels are ORed in.
    std::vector<std::uint8_t> packed(row_bytes * c.height, 0);
    std::vector<const std::uint8_t*> rows;
    for (int y = 0; y < c.height; ++y) {
      std::uint8_t* row = packed.data() + y * row_bytes;
      // The pointers stay valid because packed has its full size already and never grows; it must
      // outlive the encoding.
      rows.push_back(row);
      // At 4 bits the left pixel of a pair goes in the high half: in row 0, colours 6 and 9 at x =
      // 2 and 3 make 0x69.
      for (int x = 0; x < c.width; ++x)
        if (c.bit_depth == 8)
          row[x] = colour(x, y);
        else
          row[x / 2] |= static_cast<std::uint8_t>(colour(x, y) << (x % 2 == 0 ? 4 : 0));
    }
    const RgbaImage image =
        DecodePng(EncodePng({c.width, c.bit_depth, rows, kPalette}, c.compression).value(), 640,
                  480)
            .value();
    // A wrong size ends the test here, since the loop below indexes the pixels by the case's own
    // width and height.
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * c.width + x) * 4];
        ASSERT_EQ((Rgb{p[0], p[1], p[2]}), kPalette[colour(x, y)]) << x << "," << y;
        ASSERT_EQ(p[3], 0xFF);
      }
  }
}

TEST(PngWriteTest, WhatCannotBeWrittenIsAnError) {
  // At 8 bits the first pixel is 0x12 = 18, beyond sixteen colours; at 4 bits the pixels are 1, 2,
  // 3, 4, so only the last is outside a palette of four.
  const std::uint8_t pixels[] = {0x12, 0x34};
  const std::array<const std::uint8_t*, 1> rows{pixels};
  // One colour more than a 4-bit index can reach.
  const std::array<Rgb, 17> seventeen{};
  struct Case {
    IndexedRows picture;
    const char* error;
  };
  // With an empty palette the pixels are out of range too, so that case also fixes that the
  // palette's size is reported first.
  const Case cases[] = {
      {{0, 8, rows, kPalette}, "cannot encode the PNG: the picture has no pixels"},
      {{2, 8, {}, kPalette}, "cannot encode the PNG: the picture has no pixels"},
      {{2, 2, rows, kPalette}, "cannot encode the PNG: 2 bits a pixel; 8 or 4 are written"},
      {{2, 8, rows, {}}, "cannot encode the PNG: a palette of 0 colours at 8 bits a pixel"},
      {{2, 4, rows, seventeen}, "cannot encode the PNG: a palette of 17 colours at 4 bits a pixel"},
      {{2, 8, rows, kPalette},
       "cannot encode the PNG: pixel (0, 0) is colour 18 of a palette of 16"},
      {{4, 4, rows, std::span(kPalette).first(4)},
       "cannot encode the PNG: pixel (3, 0) is colour 4 of a palette of 4"},
  };
  for (const Case& c : cases) {
    const Result<std::vector<std::uint8_t>> png = EncodePng(c.picture);
    ASSERT_FALSE(png) << "encoded: " << c.error;
    // The whole message is compared, so rewording an error means changing it here.
    EXPECT_STREQ(png.error().what(), c.error);
  }
}

}  // namespace
}  // namespace korvanel::image
