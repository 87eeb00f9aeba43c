// bax frompng on PNGs that the reader takes: the input is made into a well-formed PNG (IHDR,
// PLTE and tRNS where the colour type has them, the pixels deflated into IDAT, every CRC
// and the Adler-32 right), so that the reader's checks pass and the fuzzer works on what
// lies beyond them: every colour type and bit depth, interlaced or not, sizes up to beyond
// the screen, then the conversion to each kind's colours with each dithering, the mask and
// the written file, which must read back as its kind, a block as the very picture.
//
// The input: a byte of form (colour type and depth, interlace, tRNS, size range), width,
// height, a byte of frompng's options, a byte of kind, the palette and transparency where
// the form has them, then the filter byte and pixels of each row, taken again from the start
// where the input runs out.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <span>
#include <vector>

#include "image/convert.hpp"
#include "pc/fonts.hpp"

namespace {

struct Form {
  std::uint8_t colour_type, depth;
};
constexpr Form kForms[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                           {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

int Channels(std::uint8_t colour_type) {
  switch (colour_type) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

// The input's bytes in turn, from the start again when they run out (zeros if there are none).
class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t Next() {
    if (bytes_.empty()) return 0;
    if (at_ == bytes_.size()) at_ = 0;
    return bytes_[at_++];
  }
  // The next n bytes into `out`, a stretch at a time.
  void Fill(std::uint8_t* out, std::size_t n) {
    if (bytes_.empty()) {
      std::fill_n(out, n, std::uint8_t{0});
      return;
    }
    while (n > 0) {
      if (at_ == bytes_.size()) at_ = 0;
      const std::size_t part = std::min(n, bytes_.size() - at_);
      std::copy_n(bytes_.data() + at_, part, out);
      at_ += part;
      out += part;
      n -= part;
    }
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void Chunk(std::vector<std::uint8_t>& png, const char (&type)[5],
           std::span<const std::uint8_t> body) {
  Put32(png, static_cast<std::uint32_t>(body.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), body.begin(), body.end());
  const auto crc = crc32(0, png.data() + start, static_cast<uInt>(png.size() - start));
  Put32(png, static_cast<std::uint32_t>(crc));
}

// The rows of a picture of width x height, each its filter byte and then its pixels; with
// Adam7, the rows of each of the seven passes in turn.
std::vector<std::uint8_t> Scanlines(Bytes& in, int width, int height, int bits, bool interlaced) {
  struct Pass {
    int x0, y0, dx, dy;
  };
  static constexpr Pass kWhole[] = {{0, 0, 1, 1}};
  static constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const std::span<const Pass> passes = interlaced ? std::span<const Pass>(kAdam7) : kWhole;
  std::vector<std::uint8_t> raw;
  for (const Pass& p : passes) {
    const int w = width > p.x0 ? (width - p.x0 + p.dx - 1) / p.dx : 0;
    const int h = height > p.y0 ? (height - p.y0 + p.dy - 1) / p.dy : 0;
    if (w == 0 || h == 0) continue;
    const std::size_t row_bytes = (static_cast<std::size_t>(w) * bits + 7) / 8;
    for (int y = 0; y < h; ++y) {
      raw.push_back(in.Next() % 5);  // none, sub, up, average, Paeth
      raw.resize(raw.size() + row_bytes);
      in.Fill(raw.data() + raw.size() - row_bytes, row_bytes);
    }
  }
  return raw;
}

// A PNG of the form and size the three bytes give, the rest read from `in`.
std::vector<std::uint8_t> MakePng(std::uint8_t form_byte, std::uint8_t width_byte,
                                  std::uint8_t height_byte, Bytes& in) {
  const Form form = kForms[(form_byte & 0x0F) % std::size(kForms)];
  const bool interlaced = (form_byte & 0x10) != 0;
  const bool transparency = (form_byte & 0x20) != 0;
  // Mostly small pictures, fast to convert; one in four up to beyond 640 x 350.
  const bool large = (form_byte & 0xC0) == 0xC0;
  const int width = large ? 1 + width_byte * 3 : 1 + width_byte % 64;
  const int height = large ? 1 + height_byte * 2 : 1 + height_byte % 64;

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  Put32(header, static_cast<std::uint32_t>(width));
  Put32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {form.depth, form.colour_type, 0, 0, std::uint8_t{interlaced}});
  Chunk(png, "IHDR", header);
  if (form.colour_type == 3) {
    const int entries = 1 + in.Next() % (1 << form.depth);
    std::vector<std::uint8_t> colours;
    for (int i = 0; i < 3 * entries; ++i) colours.push_back(in.Next());
    Chunk(png, "PLTE", colours);
    if (transparency) {
      std::vector<std::uint8_t> alpha(1 + in.Next() % entries);
      for (std::uint8_t& a : alpha) a = in.Next();
      Chunk(png, "tRNS", alpha);
    }
  } else if (transparency && (form.colour_type == 0 || form.colour_type == 2)) {
    // The one grey or colour shown transparent, in the depth's range.
    std::vector<std::uint8_t> key;
    const int max = (1 << form.depth) - 1;
    for (int c = 0; c < Channels(form.colour_type); ++c) {
      const int value = (in.Next() << 8 | in.Next()) & max;
      key.insert(key.end(),
                 {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
    }
    Chunk(png, "tRNS", key);
  }
  const std::vector<std::uint8_t> raw =
      Scanlines(in, width, height, Channels(form.colour_type) * form.depth, interlaced);
  uLongf deflated_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> deflated(deflated_size);
  if (compress2(deflated.data(), &deflated_size, raw.data(), static_cast<uLong>(raw.size()), 1) !=
      Z_OK)
    std::abort();
  deflated.resize(deflated_size);
  Chunk(png, "IDAT", deflated);
  Chunk(png, "IEND", {});
  return png;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvanel::image;
  Bytes in({data, size});
  const std::uint8_t form = in.Next(), width = in.Next(), height = in.Next();
  const std::uint8_t options_byte = in.Next(), kind_byte = in.Next();
  const std::span<const Kind* const> kinds = Kinds();
  // As frompng takes its options: a kind it can make, a mask only for a block, a background
  // among the kind's colours.
  const Kind* kind = kinds[kind_byte % kinds.size()];
  const Font font = korvanel::pc::kFont8x14;
  if (!kind->Write(Picture(1, 1), font)) kind = &TutorialKind();
  FromPngOptions options;
  options.kind = kind;
  options.dither = static_cast<Dither>(options_byte % 4);
  options.mask = (options_byte & 4) != 0 && kind->is_block();
  options.aspect = (options_byte & 8) != 0;
  options.cga = {(options_byte >> 4) & 1, (options_byte & 0x20) != 0};
  options.palette = kind->DefaultPalette(options.cga);
  options.background = (options_byte >> 6) % kind->colours();

  const std::vector<std::uint8_t> png = MakePng(form, width, height, in);
  Converted converted;
  std::vector<std::uint8_t> file;
  try {
    converted = PictureFromPng(png, options).value();
    file = ImageFileBytes(converted.picture, *kind, font).value();
    if (converted.mask) ImageFileBytes(*converted.mask, *kind, font).value();
  } catch (const Error&) {
    return 0;
  }
  // What frompng wrote reads back, as its kind, and a block as the very picture it was made
  // from: an Error here is a fault too.
  ReadOptions read;
  read.cga = options.cga;
  read.font = font;
  try {
    const Guess guess = GuessKind(ParseBsave(file).value(), read, kind).value();
    if (kind->is_block() &&
        (guess.reading.images.empty() || guess.reading.images[0].picture != converted.picture))
      std::abort();
  } catch (const Error&) {
    std::abort();
  }
  return 0;
}
