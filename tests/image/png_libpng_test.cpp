// Our PNG reader and writer held against libpng, which the programs used before and which
// stays here as the reference: PNGs of every colour type, depth, interlace and transparency,
// odd sizes, every row filter and every kind of deflate block (made chunk by chunk with
// zlib) read to the same RGBA as libpng reduces them to, with the transforms the programs
// asked of it (16-bit samples scaled with rounding, low depths widened, tRNS to alpha, gamma
// ignored); PNGs our writer makes read by libpng as the pixels they were made of; and a PNG
// cut short or with a byte changed refused by both, or read alike.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "image/bsave_file.hpp"
#include "image/image_test_support.hpp"
#include "image/png_io.hpp"

namespace korvanel::image {
namespace {

// --- libpng's reading, as the programs asked for it -------------------------------------

struct LibpngInput {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
};

void LibpngRead(png_structp png, png_bytep into, png_size_t count) {
  auto* in = static_cast<LibpngInput*>(png_get_io_ptr(png));
  if (in->bytes->size() - in->at < count) png_error(png, "cut short");
  std::memcpy(into, in->bytes->data() + in->at, count);
  in->at += count;
}
void LibpngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void LibpngWarning(png_structp, png_const_charp) {}

// The libpng calls of one read in two stages, apart so that each setjmp has only plain locals
// around it (a jump past a vector's destructor would leak it): the header and the transforms
// the programs asked for, then the rows.
bool LibpngHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height,
                  bool* palette, png_size_t* row_bytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  const png_byte colour_type = png_get_color_type(png, info);
  *palette = colour_type == PNG_COLOR_TYPE_PALETTE;
  if (*palette) png_set_packing(png);
  if (png_get_bit_depth(png, info) == 16) png_set_scale_16(png);
  if (colour_type == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (!*palette) {
    if (transparency) png_set_tRNS_to_alpha(png);
    if ((colour_type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    if ((colour_type & PNG_COLOR_MASK_ALPHA) == 0 && !transparency)
      png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  *row_bytes = png_get_rowbytes(png, info);
  return true;
}

bool LibpngRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

// libpng's RGBA of a PNG, or nothing when it refuses it.
std::optional<RgbaImage> LibpngDecode(const std::vector<std::uint8_t>& bytes) {
  struct Read {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~Read() { png_destroy_read_struct(&png, &info, nullptr); }
  } read;
  LibpngInput input{&bytes};
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, LibpngError, LibpngWarning);
  read.info = png_create_info_struct(read.png);
  png_set_read_fn(read.png, &input, LibpngRead);
  png_uint_32 width = 0, height = 0;
  bool palette = false;
  png_size_t row_bytes = 0;
  if (!LibpngHeader(read.png, read.info, &width, &height, &palette, &row_bytes))
    return std::nullopt;
  if (row_bytes != std::size_t{width} * (palette ? 1 : 4)) return std::nullopt;
  std::vector<std::uint8_t> samples(row_bytes * height);
  std::vector<png_bytep> rows;
  for (png_uint_32 y = 0; y < height; ++y) rows.push_back(samples.data() + row_bytes * y);
  if (!LibpngRows(read.png, rows.data())) return std::nullopt;
  RgbaImage image{static_cast<int>(width), static_cast<int>(height), {}};
  if (!palette) {
    image.rgba = std::move(samples);
    return image;
  }
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(read.png, read.info, &colours, &count);
  png_bytep alpha = nullptr;
  int alphas = 0;
  if (png_get_valid(read.png, read.info, PNG_INFO_tRNS) != 0)
    png_get_tRNS(read.png, read.info, &alpha, &alphas, nullptr);
  for (const std::uint8_t index : samples) {
    if (index >= count) return std::nullopt;
    image.rgba.insert(image.rgba.end(),
                      {colours[index].red, colours[index].green, colours[index].blue,
                       static_cast<std::uint8_t>(index < alphas ? alpha[index] : 0xFF)});
  }
  return image;
}

// Our RGBA of a PNG, or why not.
struct OurRead {
  std::optional<RgbaImage> image;
  std::string error;
};
OurRead OurDecode(const std::vector<std::uint8_t>& bytes) {
  Result<RgbaImage> image = DecodePng(bytes, 4096, 4096);
  if (!image) return {std::nullopt, image.error().what()};
  return {std::move(*image), ""};
}

// --- PNGs made chunk by chunk -----------------------------------------------------------

using testing::AppendChunk;
using testing::IhdrBody;
using testing::PngOfChunks;

// How the image data is packed: zlib's level and strategy give stored blocks, the fixed
// codes, codes of the block's own, and runs only.
struct Packing {
  const char* name;
  int level, strategy;
};
constexpr Packing kPackings[] = {{"stored", 0, Z_DEFAULT_STRATEGY},
                                 {"fixed codes", 9, Z_FIXED},
                                 {"dynamic codes", 9, Z_DEFAULT_STRATEGY},
                                 {"codes only", 6, Z_HUFFMAN_ONLY},
                                 {"runs", 6, Z_RLE}};

std::vector<std::uint8_t> Pack(const std::vector<std::uint8_t>& raw, const Packing& packing) {
  return testing::ZlibPack(raw, packing.level, packing.strategy);
}

int Channels(int colour_type) {
  return colour_type == 2 ? 3 : colour_type == 4 ? 2 : colour_type == 6 ? 4 : 1;
}

std::uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// A picture's samples (one a channel, row by row, at its depth) as filtered rows, pass by
// pass when interlaced; the rows take the five filters in turn.
std::vector<std::uint8_t> FilteredRows(int width, int height, int channels, int depth,
                                       bool interlaced, const std::vector<std::uint16_t>& samples) {
  struct Pass {
    int x0, y0, dx, dy;
  };
  const std::vector<Pass> passes =
      interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                 : std::vector<Pass>{{0, 0, 1, 1}};
  const int bits = channels * depth;
  const std::size_t step = static_cast<std::size_t>(std::max(1, bits / 8));
  std::vector<std::uint8_t> out;
  int filter = 0;
  for (const Pass& p : passes) {
    const int w = width > p.x0 ? (width - p.x0 + p.dx - 1) / p.dx : 0;
    const int h = height > p.y0 ? (height - p.y0 + p.dy - 1) / p.dy : 0;
    if (w == 0) continue;
    const std::size_t n = (static_cast<std::size_t>(w) * bits + 7) / 8;
    std::vector<std::uint8_t> prior(n, 0);
    for (int r = 0; r < h; ++r) {
      std::vector<std::uint8_t> row(n, 0);
      const int y = p.y0 + r * p.dy;
      for (int i = 0; i < w; ++i)
        for (int c = 0; c < channels; ++c) {
          const int x = p.x0 + i * p.dx;
          const std::uint16_t v = samples[(static_cast<std::size_t>(y) * width + x) * channels + c];
          const std::size_t at = static_cast<std::size_t>(i) * channels + c;
          if (depth == 16) {
            row[2 * at] = static_cast<std::uint8_t>(v >> 8);
            row[2 * at + 1] = static_cast<std::uint8_t>(v);
          } else if (depth == 8) {
            row[at] = static_cast<std::uint8_t>(v);
          } else {
            const std::size_t bit = at * depth;
            row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - depth - bit % 8));
          }
        }
      out.push_back(static_cast<std::uint8_t>(filter));
      for (std::size_t i = 0; i < n; ++i) {
        const int left = i >= step ? row[i - step] : 0;
        const int up = prior[i];
        const int corner = i >= step ? prior[i - step] : 0;
        const int predicted = filter == 0   ? 0
                              : filter == 1 ? left
                              : filter == 2 ? up
                              : filter == 3 ? (left + up) / 2
                                            : Paeth(left, up, corner);
        out.push_back(static_cast<std::uint8_t>(row[i] - predicted));
      }
      prior = row;
      filter = (filter + 1) % 5;
    }
  }
  return out;
}

struct Made {
  std::string what;
  std::vector<std::uint8_t> png;
};

// A PNG of the samples; the image data split into IDAT chunks of at most `idat_size` bytes.
std::vector<std::uint8_t> MakeChunkedPng(int width, int height, int colour_type, int depth,
                                         bool interlaced, const std::vector<std::uint16_t>& samples,
                                         const std::vector<std::uint8_t>& palette,
                                         const std::optional<std::vector<std::uint8_t>>& trns,
                                         const Packing& packing, std::size_t idat_size) {
  std::vector<std::uint8_t> png = PngOfChunks(
      {{"IHDR", IhdrBody(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                         depth, colour_type, interlaced)}});
  AppendChunk(png, "gAMA", {0, 0, 0xB1, 0x8F});  // ignored, as the programs asked of libpng
  if (!palette.empty()) AppendChunk(png, "PLTE", palette);
  if (trns) AppendChunk(png, "tRNS", *trns);
  const std::vector<std::uint8_t> data =
      Pack(FilteredRows(width, height, Channels(colour_type), depth, interlaced, samples), packing);
  for (std::size_t at = 0; at < data.size(); at += idat_size)
    AppendChunk(png, "IDAT",
                std::vector<std::uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(at),
                                          data.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                             data.size(), at + idat_size))));
  AppendChunk(png, "tEXt", {'a', 0, 'b'});
  AppendChunk(png, "IEND", {});
  return png;
}

// Every colour type at every depth it allows, plain and interlaced, at sizes that leave
// Adam7's passes empty or partly filled and rows that end inside a byte; with and without
// transparency (a tRNS value the picture holds, one beyond the depth's range, a palette's
// alpha shorter than the palette).
std::vector<Made> Pictures() {
  struct Type {
    int colour_type;
    std::vector<int> depths;
  };
  const Type types[] = {
      {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{1, 1}, {3, 2}, {7, 5}, {9, 9}, {33, 1}, {1, 17}, {20, 11}};
  std::uint32_t seed = 12345;
  auto random = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  std::vector<Made> made;
  std::size_t packing = 0;
  for (const Type& type : types)
    for (const int depth : type.depths)
      for (const bool interlaced : {false, true})
        for (const Size& size : sizes)
          for (int transparency = 0; transparency < 3; ++transparency) {
            const bool keyed = type.colour_type == 0 || type.colour_type == 2;
            if (transparency > 0 && !keyed && type.colour_type != 3) continue;
            const int channels = Channels(type.colour_type);
            const std::uint32_t top = (1u << depth) - 1;
            // Few distinct values, so that a tRNS value meets some pixels.
            std::vector<std::uint16_t> choices;
            for (int i = 0; i < 4; ++i)
              choices.push_back(static_cast<std::uint16_t>(random() % (top + 1)));
            choices.push_back(static_cast<std::uint16_t>(top));
            std::vector<std::uint8_t> palette;
            int colours = 0;
            if (type.colour_type == 3) {
              colours = static_cast<int>(std::min<std::uint32_t>(top + 1, 1 + random() % 40));
              for (int i = 0; i < 3 * colours; ++i)
                palette.push_back(static_cast<std::uint8_t>(random()));
            }
            std::vector<std::uint16_t> samples;
            for (int i = 0; i < size.width * size.height * channels; ++i)
              samples.push_back(type.colour_type == 3
                                    ? static_cast<std::uint16_t>(random() % colours)
                                    : choices[random() % choices.size()]);
            std::optional<std::vector<std::uint8_t>> trns;
            if (transparency > 0 && type.colour_type == 3) {
              trns.emplace();
              const int alphas = transparency == 1 ? colours : (colours + 1) / 2;
              for (int i = 0; i < alphas; ++i) trns->push_back(static_cast<std::uint8_t>(random()));
            } else if (transparency > 0) {
              trns.emplace();
              for (int c = 0; c < channels; ++c) {
                // The first pixel's value, or one beyond the depth's range.
                const std::uint16_t v =
                    transparency == 1
                        ? samples[static_cast<std::size_t>(c)]
                        : static_cast<std::uint16_t>(depth == 16 ? 0xFFFF : top + 1 + c);
                trns->insert(trns->end(),
                             {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
              }
            }
            const Packing& pack = kPackings[packing++ % std::size(kPackings)];
            const std::size_t idat_size = 1 + random() % 64;
            made.push_back({"colour type " + std::to_string(type.colour_type) + ", " +
                                std::to_string(depth) + " bits, " + std::to_string(size.width) +
                                "x" + std::to_string(size.height) +
                                (interlaced ? ", interlaced" : "") + ", transparency " +
                                std::to_string(transparency) + ", " + pack.name,
                            MakeChunkedPng(size.width, size.height, type.colour_type, depth,
                                           interlaced, samples, palette, trns, pack, idat_size)});
          }
  // Every 16-bit value once, to hold the scaling to 8 bits against libpng's.
  std::vector<std::uint16_t> all;
  for (int v = 0; v < 65536; ++v) all.push_back(static_cast<std::uint16_t>(v));
  made.push_back({"every 16-bit grey", MakeChunkedPng(256, 256, 0, 16, false, all, {}, std::nullopt,
                                                      kPackings[2], 1 << 20)});
  return made;
}

TEST(PngLibpngTest, EveryKindOfPngReadsAsLibpngReadsIt) {
  for (const Made& m : Pictures()) {
    SCOPED_TRACE(m.what);
    const std::optional<RgbaImage> theirs = LibpngDecode(m.png);
    ASSERT_TRUE(theirs.has_value()) << "libpng refuses it";
    const RgbaImage ours = DecodePng(m.png, 4096, 4096).value();
    ASSERT_EQ(ours.width, theirs->width);
    ASSERT_EQ(ours.height, theirs->height);
    ASSERT_EQ(ours.rgba, theirs->rgba);
  }
}

// A PNG cut anywhere lacks its IEND at least, and is refused by both; one with a byte changed
// is refused by both (its CRC, or what the change makes of it) or read to the same pixels
// (a change in an ancillary chunk, skipped). Where the change leaves the image data's
// stream without its end (an IDAT's name changed, and the chunks after it out of place),
// libpng takes the rows it has; we refuse a stream cut short.
TEST(PngLibpngTest, DamagedPngsAreRefusedOrReadAlike) {
  const std::vector<Made> pictures = Pictures();
  // One in 31 of the small ones (the last, large one would take long byte by byte).
  for (std::size_t i = 0; i + 1 < pictures.size(); i += 31) {
    const std::vector<std::uint8_t>& png = pictures[i].png;
    SCOPED_TRACE(pictures[i].what);
    for (std::size_t cut = 0; cut < png.size(); cut += 1 + cut / 8) {
      const std::vector<std::uint8_t> short_png(png.begin(),
                                                png.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_FALSE(OurDecode(short_png).image.has_value()) << "cut at " << cut;
      EXPECT_FALSE(LibpngDecode(short_png).has_value()) << "cut at " << cut;
    }
    for (std::size_t at = 8; at < png.size(); at += 3) {
      std::vector<std::uint8_t> changed = png;
      changed[at] ^= 0x24;
      const OurRead ours = OurDecode(changed);
      const std::optional<RgbaImage> theirs = LibpngDecode(changed);
      if (ours.image) {
        ASSERT_TRUE(theirs.has_value()) << "byte " << at;
        EXPECT_EQ(ours.image->rgba, theirs->rgba) << "byte " << at;
      } else if (theirs) {
        EXPECT_EQ(ours.error, "not a readable PNG: image data: the compressed data is cut short")
            << "byte " << at;
      }
    }
  }
}

// Chunks out of their place, in excess or of the wrong size, as files in the wild have
// them: read alike, or refused by both.
TEST(PngLibpngTest, ChunksOutOfPlaceAreTakenAsLibpngTakesThem) {
  using Chunks = std::vector<std::pair<const char*, std::vector<std::uint8_t>>>;
  auto png = [](const Chunks& chunks) { return PngOfChunks(chunks); };
  // 2x2 pixels: grey 8-bit, RGB 8-bit, palette 2-bit.
  const std::vector<std::uint8_t> grey{0, 0, 0, 0, 2, 2, 0, 10, 20, 0};
  const std::vector<std::uint8_t> palette_rows{0, 0x10, 0, 0x40};
  auto header = [](int depth, int colour_type) { return IhdrBody(2, 2, depth, colour_type); };
  const auto grey_data = Pack(grey, kPackings[2]);
  const auto palette_data = Pack(palette_rows, kPackings[2]);
  const std::vector<std::uint8_t> plte{10, 20, 30, 40, 50, 60};
  std::vector<std::uint8_t> extra_data = grey;
  extra_data.insert(extra_data.end(), 100, 7);
  std::vector<std::uint8_t> wide_plte;
  for (int i = 0; i < 5 * 3; ++i) wide_plte.push_back(static_cast<std::uint8_t>(i));
  struct Case {
    const char* what;
    std::vector<std::uint8_t> png;
  };
  const std::vector<std::uint8_t> half_a(grey_data.begin(), grey_data.begin() + 4);
  const std::vector<std::uint8_t> half_b(grey_data.begin() + 4, grey_data.end());
  const Case cases[] = {
      {"plain grey", png({{"IHDR", header(8, 0)}, {"IDAT", grey_data}, {"IEND", {}}})},
      {"tRNS after the image data",
       png({{"IHDR", header(8, 0)}, {"IDAT", grey_data}, {"tRNS", {0, 10}}, {"IEND", {}}})},
      {"two tRNS", png({{"IHDR", header(8, 0)},
                        {"tRNS", {0, 10}},
                        {"tRNS", {0, 0}},
                        {"IDAT", grey_data},
                        {"IEND", {}}})},
      {"tRNS of 3 bytes for grey",
       png({{"IHDR", header(8, 0)}, {"tRNS", {0, 10, 0}}, {"IDAT", grey_data}, {"IEND", {}}})},
      {"a palette in a grey picture",
       png({{"IHDR", header(8, 0)}, {"PLTE", plte}, {"IDAT", grey_data}, {"IEND", {}}})},
      {"image data in pieces, one empty", png({{"IHDR", header(8, 0)},
                                               {"IDAT", half_a},
                                               {"IDAT", {}},
                                               {"IDAT", half_b},
                                               {"IEND", {}}})},
      {"image data after another chunk that followed it", png({{"IHDR", header(8, 0)},
                                                               {"IDAT", half_a},
                                                               {"tEXt", {'a', 0}},
                                                               {"IDAT", half_b},
                                                               {"IEND", {}}})},
      {"an IDAT once the image data is whole", png({{"IHDR", header(8, 0)},
                                                    {"IDAT", grey_data},
                                                    {"tEXt", {'a', 0}},
                                                    {"IDAT", grey_data},
                                                    {"IEND", {}}})},
      {"more data than the picture needs",
       png({{"IHDR", header(8, 0)}, {"IDAT", Pack(extra_data, kPackings[2])}, {"IEND", {}}})},
      {"no image data", png({{"IHDR", header(8, 0)}, {"IEND", {}}})},
      {"no IHDR", png({{"IDAT", grey_data}, {"IEND", {}}})},
      {"two IHDR",
       png({{"IHDR", header(8, 0)}, {"IHDR", header(8, 0)}, {"IDAT", grey_data}, {"IEND", {}}})},
      {"an unknown critical chunk",
       png({{"IHDR", header(8, 0)}, {"QUUX", {1}}, {"IDAT", grey_data}, {"IEND", {}}})},
      {"an unknown ancillary chunk",
       png({{"IHDR", header(8, 0)}, {"quUX", {1}}, {"IDAT", grey_data}, {"IEND", {}}})},
      {"chunks after IEND",
       png({{"IHDR", header(8, 0)}, {"IDAT", grey_data}, {"IEND", {}}, {"QUUX", {1}}})},
      {"plain palette",
       png({{"IHDR", header(2, 3)}, {"PLTE", plte}, {"IDAT", palette_data}, {"IEND", {}}})},
      {"palette without PLTE", png({{"IHDR", header(2, 3)}, {"IDAT", palette_data}, {"IEND", {}}})},
      {"PLTE after the image data",
       png({{"IHDR", header(2, 3)}, {"IDAT", palette_data}, {"PLTE", plte}, {"IEND", {}}})},
      {"two PLTE", png({{"IHDR", header(2, 3)},
                        {"PLTE", plte},
                        {"PLTE", plte},
                        {"IDAT", palette_data},
                        {"IEND", {}}})},
      {"more colours than 2 bits hold",
       png({{"IHDR", header(2, 3)}, {"PLTE", wide_plte}, {"IDAT", palette_data}, {"IEND", {}}})},
      {"a PLTE of 4 bytes",
       png({{"IHDR", header(2, 3)}, {"PLTE", {1, 2, 3, 4}}, {"IDAT", palette_data}, {"IEND", {}}})},
      {"tRNS before PLTE", png({{"IHDR", header(2, 3)},
                                {"tRNS", {0}},
                                {"PLTE", plte},
                                {"IDAT", palette_data},
                                {"IEND", {}}})},
      {"tRNS longer than the palette", png({{"IHDR", header(2, 3)},
                                            {"PLTE", plte},
                                            {"tRNS", {1, 2, 3}},
                                            {"IDAT", palette_data},
                                            {"IEND", {}}})},
      {"tRNS in a picture with alpha",
       png({{"IHDR", header(8, 4)},
            {"tRNS", {0, 1}},
            {"IDAT", Pack({0, 1, 2, 3, 4, 0, 5, 6, 7, 8}, kPackings[0])},
            {"IEND", {}}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const OurRead ours = OurDecode(c.png);
    const std::optional<RgbaImage> theirs = LibpngDecode(c.png);
    ASSERT_EQ(ours.image.has_value(), theirs.has_value()) << ours.error;
    if (ours.image) {
      EXPECT_EQ(ours.image->rgba, theirs->rgba);
    }
  }
}

TEST(PngLibpngTest, OurPngsReadInLibpngAsTheirPixels) {
  struct Case {
    int width, height, bit_depth, colours;
    PngCompression compression;
    bool noisy;  // random pixels; else wide runs, as screens have
  };
  const Case cases[] = {
      {1, 1, 8, 1, PngCompression::kDefault, true},
      {5, 3, 4, 16, PngCompression::kDefault, true},
      {5, 3, 4, 3, PngCompression::kQuick, true},
      {640, 350, 4, 16, PngCompression::kQuick, false},
      {640, 350, 4, 16, PngCompression::kQuick, true},
      {640, 350, 8, 256, PngCompression::kDefault, false},
      {301, 77, 8, 200, PngCompression::kDefault, true},
      {1000, 90, 8, 7, PngCompression::kQuick, false},
  };
  std::uint32_t seed = 99;
  auto random = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                 std::to_string(c.bit_depth) + " bits, " + (c.noisy ? "noisy" : "runs"));
    std::vector<Rgb> palette;
    for (int i = 0; i < c.colours; ++i)
      palette.push_back({static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                         static_cast<std::uint8_t>(random())});
    const std::size_t row_bytes = c.bit_depth == 8 ? c.width : (c.width + 1) / 2;
    std::vector<std::uint8_t> packed(row_bytes * c.height, 0);
    std::vector<int> indices;
    int run = 0, colour = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        if (c.noisy || run-- <= 0) {
          colour = static_cast<int>(random() % c.colours);
          run = static_cast<int>(random() % 300);
        }
        indices.push_back(colour);
        std::uint8_t* row = packed.data() + y * row_bytes;
        if (c.bit_depth == 8)
          row[x] = static_cast<std::uint8_t>(colour);
        else
          row[x / 2] |= static_cast<std::uint8_t>(colour << (x % 2 == 0 ? 4 : 0));
      }
    std::vector<const std::uint8_t*> rows;
    for (int y = 0; y < c.height; ++y) rows.push_back(packed.data() + y * row_bytes);
    const std::optional<RgbaImage> read =
        LibpngDecode(EncodePng({c.width, c.bit_depth, rows, palette}, c.compression).value());
    ASSERT_TRUE(read.has_value()) << "libpng refuses it";
    ASSERT_EQ(read->width, c.width);
    ASSERT_EQ(read->height, c.height);
    for (std::size_t i = 0; i < indices.size(); ++i) {
      const std::uint8_t* p = &read->rgba[i * 4];
      ASSERT_EQ((Rgb{p[0], p[1], p[2]}), palette[static_cast<std::size_t>(indices[i])]) << i;
      ASSERT_EQ(p[3], 0xFF);
    }
  }
  // And an RGBA picture, under its filters.
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 33; ++x)
      rgba.insert(rgba.end(),
                  {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
                   static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(x * y)});
  const std::optional<RgbaImage> read = LibpngDecode(EncodeRgbaPng(33, 40, rgba).value());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->rgba, rgba);
}

}  // namespace
}  // namespace korvanel::image
