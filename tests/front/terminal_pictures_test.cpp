// The picture protocols: where the picture goes and how it is scaled, and the sixel and kitty
// sequences read back, pixel by pixel, by small decoders of their own.
#include <glib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "front/terminal/pictures.hpp"

namespace korvanel::front {
namespace {

// A picture with a different colour number in most neighbouring pixels, so that a pixel
// taken from the wrong row or column shows.
struct Checkered {
  int width, height;
  std::vector<std::uint8_t> pixels;
  std::vector<Rgb> palette;
  Checkered(int w, int h, int colours = 16) : width(w), height(h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        pixels.push_back(static_cast<std::uint8_t>((x * 7 + y * 3 + x * y) % colours));
    for (int i = 0; i < colours; ++i)
      palette.push_back(EgaColour(static_cast<std::uint8_t>(i * 4)));
  }
  IndexedPicture View() const { return {width, height, pixels, palette}; }
  // The colour number scaled pixel (x, y) must show: the source pixel under its centre.
  std::uint8_t Under(const PicturePlace& place, int x, int y) const {
    const int sx = (2 * x + 1) * width / (2 * place.width);
    const int sy = (2 * y + 1) * height / (2 * place.height);
    return pixels[static_cast<std::size_t>(sy * width + sx)];
  }
};

// A sixel image read back: its register numbers (-1 where no sixel set a pixel) and the
// registers' values.
struct Sixels {
  int width = 0, height = 0;  // from the raster attributes
  std::vector<int> pixels;
  std::vector<std::array<int, 3>> registers = std::vector<std::array<int, 3>>(256, {-1, -1, -1});
  std::string error;
  int At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

int Number(const std::string& s, std::size_t& at) {
  int v = 0;
  while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])))
    v = v * 10 + s[at++] - '0';
  return v;
}

Sixels ReadSixels(const std::string& s) {
  Sixels out;
  if (s.rfind("\x1bP9;1;0q\"1;1;", 0) != 0 || s.size() < 2 || s.substr(s.size() - 2) != "\x1b\\") {
    out.error = "not a 1:1 sixel image with transparent pixels and raster attributes";
    return out;
  }
  std::size_t at = 13;
  out.width = Number(s, at);
  ++at;
  out.height = Number(s, at);
  out.pixels.assign(static_cast<std::size_t>(out.width * out.height), -1);
  int x = 0, band = 0, colour = 0;
  auto put = [&](int bits, int count) {
    for (int n = 0; n < count; ++n, ++x)
      for (int k = 0; k < 6; ++k) {
        if (!(bits >> k & 1)) continue;
        const int y = band * 6 + k;
        if (x >= out.width || y >= out.height) {
          out.error = "a sixel outside the image";
          continue;
        }
        out.pixels[static_cast<std::size_t>(y * out.width + x)] = colour;
      }
  };
  while (at < s.size() - 2) {
    const char c = s[at];
    if (c == '#') {
      ++at;
      colour = Number(s, at);
      if (s[at] == ';') {
        std::array<int, 4> v{};
        for (int& p : v) {
          ++at;
          p = Number(s, at);
        }
        if (v[0] != 2) out.error = "a colour that is not RGB";
        out.registers[static_cast<std::size_t>(colour)] = {v[1], v[2], v[3]};
      }
    } else if (c == '!') {
      ++at;
      const int count = Number(s, at);
      put(s[at] - '?', count);
      ++at;
    } else if (c == '$') {
      x = 0;
      ++at;
    } else if (c == '-') {
      x = 0;
      ++band;
      ++at;
    } else if (c >= '?' && c <= '~') {
      put(c - '?', 1);
      ++at;
    } else {
      out.error = std::string("an unknown character ") + c;
      ++at;
    }
  }
  return out;
}

TEST(TerminalPictureTest, TheRoomGivesTheLargestPictureAtFourToThreeInItsMiddle) {
  struct Case {
    int columns, rows, cell_width, cell_height, above, below, max_width, max_height;
    PicturePlace want;
  };
  const Case cases[] = {
      // xterm's 6x13 cells, the last row free: the height decides.
      {80, 24, 6, 13, 0, 1, 0, 0, {0, 6, 399, 299, 6, 13}},
      // and a row above kept free too.
      {80, 24, 6, 13, 1, 1, 0, 0, {1, 8, 381, 286, 6, 13}},
      // kitty's 9x18 cells, every row.
      {80, 24, 9, 18, 0, 0, 0, 0, {0, 8, 576, 432, 9, 18}},
      // A wide terminal: in the middle, the width left over on both sides.
      {200, 60, 9, 18, 0, 0, 0, 0, {0, 20, 1440, 1080, 9, 18}},
      // A tall one: the width decides and the picture is in the middle of the rows.
      {80, 60, 9, 18, 0, 0, 0, 0, {15, 0, 720, 540, 9, 18}},
      // The terminal's largest sixel image bounds it.
      {200, 60, 6, 13, 0, 1, 1000, 1000, {0, 16, 1000, 750, 6, 13}},
      // No room at all.
      {80, 1, 6, 13, 0, 1, 0, 0, {0, 0, 0, 0, 6, 13}},
      // Cells a terminal says are vast: the largest picture, no overflow.
      {60000, 60000, 512, 512, 0, 0, 0, 0, {29997, 29996, 4096, 3072, 512, 512}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlacePicture(c.columns, c.rows, c.cell_width, c.cell_height, c.above, c.below,
                           c.max_width, c.max_height),
              c.want)
        << c.columns << "x" << c.rows << " cells of " << c.cell_width << "x" << c.cell_height;
}

TEST(TerminalPictureTest, EachScaledRowIsOneSourceRowInOrderAndNoneIsLeftOutWhenLarger) {
  for (const int out : {350, 351, 480, 767, 1080}) {
    const auto rows = SourcePixels(350, out);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(out));
    EXPECT_EQ(rows.front(), 0);
    EXPECT_EQ(rows.back(), 349);
    for (std::size_t i = 1; i < rows.size(); ++i) {
      EXPECT_GE(rows[i], rows[i - 1]) << out;
      EXPECT_LE(rows[i], rows[i - 1] + 1) << out << ": a row left out";
    }
  }
  // Smaller: some rows are left out, the rest keep their order.
  const auto fewer = SourcePixels(640, 399);
  for (std::size_t i = 1; i < fewer.size(); ++i) EXPECT_GT(fewer[i], fewer[i - 1]);
}

TEST(TerminalPictureTest, SixelRegistersHoldEachChannelToWithinHalfAStep) {
  EXPECT_EQ(SixelLevel(0x00), 0);
  EXPECT_EQ(SixelLevel(0x55), 33);
  EXPECT_EQ(SixelLevel(0xAA), 67);
  EXPECT_EQ(SixelLevel(0xFF), 100);
  for (int v = 0; v < 256; ++v)
    EXPECT_LE(std::abs(SixelLevel(static_cast<std::uint8_t>(v)) * 255 - v * 100), 128) << v;
}

TEST(TerminalPictureTest, ASixelImageIsEveryScaledPixelInItsOwnColour) {
  struct Case {
    int width, height;  // of the source
    PicturePlace place;
    PicturePart part;
    int blank_rows;
  };
  const Case cases[] = {
      {640, 350, {0, 0, 640, 480, 8, 16}, {0, 0, 640, 480}, 0},    // rows repeated
      {640, 350, {0, 0, 399, 299, 6, 13}, {0, 0, 399, 299}, 0},    // smaller
      {640, 350, {0, 0, 1000, 750, 6, 13}, {0, 0, 1000, 750}, 0},  // larger
      {640, 350, {0, 0, 576, 432, 9, 18}, {90, 36, 180, 54}, 0},   // a part
      // A part a row and a half below the image's top, with blank rows before it.
      {640, 350, {0, 0, 576, 432, 9, 18}, {0, 36, 576, 19}, 18 + 36},
      {64, 48, {0, 0, 50, 7, 5, 7}, {0, 0, 50, 7}, 5},  // fewer rows than a band
  };
  for (const Case& c : cases) {
    const Checkered source(c.width, c.height);
    const Sixels image = ReadSixels(SixelImage(source.View(), c.place, c.part, c.blank_rows));
    ASSERT_EQ(image.error, "");
    ASSERT_EQ(image.width, c.part.w);
    ASSERT_EQ(image.height, c.part.h + c.blank_rows);
    int wrong = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const int want = y < c.blank_rows
                             ? -1
                             : source.Under(c.place, c.part.x + x, c.part.y + y - c.blank_rows);
        wrong += image.At(x, y) != want;
      }
    EXPECT_EQ(wrong, 0) << c.place.width << "x" << c.place.height;
    for (int n = 0; n < 16; ++n) {
      const Rgb rgb = source.palette[static_cast<std::size_t>(n)];
      EXPECT_EQ(image.registers[static_cast<std::size_t>(n)],
                (std::array<int, 3>{SixelLevel(rgb.r), SixelLevel(rgb.g), SixelLevel(rgb.b)}))
          << n;
    }
  }
}

TEST(TerminalPictureTest, ChangesGoOutAsBandsOfTheirRowsAsTheWindowSendsThem) {
  const Checkered before(640, 350);
  Checkered after = before;
  auto rows = ChangedRows(before.pixels, after.pixels, 640, 350);
  EXPECT_TRUE(ChangedParts(rows, 8).empty());
  // Two changes on rows close together are one band; one far below is another.
  after.pixels[100 * 640 + 300] ^= 1;
  after.pixels[104 * 640 + 20] ^= 1;
  after.pixels[200 * 640 + 50] ^= 1;
  after.pixels[200 * 640 + 60] ^= 1;
  rows = ChangedRows(before.pixels, after.pixels, 640, 350);
  EXPECT_EQ(rows[100], (RowSpan{300, 301}));
  EXPECT_EQ(rows[200], (RowSpan{50, 61}));
  EXPECT_TRUE(rows[101].empty());
  const auto parts = ChangedParts(rows, 8);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0], (PicturePart{20, 100, 281, 5}));
  EXPECT_EQ(parts[1], (PicturePart{50, 200, 11, 1}));

  const PicturePlace place{0, 0, 1000, 750, 6, 13};
  const PicturePart changed = parts[0];
  const PicturePart exact = PartShowing(after.View(), place, changed, false);
  // Every scaled pixel inside shows a changed source pixel's row and column, none outside.
  for (int x = 0; x < place.width; ++x) {
    const int sx = (2 * x + 1) * 640 / (2 * place.width);
    EXPECT_EQ(x >= exact.x && x < exact.x + exact.w, sx >= 20 && sx <= 300) << x;
  }
  for (int y = 0; y < place.height; ++y) {
    const int sy = (2 * y + 1) * 350 / (2 * place.height);
    EXPECT_EQ(y >= exact.y && y < exact.y + exact.h, sy >= 100 && sy <= 104) << y;
  }
  // In whole cells: the same cells, widened to their edges.
  const PicturePart cells = PartShowing(after.View(), place, changed, true);
  EXPECT_EQ(cells.x % 6, 0);
  EXPECT_EQ(cells.y % 13, 0);
  EXPECT_LE(cells.x, exact.x);
  EXPECT_LE(cells.y, exact.y);
  EXPECT_GE(cells.x + cells.w, exact.x + exact.w);
  EXPECT_GE(cells.y + cells.h, exact.y + exact.h);
  EXPECT_LT(exact.x - cells.x, 6);
  EXPECT_LT(exact.y - cells.y, 13);
  EXPECT_TRUE((cells.x + cells.w) % 6 == 0 || cells.x + cells.w == place.width);

  // Widened parts that come to overlap are one; apart ones stay apart.
  std::vector<PicturePart> joined{{0, 0, 12, 13}, {6, 13, 6, 13}, {6, 0, 12, 26}, {100, 0, 6, 13}};
  JoinOverlapping(joined);
  EXPECT_EQ(joined, (std::vector<PicturePart>{{0, 0, 18, 26}, {100, 0, 6, 13}}));
}

TEST(TerminalPictureTest, AnImageOfSpansDrawsOnlyThemAndLeavesTheRest) {
  const Checkered source(640, 350);
  const PicturePlace place{0, 0, 399, 299, 6, 13};
  // Changes on two rows of the screen, far apart.
  std::vector<RowSpan> rows(350);
  rows[40] = {100, 200};
  rows[300] = {10, 20};
  PicturePart bounds;
  const auto spans = ShownSpans(source.View(), place, rows, bounds);
  ASSERT_EQ(spans.size(), static_cast<std::size_t>(bounds.h));
  EXPECT_EQ(bounds.x % 6, 0);
  const int blank = 13 + bounds.y;
  const Sixels image = ReadSixels(SixelImage(source.View(), place, bounds, blank, spans));
  ASSERT_EQ(image.error, "");
  ASSERT_EQ(image.height, blank + bounds.h);
  int drawn = 0, wrong = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const int px = bounds.x + x, py = y < blank ? -1 : bounds.y + y - blank;  // scaled
      const int sx = (2 * px + 1) * 640 / (2 * place.width);
      const int sy = py < 0 ? -1 : (2 * py + 1) * 350 / (2 * place.height);
      const bool shows = sy >= 0 && sx >= rows[static_cast<std::size_t>(sy)].from &&
                         sx < rows[static_cast<std::size_t>(sy)].to;
      const int want = shows ? source.Under(place, px, py) : -1;
      drawn += shows;
      if (image.At(x, y) != want && wrong++ == 0)
        ADD_FAILURE() << "(" << x << ", " << y << ") is " << image.At(x, y) << ", not " << want;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(drawn, 0);
}

// A kitty command's keys and its pixels, unpacked.
struct KittyRead {
  std::vector<std::string> keys;
  std::vector<std::uint8_t> pixels;
  std::string error;
};

KittyRead ReadKitty(const std::string& out) {
  KittyRead read;
  std::string data;
  for (std::size_t at = 0; at < out.size();) {
    if (out.compare(at, 3, "\x1b_G") != 0) return {{}, {}, "not a kitty command"};
    const std::size_t semicolon = out.find(';', at);
    const std::size_t end = out.find("\x1b\\", at);
    if (semicolon > end) return {{}, {}, "no pixels"};
    if (end - semicolon - 1 > 4096) read.error = "a piece longer than 4096";
    read.keys.push_back(out.substr(at + 3, semicolon - at - 3));
    data += out.substr(semicolon + 1, end - semicolon - 1);
    at = end + 2;
  }
  gsize packed_size = 0;
  guchar* packed = g_base64_decode(data.c_str(), &packed_size);
  read.pixels.resize(4 << 20);
  uLongf size = static_cast<uLongf>(read.pixels.size());
  if (uncompress(read.pixels.data(), &size, packed, static_cast<uLong>(packed_size)) != Z_OK)
    read.error = "the pixels do not unpack";
  g_free(packed);
  read.pixels.resize(size);
  return read;
}

TEST(TerminalPictureTest, KittyPixelsGoOutCompressedInPiecesAndComeBackWhole) {
  // Noise compresses badly, so the pixels need several pieces.
  std::vector<std::uint8_t> rgb(64 * 48 * 3);
  std::uint32_t seed = 1;
  for (std::uint8_t& byte : rgb)
    byte = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  const KittyRead read = ReadKitty(KittyCommand("a=T,s=64,v=48,", "q=2,", rgb));
  ASSERT_EQ(read.error, "");
  ASSERT_GE(read.keys.size(), 3u);
  EXPECT_EQ(read.keys.front(), "a=T,s=64,v=48,m=1");
  for (std::size_t i = 1; i + 1 < read.keys.size(); ++i) EXPECT_EQ(read.keys[i], "q=2,m=1");
  EXPECT_EQ(read.keys.back(), "q=2,m=0");
  EXPECT_EQ(read.pixels, rgb);
}

TEST(TerminalPictureTest, KittyImagesAndPartsAreTheScaledPixels) {
  const Checkered source(640, 350);
  const PicturePlace place{2, 12, 576, 432, 9, 18};
  const KittyRead whole = ReadKitty(KittyImage(source.View(), place, 31));
  ASSERT_EQ(whole.error, "");
  EXPECT_EQ(whole.keys.front().substr(0, 40), "a=T,i=31,f=24,o=z,s=576,v=432,C=1,q=2,m=");
  const PicturePart part{100, 50, 30, 20};
  const KittyRead changed = ReadKitty(KittyPart(source.View(), place, part, 31));
  ASSERT_EQ(changed.error, "");
  EXPECT_EQ(changed.keys.front(), "a=f,r=1,i=31,f=24,o=z,x=100,y=50,s=30,v=20,q=2,m=0");
  for (const auto& [read, p] : {std::pair{&whole, PicturePart{0, 0, 576, 432}}, {&changed, part}}) {
    ASSERT_EQ(read->pixels.size(), static_cast<std::size_t>(p.w * p.h * 3));
    int wrong = 0;
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) {
        const Rgb want = source.palette[source.Under(place, p.x + x, p.y + y)];
        const std::uint8_t* got = &read->pixels[static_cast<std::size_t>((y * p.w + x) * 3)];
        wrong += got[0] != want.r || got[1] != want.g || got[2] != want.b;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(TerminalPictureTest, XtermLayersAreTakenFreeFirstThenTheHighest) {
  SixelLayers layers;
  // Free layers first, whatever their rows.
  for (int i = 0; i < SixelLayers::kLayers; ++i) EXPECT_EQ(layers.Add(i == 0 ? 5 : 3 + i % 4), i);
  // Then the one with the highest top (the least row), the first of several.
  EXPECT_EQ(layers.Next(), 4);  // rows: 5, 4, 5, 6, 3(4), ...
  EXPECT_EQ(layers.Add(9), 4);
  EXPECT_EQ(layers.Next(), 8);  // the next of row 3
  layers.Add(9);
  layers.Add(9);
  EXPECT_EQ(layers.Next(), 1);  // row 3 is gone; row 4 is highest, layer 1 the first there
}

}  // namespace
}  // namespace korvanel::front
