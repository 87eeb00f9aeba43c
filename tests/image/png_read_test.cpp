// The PNG reader on palette pictures built chunk by chunk, so that they may hold what
// libpng's writer would not make: an index beyond the palette is refused, at any depth and
// interlaced too.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "image/bsave_file.hpp"
#include "image/png_io.hpp"

namespace korvanel::image {
namespace {

void Chunk(std::vector<std::uint8_t>& png, const char* type,
           const std::vector<std::uint8_t>& body) {
  const auto size = static_cast<std::uint32_t>(body.size());
  for (int shift = 24; shift >= 0; shift -= 8)
    png.push_back(static_cast<std::uint8_t>(size >> shift));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), body.begin(), body.end());
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, png.data() + start, static_cast<uInt>(png.size() - start)));
  for (int shift = 24; shift >= 0; shift -= 8)
    png.push_back(static_cast<std::uint8_t>(crc >> shift));
}

// A palette PNG 4 pixels wide and 1 high; `scanlines` are the filter bytes and rows as they
// go into IDAT (for an interlaced picture, its passes' rows).
std::vector<std::uint8_t> PalettePng(int depth, bool interlaced, int colours,
                                     const std::vector<std::uint8_t>& scanlines,
                                     const std::vector<std::uint8_t>& alpha = {}) {
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(png, "IHDR",
        {0, 0, 0, 4, 0, 0, 0, 1, static_cast<std::uint8_t>(depth), 3, 0, 0,
         static_cast<std::uint8_t>(interlaced ? 1 : 0)});
  std::vector<std::uint8_t> palette;
  for (int i = 0; i < colours; ++i)
    palette.insert(palette.end(), {static_cast<std::uint8_t>(0x55 * i), 0, 0});
  Chunk(png, "PLTE", palette);
  if (!alpha.empty()) Chunk(png, "tRNS", alpha);
  uLongf size = compressBound(static_cast<uLong>(scanlines.size()));
  std::vector<std::uint8_t> packed(size);
  compress(packed.data(), &size, scanlines.data(), static_cast<uLong>(scanlines.size()));
  packed.resize(size);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", {});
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
      const RgbaImage image = DecodePng(c.png, 640, 350);
      EXPECT_EQ(image.rgba, (std::vector<std::uint8_t>{0, 0, 0, 255, 0x55, 0, 0, 255, 0x55, 0, 0,
                                                       255, 0, 0, 0, 255}));
      continue;
    }
    try {
      DecodePng(c.png, 640, 350);
      ADD_FAILURE() << "read";
    } catch (const Error& error) {
      EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
    }
  }
}

TEST(PngReadTest, APalettesTransparencyBecomesAlpha) {
  // Entry 1 half transparent; entry 2 has no tRNS value, so it is opaque.
  const RgbaImage image = DecodePng(PalettePng(8, false, 3, {0, 0, 1, 2, 1}, {255, 128}), 640, 350);
  EXPECT_EQ(image.rgba, (std::vector<std::uint8_t>{0, 0, 0, 255, 0x55, 0, 0, 128, 0xAA, 0, 0, 255,
                                                   0x55, 0, 0, 128}));
}

}  // namespace
}  // namespace korvanel::image
