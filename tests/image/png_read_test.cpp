// The PNG reader on pictures built chunk by chunk, so that they may hold what no writer
// would make: an index beyond the palette is refused, at any depth and interlaced too, and
// every other fault in words that say what it is, before anything is allocated for the
// pixels a header claims.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/bsave_file.hpp"
#include "image/image_test_support.hpp"
#include "image/png_io.hpp"

namespace korvanel::image {
namespace {

using testing::AppendChunk;
using testing::IhdrBody;
using testing::PngOfChunks;
using testing::ZlibPack;

// A palette PNG 4 pixels wide and 1 high; `scanlines` are the filter bytes and rows as they
// go into IDAT (for an interlaced picture, its passes' rows).
std::vector<std::uint8_t> PalettePng(int depth, bool interlaced, int colours,
                                     const std::vector<std::uint8_t>& scanlines,
                                     const std::vector<std::uint8_t>& alpha = {}) {
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  AppendChunk(png, "IHDR",
              {0, 0, 0, 4, 0, 0, 0, 1, static_cast<std::uint8_t>(depth), 3, 0, 0,
               static_cast<std::uint8_t>(interlaced ? 1 : 0)});
  std::vector<std::uint8_t> palette;
  for (int i = 0; i < colours; ++i)
    palette.insert(palette.end(), {static_cast<std::uint8_t>(0x55 * i), 0, 0});
  AppendChunk(png, "PLTE", palette);
  if (!alpha.empty()) AppendChunk(png, "tRNS", alpha);
  AppendChunk(png, "IDAT", ZlibPack(scanlines));
  AppendChunk(png, "IEND", {});
  return png;
}

TEST(PngReadTest, APaletteIndexBeyondThePaletteIsRefused) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> png;
    const char* error;  // nullptr: read
  };
  const Case cases[] = {
      {"8 bits, entries 0 1 1 0 of 2", PalettePng(8, false, 2, {0, 0, 1, 1, 0}), nullptr},
      {"8 bits, entry 2 of 2", PalettePng(8, false, 2, {0, 0, 1, 1, 2}),
       "pixel (3, 0) is palette entry 2 of a palette of 2"},
      {"4 bits, entry 15 of 3", PalettePng(4, false, 3, {0, 0x0F, 0x10}),
       "pixel (1, 0) is palette entry 15 of a palette of 3"},
      {"2 bits, entry 3 of 3", PalettePng(2, false, 3, {0, 0x1B}),
       "pixel (3, 0) is palette entry 3 of a palette of 3"},
      // Adam7 of a 4x1 picture: pass 1 holds pixel 0, pass 4 pixel 2, pass 6 pixels 1 and 3.
      {"interlaced, entries 0 1 1 0 of 2", PalettePng(8, true, 2, {0, 0, 0, 1, 0, 1, 0}), nullptr},
      {"interlaced, entry 5 of 2", PalettePng(8, true, 2, {0, 0, 0, 5, 0, 1, 0}),
       "pixel (2, 0) is palette entry 5 of a palette of 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.error == nullptr) {
      const RgbaImage image = DecodePng(c.png, 640, 350).value();
      EXPECT_EQ(image.rgba, (std::vector<std::uint8_t>{0, 0, 0, 255, 0x55, 0, 0, 255, 0x55, 0, 0,
                                                       255, 0, 0, 0, 255}));
      continue;
    }
    const Result<RgbaImage> image = DecodePng(c.png, 640, 350);
    ASSERT_FALSE(image) << "read";
    EXPECT_NE(std::string(image.error().what()).find(c.error), std::string::npos)
        << image.error().what();
  }
}

TEST(PngReadTest, APalettesTransparencyBecomesAlpha) {
  // Entry 1 half transparent; entry 2 has no tRNS value, so it is opaque.
  const RgbaImage image =
      DecodePng(PalettePng(8, false, 3, {0, 0, 1, 2, 1}, {255, 128}), 640, 350).value();
  EXPECT_EQ(image.rgba, (std::vector<std::uint8_t>{0, 0, 0, 255, 0x55, 0, 0, 128, 0xAA, 0, 0, 255,
                                                   0x55, 0, 0, 128}));
}

TEST(PngReadTest, BadPngsAreRefusedSayingWhatIsWrong) {
  // A 2x1 grey picture, and the same with one thing wrong.
  const std::vector<std::uint8_t> rows{0, 10, 20};
  const auto good =
      PngOfChunks({{"IHDR", IhdrBody(2, 1, 8, 0)}, {"IDAT", ZlibPack(rows)}, {"IEND", {}}});
  std::vector<std::uint8_t> bad_crc = good;
  bad_crc[29] ^= 1;  // IHDR's CRC
  std::vector<std::uint8_t> bad_adler = ZlibPack(rows);
  bad_adler.back() ^= 1;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> png;
    int max_width, max_height;
    const char* error;
  };
  const Case cases[] = {
      {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, 640, 350, "not a PNG file"},
      {"a bad CRC", bad_crc, 640, 350, "not a readable PNG: the IHDR chunk fails its CRC check"},
      {"cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 12), 640, 350,
       "not a readable PNG: file cut short"},
      {"cut short in a chunk", std::vector<std::uint8_t>(good.begin(), good.end() - 20), 640, 350,
       "not a readable PNG: file cut short in the IDAT chunk"},
      {"wider than the screen", PngOfChunks({{"IHDR", IhdrBody(641, 1, 8, 0)}}), 640, 350,
       "the picture is 641 pixels wide; at most 640 fit the screen"},
      {"higher than the screen", PngOfChunks({{"IHDR", IhdrBody(1, 351, 8, 0)}}), 640, 350,
       "the picture is 351 pixels high; at most 350 fit the screen"},
      // 4000 x 4000 RGBA at 16 bits claims 128 MB of image data: refused for what its data
      // holds, and nothing of that size is allocated.
      {"a header that claims far more than its data",
       PngOfChunks({{"IHDR", IhdrBody(4000, 4000, 16, 6)}, {"IDAT", ZlibPack(rows)}, {"IEND", {}}}),
       1 << 30, 1 << 30,
       "not a readable PNG: image data: the compressed data holds 3 bytes of the 128004000 the "
       "picture needs"},
      {"more pixels than any picture", PngOfChunks({{"IHDR", IhdrBody(60000, 60000, 8, 0)}}),
       1 << 30, 1 << 30,
       "not a readable PNG: 60000x60000 pixels are more than this reader takes (67108864)"},
      {"no pixels", PngOfChunks({{"IHDR", IhdrBody(0, 1, 8, 0)}}), 640, 350,
       "not a readable PNG: the picture has no pixels"},
      {"a depth the colour type has not", PngOfChunks({{"IHDR", IhdrBody(2, 1, 4, 2)}}), 640, 350,
       "not a readable PNG: 4 bits a sample is not allowed in colour type 2"},
      {"colour type 5", PngOfChunks({{"IHDR", IhdrBody(2, 1, 8, 5)}}), 640, 350,
       "not a readable PNG: colour type 5 is none of PNG's"},
      {"no IHDR first", PngOfChunks({{"IDAT", ZlibPack(rows)}}), 640, 350,
       "not a readable PNG: the first chunk is IDAT, not IHDR"},
      {"filter 5",
       PngOfChunks({{"IHDR", IhdrBody(2, 1, 8, 0)}, {"IDAT", ZlibPack({5, 10, 20})}, {"IEND", {}}}),
       640, 350,
       "not a readable PNG: row 0 of the image data has filter 5, which PNG does not have"},
      {"a bad Adler-32",
       PngOfChunks({{"IHDR", IhdrBody(2, 1, 8, 0)}, {"IDAT", bad_adler}, {"IEND", {}}}), 640, 350,
       "not a readable PNG: image data: the compressed data fails its Adler-32 check"},
      {"no image data", PngOfChunks({{"IHDR", IhdrBody(2, 1, 8, 0)}, {"IEND", {}}}), 640, 350,
       "not a readable PNG: no image data (IDAT chunk)"},
      {"a palette picture without its palette",
       PngOfChunks({{"IHDR", IhdrBody(2, 1, 8, 3)}, {"IDAT", ZlibPack(rows)}, {"IEND", {}}}), 640,
       350, "not a readable PNG: no palette before the image data"},
  };
  EXPECT_EQ(DecodePng(good, 640, 350).value().rgba,
            (std::vector<std::uint8_t>{10, 10, 10, 255, 20, 20, 20, 255}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result<RgbaImage> image = DecodePng(c.png, c.max_width, c.max_height);
    ASSERT_FALSE(image) << "read";
    EXPECT_STREQ(image.error().what(), c.error);
  }
}

}  // namespace
}  // namespace korvanel::image
