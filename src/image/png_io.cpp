#include "image/png_io.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "image/bsave_file.hpp"
#include "image/png_zlib.hpp"

namespace korvanel::image {

namespace {

bool ignore_checksums = false;  // only ever set by the fuzz target

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;
// The most pixels a picture may have, whatever the caller's limits: 8192 x 8192, whose image
// data (at most 8 bytes a pixel) a 32-bit address space still holds, so that the web page's
// reader takes and refuses exactly what the native one does.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

enum ColourType : int { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgbAlpha = 6 };

std::string Num(std::int64_t n) {
  return std::to_string(n);
}

// A refusal's words, put together out of line so that the many places that refuse stay
// small (the web page downloads them all).
Error Refuse(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  return Error(text);
}
Error Unreadable(std::initializer_list<std::string_view> parts) {
  std::string text = "not a readable PNG: ";
  for (const std::string_view part : parts) text += part;
  return Error(text);
}

std::uint32_t Be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

struct Header {
  std::uint32_t width = 0, height = 0;
  int depth = 0;
  int colour_type = 0;
  bool interlaced = false;

  int channels() const {
    switch (colour_type) {
      case kRgb:
        return 3;
      case kGreyAlpha:
        return 2;
      case kRgbAlpha:
        return 4;
      default:
        return 1;
    }
  }
  int pixel_bits() const { return channels() * depth; }
  // The bytes of a row of `pixels` (counted in 64 bits: a row of 2^26 pixels of 64 bits
  // holds 2^29 bytes, but its bits would not fit 32), and how far back Sub, Average and
  // Paeth look.
  std::size_t row_bytes(std::uint32_t pixels) const {
    return static_cast<std::size_t>(
        (std::uint64_t{pixels} * static_cast<std::uint64_t>(pixel_bits()) + 7) / 8);
  }
  std::size_t filter_step() const {
    return static_cast<std::size_t>(std::max(1, pixel_bits() / 8));
  }
};

Result<Header> ReadHeader(std::span<const std::uint8_t> data) {
  if (data.size() != 13)
    return Unreadable({"the IHDR chunk holds ", Num(data.size()), " bytes, not 13"});
  Header h;
  h.width = Be32(data.data());
  h.height = Be32(data.data() + 4);
  h.depth = data[8];
  h.colour_type = data[9];
  if (h.width == 0 || h.height == 0) return Unreadable({"the picture has no pixels"});
  if (h.width > kMaxChunkLength || h.height > kMaxChunkLength)
    return Unreadable({"the picture's size is beyond what PNG allows"});
  bool allowed = false;
  switch (h.colour_type) {
    case kGrey:
      allowed = h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8 || h.depth == 16;
      break;
    case kPalette:
      allowed = h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8;
      break;
    case kRgb:
    case kGreyAlpha:
    case kRgbAlpha:
      allowed = h.depth == 8 || h.depth == 16;
      break;
    default:
      return Unreadable({"colour type ", Num(h.colour_type), " is none of PNG's"});
  }
  if (!allowed)
    return Unreadable(
        {Num(h.depth), " bits a sample is not allowed in colour type ", Num(h.colour_type)});
  if (data[10] != 0) return Unreadable({"compression method ", Num(data[10]), " is not deflate"});
  if (data[11] != 0) return Unreadable({"filter method ", Num(data[11]), " is none of PNG's"});
  if (data[12] > 1) return Unreadable({"interlace method ", Num(data[12]), " is none of PNG's"});
  h.interlaced = data[12] == 1;
  if (std::uint64_t{h.width} * h.height > kMaxPixels)
    return Unreadable({Num(h.width), "x", Num(h.height),
                       " pixels are more than this reader takes (", Num(kMaxPixels), ")"});
  return h;
}

// What the decoder takes from the chunks: the header, the palette and transparency, and the
// image data, the IDAT chunks' contents one after another.
struct Chunks {
  Header header;
  std::span<const std::uint8_t> palette;  // RGB triples
  std::optional<std::span<const std::uint8_t>> transparency;
  std::vector<std::uint8_t> image_data;
};

// Reads the chunks up to IEND, every critical chunk's CRC checked (an ancillary chunk that
// fails its CRC is skipped). The picture's size is checked against the limits as soon as the
// header is read, before anything is allocated for it.
Result<Chunks> ReadChunks(std::span<const std::uint8_t> bytes, int max_width, int max_height) {
  Chunks chunks;
  bool header_read = false, palette_read = false, in_image_data = false, image_data_ended = false;
  std::size_t at = kSignature.size();
  for (;;) {
    if (bytes.size() - at < 8) return Unreadable({"file cut short"});
    const std::uint32_t length = Be32(bytes.data() + at);
    const std::string_view type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
    if (!std::all_of(type.begin(), type.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }))
      return Unreadable({"a chunk's type is not four letters"});
    if (length > kMaxChunkLength)
      return Unreadable({"the ", type, " chunk's length is beyond PNG's"});
    if (bytes.size() - at - 8 < std::size_t{length} + 4)
      return Unreadable({"file cut short in the ", type, " chunk"});
    const std::span<const std::uint8_t> data = bytes.subspan(at + 8, length);
    const bool crc_good =
        ignore_checksums || Crc32(bytes.subspan(at + 4, std::size_t{length} + 4)) ==
                                Be32(bytes.data() + at + 8 + length);
    at += std::size_t{length} + 12;
    // Any other chunk ends the image data, even one that is then skipped.
    if (in_image_data && type != "IDAT") {
      in_image_data = false;
      image_data_ended = true;
    }
    const bool critical = (type[0] & 0x20) == 0;
    if (!crc_good) {
      if (critical) return Unreadable({"the ", type, " chunk fails its CRC check"});
      continue;
    }
    if (!header_read && type != "IHDR")
      return Unreadable({"the first chunk is ", type, ", not IHDR"});
    Header& h = chunks.header;
    if (type == "IHDR") {
      if (header_read) return Unreadable({"a second IHDR chunk"});
      Result<Header> header = ReadHeader(data);
      if (!header) return header.error();
      h = *header;
      header_read = true;
      if (Result<void> fits = RefuseLargerThan(h.width, h.height, max_width, max_height); !fits)
        return fits.error();
    } else if (type == "PLTE") {
      if (palette_read) return Unreadable({"a second PLTE chunk"});
      palette_read = true;
      // Only a palette picture's palette is used: the others' is a suggestion for displays
      // of fewer colours, and a grey picture's is not allowed (and ignored).
      if (h.colour_type == kPalette && !in_image_data && !image_data_ended) {
        // More colours than the depth reaches are allowed, and never used.
        if (length == 0 || length % 3 != 0 || length / 3 > 256)
          return Unreadable({"a palette of ", Num(length), " bytes"});
        chunks.palette = data;
      }
    } else if (type == "tRNS") {
      // Where it is allowed, before the image data and once; else it is skipped.
      const bool fits = (h.colour_type == kGrey && length == 2) ||
                        (h.colour_type == kRgb && length == 6) ||
                        (h.colour_type == kPalette && !chunks.palette.empty() && length > 0 &&
                         length <= chunks.palette.size() / 3);
      if (fits && !chunks.transparency && !in_image_data && !image_data_ended)
        chunks.transparency = data;
    } else if (type == "IDAT") {
      // Image data after other chunks that followed it is out of place, and not read.
      if (image_data_ended) continue;
      if (h.colour_type == kPalette && chunks.palette.empty())
        return Unreadable({"no palette before the image data"});
      in_image_data = true;
      chunks.image_data.insert(chunks.image_data.end(), data.begin(), data.end());
    } else if (type == "IEND") {
      break;
    } else if (critical) {
      return Unreadable({"the ", type, " chunk is critical and unknown"});
    }
  }
  if (!in_image_data && !image_data_ended) return Unreadable({"no image data (IDAT chunk)"});
  return chunks;
}

// The passes of the picture's rows: the whole picture, or Adam7's seven.
struct Pass {
  std::uint32_t x0, y0, dx, dy;
};
constexpr std::array<Pass, 1> kWholePicture{{{0, 0, 1, 1}}};
constexpr std::array<Pass, 7> kAdam7{{{0, 0, 8, 8},
                                      {4, 0, 8, 8},
                                      {0, 4, 4, 8},
                                      {2, 0, 4, 4},
                                      {0, 2, 2, 4},
                                      {1, 0, 2, 2},
                                      {0, 1, 1, 2}}};

std::span<const Pass> PassesOf(const Header& h) {
  return h.interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(kWholePicture);
}
std::uint32_t Count(std::uint32_t size, std::uint32_t start, std::uint32_t step) {
  return size > start ? (size - start + step - 1) / step : 0;
}

// The filtered rows of all passes: a filter byte and the row's bytes each.
std::size_t ImageDataBytes(const Header& h) {
  std::size_t total = 0;
  for (const Pass& p : PassesOf(h)) {
    const std::uint32_t w = Count(h.width, p.x0, p.dx), rows = Count(h.height, p.y0, p.dy);
    if (w > 0) total += std::size_t{rows} * (1 + h.row_bytes(w));
  }
  return total;
}

std::uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes a row's filter in place; `prior` is the row above in the same pass (zeros for the
// first).
void Unfilter(int filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t n,
              std::size_t step) {
  switch (filter) {
    case 0:
      break;
    case 1:
      for (std::size_t i = step; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + row[i - step]);
      break;
    case 2:
      if (prior != nullptr)
        for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
      break;
    case 3:
      for (std::size_t i = 0; i < n; ++i) {
        const int left = i >= step ? row[i - step] : 0;
        const int up = prior != nullptr ? prior[i] : 0;
        row[i] = static_cast<std::uint8_t>(row[i] + (left + up) / 2);
      }
      break;
    case 4:
      for (std::size_t i = 0; i < n; ++i) {
        const int left = i >= step ? row[i - step] : 0;
        const int up = prior != nullptr ? prior[i] : 0;
        const int corner = i >= step && prior != nullptr ? prior[i - step] : 0;
        row[i] = static_cast<std::uint8_t>(row[i] + Paeth(left, up, corner));
      }
      break;
  }
}

// A 16-bit sample to 8 bits, rounded to the nearest: v x 255 / 65535.
std::uint8_t Scale16(std::uint32_t v) {
  return static_cast<std::uint8_t>((v * 255 + 32767) / 65535);
}

// A pixel whose palette index is beyond the palette, where it is in the picture.
struct BadIndex {
  std::uint32_t y, x, index;
  auto operator<=>(const BadIndex&) const = default;
};

// The samples of a row, and what each pixel becomes in 8-bit RGBA.
class PixelReader {
 public:
  PixelReader(const Chunks& chunks) : h_(chunks.header), palette_(chunks.palette) {
    if (!chunks.transparency) return;
    const std::span<const std::uint8_t> t = *chunks.transparency;
    if (h_.colour_type == kPalette) {
      alpha_ = t;
    } else {
      keyed_ = true;
      // A value beyond a low depth's range is taken in its low bits.
      const std::uint32_t mask = h_.depth < 8 ? (1u << h_.depth) - 1 : 0xFFFF;
      for (std::size_t i = 0; i < t.size() / 2; ++i)
        key_[i] = static_cast<std::uint16_t>((t[2 * i] << 8 | t[2 * i + 1]) & mask);
    }
  }

  // The pixels of one row into their places in `rgba`: pixel i at rgba + i * stride * 4.
  // Returns the first pixel whose palette index is beyond the palette.
  std::optional<BadIndex> Row(const std::uint8_t* row, std::uint32_t pixels, std::uint8_t* rgba,
                              std::size_t stride) const {
    const int depth = h_.depth;
    auto sample = [&](std::size_t index) -> std::uint32_t {
      if (depth == 16) return static_cast<std::uint32_t>(row[2 * index] << 8 | row[2 * index + 1]);
      if (depth == 8) return row[index];
      const std::size_t bit = index * static_cast<std::size_t>(depth);
      return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
    };
    auto eight = [depth](std::uint32_t v) -> std::uint8_t {
      switch (depth) {
        case 16:
          return Scale16(v);
        case 8:
          return static_cast<std::uint8_t>(v);
        default:
          return static_cast<std::uint8_t>(v * 255 / ((1u << depth) - 1));
      }
    };
    const std::size_t step = stride * 4;
    const std::size_t colours = palette_.size() / 3;
    for (std::uint32_t x = 0; x < pixels; ++x, rgba += step) {
      const std::size_t s = std::size_t{x} * static_cast<std::size_t>(h_.channels());
      switch (h_.colour_type) {
        case kGrey: {
          const std::uint32_t v = sample(s);
          rgba[0] = rgba[1] = rgba[2] = eight(v);
          rgba[3] = keyed_ && v == key_[0] ? 0 : 0xFF;
          break;
        }
        case kRgb: {
          const std::uint32_t r = sample(s), g = sample(s + 1), b = sample(s + 2);
          rgba[0] = eight(r);
          rgba[1] = eight(g);
          rgba[2] = eight(b);
          rgba[3] = keyed_ && r == key_[0] && g == key_[1] && b == key_[2] ? 0 : 0xFF;
          break;
        }
        case kPalette: {
          const std::uint32_t index = sample(s);
          if (index >= colours) return BadIndex{0, x, index};
          rgba[0] = palette_[3 * index];
          rgba[1] = palette_[3 * index + 1];
          rgba[2] = palette_[3 * index + 2];
          rgba[3] = index < alpha_.size() ? alpha_[index] : 0xFF;
          break;
        }
        case kGreyAlpha:
          rgba[0] = rgba[1] = rgba[2] = eight(sample(s));
          rgba[3] = eight(sample(s + 1));
          break;
        default:
          for (std::size_t c = 0; c < 4; ++c) rgba[c] = eight(sample(s + c));
          break;
      }
    }
    return std::nullopt;
  }

 private:
  const Header& h_;
  std::span<const std::uint8_t> palette_;
  std::span<const std::uint8_t> alpha_;
  bool keyed_ = false;
  std::array<std::uint16_t, 3> key_{};
};

// The file around compressed image data: IHDR, the palette if there is one, one IDAT, IEND.
std::vector<std::uint8_t> WritePng(int width, int height, int depth, int colour_type,
                                   std::span<const std::uint8_t> palette,
                                   std::span<const std::uint8_t> image_data) {
  std::vector<std::uint8_t> png(kSignature.begin(), kSignature.end());
  png.reserve(png.size() + image_data.size() + palette.size() + 64);
  auto chunk = [&png](const char* type, std::span<const std::uint8_t> data) {
    PutBe32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBe32(png, Crc32(std::span(png).subspan(start)));
  };
  std::vector<std::uint8_t> header;
  PutBe32(header, static_cast<std::uint32_t>(width));
  PutBe32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {static_cast<std::uint8_t>(depth),
                               static_cast<std::uint8_t>(colour_type), 0, 0, 0});
  chunk("IHDR", header);
  if (!palette.empty()) chunk("PLTE", palette);
  chunk("IDAT", image_data);
  chunk("IEND", {});
  return png;
}

}  // namespace

void IgnorePngChecksumsForFuzzing() {
  ignore_checksums = true;
}

Result<RgbaImage> DecodePng(std::span<const std::uint8_t> bytes, int max_width, int max_height) {
  if (bytes.size() < kSignature.size() ||
      !std::equal(kSignature.begin(), kSignature.end(), bytes.begin()))
    return Refuse({"not a PNG file"});
  const Result<Chunks> read = ReadChunks(bytes, max_width, max_height);
  if (!read) return read.error();
  const Chunks& chunks = *read;
  const Header& h = chunks.header;
  const std::size_t wanted = ImageDataBytes(h);
  Result<std::vector<std::uint8_t>> inflated =
      ZlibInflate(chunks.image_data, wanted, !ignore_checksums);
  if (!inflated) return Unreadable({"image data: ", inflated.error().what()});
  std::vector<std::uint8_t>& data = *inflated;

  RgbaImage image;
  image.width = static_cast<int>(h.width);
  image.height = static_cast<int>(h.height);
  image.rgba.resize(std::size_t{h.width} * h.height * 4);
  const PixelReader reader(chunks);
  const std::size_t step = h.filter_step();
  std::size_t at = 0;
  // The first pixel in reading order whose index is beyond the palette, once all are read.
  std::optional<BadIndex> beyond;
  std::uint32_t row_number = 0;
  for (const Pass& p : PassesOf(h)) {
    const std::uint32_t w = Count(h.width, p.x0, p.dx), rows = Count(h.height, p.y0, p.dy);
    if (w == 0) continue;
    const std::size_t n = h.row_bytes(w);
    const std::uint8_t* prior = nullptr;
    for (std::uint32_t r = 0; r < rows; ++r, ++row_number) {
      const int filter = data[at];
      std::uint8_t* row = data.data() + at + 1;
      if (filter > 4)
        return Unreadable({"row ", Num(row_number), " of the image data has filter ", Num(filter),
                           ", which PNG does not have"});
      Unfilter(filter, row, prior, n, step);
      const std::uint32_t y = p.y0 + r * p.dy;
      std::uint8_t* out = image.rgba.data() + (std::size_t{y} * h.width + p.x0) * 4;
      if (std::optional<BadIndex> bad = reader.Row(row, w, out, p.dx)) {
        bad->y = y;
        bad->x = p.x0 + bad->x * p.dx;
        if (!beyond || *bad < *beyond) beyond = bad;
      }
      prior = row;
      at += 1 + n;
    }
  }
  if (beyond)
    return Unreadable({"pixel (", Num(beyond->x), ", ", Num(beyond->y), ") is palette entry ",
                       Num(beyond->index), " of a palette of ", Num(chunks.palette.size() / 3)});
  return image;
}

Result<std::vector<std::uint8_t>> EncodePng(const IndexedRows& picture,
                                            PngCompression compression) {
  const std::size_t colours = picture.palette.size();
  if (picture.width < 1 || picture.rows.empty())
    return Refuse({"cannot encode the PNG: the picture has no pixels"});
  if (picture.bit_depth != 8 && picture.bit_depth != 4)
    return Refuse(
        {"cannot encode the PNG: ", Num(picture.bit_depth), " bits a pixel; 8 or 4 are written"});
  const std::size_t most = std::size_t{1} << picture.bit_depth;
  if (colours < 1 || colours > most)
    return Refuse({"cannot encode the PNG: a palette of ", Num(colours), " colours at ",
                   Num(picture.bit_depth), " bits a pixel"});
  const auto width = static_cast<std::size_t>(picture.width);
  const std::size_t row_bytes = picture.bit_depth == 8 ? width : (width + 1) / 2;

  // Each row unfiltered, as is best for palette pictures; the pad of an odd row of 4-bit
  // pixels is zero.
  std::vector<std::uint8_t> rows;
  rows.reserve(picture.rows.size() * (row_bytes + 1));
  for (std::size_t y = 0; y < picture.rows.size(); ++y) {
    const std::uint8_t* row = picture.rows[y];
    rows.push_back(0);
    rows.insert(rows.end(), row, row + row_bytes);
    if (picture.bit_depth == 4 && width % 2 == 1) rows.back() &= 0xF0;
    if (colours == most) continue;
    for (std::size_t x = 0; x < width; ++x) {
      const unsigned index =
          picture.bit_depth == 8 ? row[x] : (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15;
      if (index >= colours)
        return Refuse({"cannot encode the PNG: pixel (", Num(x), ", ", Num(y), ") is colour ",
                       Num(index), " of a palette of ", Num(colours)});
    }
  }

  std::vector<std::uint8_t> palette;
  for (const Rgb& c : picture.palette) palette.insert(palette.end(), {c.r, c.g, c.b});
  return WritePng(picture.width, static_cast<int>(picture.rows.size()), picture.bit_depth, kPalette,
                  palette,
                  ZlibDeflate(rows, compression == PngCompression::kQuick ? DeflateEffort::kQuick
                                                                          : DeflateEffort::kSmall));
}

Result<std::vector<std::uint8_t>> EncodeIndexedPng(int width, int height,
                                                   std::span<const std::uint8_t> indices,
                                                   std::span<const Rgb> palette) {
  std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<std::size_t>(y)] = indices.data() + static_cast<std::size_t>(y) * width;
  return EncodePng({width, 8, rows, palette});
}

Result<std::vector<std::uint8_t>> EncodeRgbaPng(int width, int height,
                                                std::span<const std::uint8_t> rgba) {
  if (width < 1 || height < 1) return Refuse({"cannot encode the PNG: the picture has no pixels"});
  const std::size_t n = static_cast<std::size_t>(width) * 4;
  if (rgba.size() != n * static_cast<std::size_t>(height))
    return Refuse({"cannot encode the PNG: ", Num(rgba.size()), " bytes for ", Num(width), "x",
                   Num(height), " pixels"});
  // Each row under the filter whose bytes, taken as signed, are smallest in sum: the
  // filtered row most like zeros, which compresses best as a rule.
  std::vector<std::uint8_t> rows;
  rows.reserve(rgba.size() + static_cast<std::size_t>(height));
  std::vector<std::uint8_t> trial(n), best(n);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = rgba.data() + static_cast<std::size_t>(y) * n;
    const std::uint8_t* prior = y > 0 ? row - n : nullptr;
    std::uint64_t best_sum = ~std::uint64_t{0};
    int best_filter = 0;
    for (int filter = 0; filter <= 4; ++filter) {
      std::uint64_t sum = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const int left = i >= 4 ? row[i - 4] : 0;
        const int up = prior != nullptr ? prior[i] : 0;
        const int corner = i >= 4 && prior != nullptr ? prior[i - 4] : 0;
        const int predicted = filter == 0   ? 0
                              : filter == 1 ? left
                              : filter == 2 ? up
                              : filter == 3 ? (left + up) / 2
                                            : Paeth(left, up, corner);
        trial[i] = static_cast<std::uint8_t>(row[i] - predicted);
        sum += static_cast<std::uint64_t>(std::abs(static_cast<std::int8_t>(trial[i])));
      }
      if (sum < best_sum) {
        best_sum = sum;
        best_filter = filter;
        best.swap(trial);
      }
    }
    rows.push_back(static_cast<std::uint8_t>(best_filter));
    rows.insert(rows.end(), best.begin(), best.end());
  }
  return WritePng(width, height, 8, kRgbAlpha, {}, ZlibDeflate(rows, DeflateEffort::kSmall));
}

}  // namespace korvanel::image
