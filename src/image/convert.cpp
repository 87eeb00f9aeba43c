/*
 * Converts between PNG images, pictures of colour numbers and BSAVE files, and describes BSAVE
 * files in words. On the way in, PictureFromPng decodes, corrects the pixel shape if asked and
 * refuses what one file cannot hold; PictureFromRgba settles palette and background, and MapPixels
 * blends alpha before the colours are mapped. ImageFileBytes and PngFromPicture lead out again.
 * The two describing functions both rest on GuessKind: one explains the reading at length, the
 * other sums it up in a line.
 */
#include "image/convert.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "image/block_kind.hpp"
#include "image/file_names.hpp"
#include "image/kinds/kinds.hpp"
#include "image/number_text.hpp"
#include "image/planes.hpp"
#include "image/png_io.hpp"

namespace korvanel::image {

namespace {

// A pixel's height over its width on a 4:3 screen, as a fraction: 3 x width over 4 x height.
struct Shape {
  std::uint64_t tall, wide;
};
// A pixel is 4 / width wide and 3 / height tall, and the ratio is kept as whole numbers to stay
// exact. For 640x350 it is 1920 over 1400: pixels about 1.37 times as tall as wide.
Shape PixelShape(const ScreenShape& screen) {
  return {3 * static_cast<std::uint64_t>(screen.width),
          4 * static_cast<std::uint64_t>(screen.height)};
}

// Averages have to be taken in linear light; a mean of the stored sRGB values would come out too
// dark.
float ToLinear(std::uint8_t v) {
  const float c = v / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// The inverse of ToLinear, rounded to the nearest of 0-255 after clamping.
std::uint8_t ToSrgb(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  const float v = c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

// The image resampled to `width` x `height`, each new pixel the mean of the old ones under it
// in linear light, weighted by their alpha.
RgbaImage Resample(const RgbaImage& in, int width, int height) {
  RgbaImage out{width, height,
                std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  const double sx = static_cast<double>(in.width) / width;
  const double sy = static_cast<double>(in.height) / height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double sum[4] = {0, 0, 0, 0}, area = 0;
      // The new pixel's rectangle in the old image's coordinates. Going from 3 columns to 2, sx is
      // 1.5 and new column 0 covers 0 to 1.5.
      const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
      // Starts at the old pixel the rectangle's edge falls in. The test against the image size
      // guards against y1 being rounded to just past the last row.
      for (int iy = static_cast<int>(y0); iy < in.height && iy < y1; ++iy)
        for (int ix = static_cast<int>(x0); ix < in.width && ix < x1; ++ix) {
          // The area of the old pixel that lies inside the rectangle: in the 3 to 2 example,
          // columns 0 and 1 count 1 and 0.5 towards new column 0.
          const double w = (std::min<double>(ix + 1, x1) - std::max<double>(ix, x0)) *
                           (std::min<double>(iy + 1, y1) - std::max<double>(iy, y0));
          const std::uint8_t* p = &in.rgba[(static_cast<std::size_t>(iy) * in.width + ix) * 4];
          const double a = p[3] / 255.0;
          // Weighting by alpha keeps the hidden colour of transparent pixels from bleeding into
          // their visible neighbours.
          for (int c = 0; c < 3; ++c) sum[c] += w * a * ToLinear(p[c]);
          sum[3] += w * a;
          area += w;
        }
      std::uint8_t* q = &out.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      // Divided by the summed alpha, not the area, to undo that weighting. Wholly transparent
      // pixels have a sum of 0 and become black instead of being divided by it.
      for (int c = 0; c < 3; ++c)
        q[c] = sum[3] > 0 ? ToSrgb(static_cast<float>(sum[c] / sum[3])) : 0;
      q[3] = static_cast<std::uint8_t>(std::lround(area > 0 ? sum[3] / area * 255 : 0));
    }
  return out;
}

std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// The kind used wherever the options name none.
const Kind& TutorialKind() {
  return Ega16Kind();
}

Result<Converted> PictureFromPng(std::span<const std::uint8_t> png, const FromPngOptions& options) {
  const Kind& kind = options.kind != nullptr ? *options.kind : TutorialKind();
  const Shape shape = PixelShape(kind.screen());
  // With --aspect the picture may be as large as the screen's shape in square pixels.
  int most_width = kind.max_width(), most_height = kind.max_height();
  // The larger limit is rounded up, so that the decoder does not refuse an image that fits once it
  // is squeezed. On a 640x350 screen a limit of 350 rows becomes 350 x 1920 / 1400 = 480.
  if (options.aspect) {
    if (shape.tall > shape.wide)
      most_height = static_cast<int>(
          (static_cast<std::uint64_t>(most_height) * shape.tall + shape.wide - 1) / shape.wide);
    else
      most_width = static_cast<int>(
          (static_cast<std::uint64_t>(most_width) * shape.wide + shape.tall - 1) / shape.tall);
  }
  Result<RgbaImage> decoded = DecodePng(png, most_width, most_height);
  if (!decoded) return decoded.error();
  RgbaImage image = std::move(*decoded);
  // The reverse of the step above, to the nearest pixel: 480 rows become (480 x 1400 + 960) / 1920
  // = 350. One direction shrinks and the other keeps its size.
  if (options.aspect) {
    int width = image.width, height = image.height;
    if (shape.tall > shape.wide)
      height = static_cast<int>((static_cast<std::uint64_t>(height) * shape.wide + shape.tall / 2) /
                                shape.tall);
    else
      width = static_cast<int>((static_cast<std::uint64_t>(width) * shape.tall + shape.wide / 2) /
                               shape.wide);
    // The clamp keeps at least one pixel each way where a thin image would round to 0, and holds
    // the result to the kind's limits.
    image = Resample(image, std::clamp(width, 1, kind.max_width()),
                     std::clamp(height, 1, kind.max_height()));
  }
  // Checked on the size after resampling, which is the size that gets written, and before the work
  // of mapping colours.
  if (Result<void> fits =
          RefuseOverOneFile(image.width, image.height,
                            [&](int rows) { return kind.WrittenBytes(image.width, rows); });
      !fits)
    return fits.error();

  return PictureFromRgba(image, options);
}

Result<Converted> PictureFromRgba(const RgbaImage& image, const FromPngOptions& options) {
  const Kind& kind = options.kind != nullptr ? *options.kind : TutorialKind();
  const Palette palette = options.palette ? *options.palette : kind.DefaultPalette(options.cga);
  // MapPixels indexes the palette with the background unchecked, so the range is settled here,
  // whether or not a mask is wanted.
  if (options.background < 0 || static_cast<std::size_t>(options.background) >= palette.size())
    return Error("--background: " + std::to_string(options.background) + " is no colour of the " +
                 std::to_string(palette.size()) + " of " + std::string(kind.name()));
  return MapPixels(image, palette, options.background, options.mask, options.dither);
}

// bytes gives the block's size for a number of rows at this width. On refusal the rows are counted
// down to the most that fit: at 320 bytes a row, 240 rows make 76800, and the search stops at 204
// rows with 65280. It ends at 0 if even one row is too much.
Result<void> RefuseOverOneFile(int width, int height,
                               const std::function<std::uint64_t(int rows)>& bytes) {
  const std::uint64_t all = bytes(height);
  if (all <= kBsaveMaxData) return {};
  int rows = height;
  while (rows > 0 && bytes(rows) > kBsaveMaxData) --rows;
  return Error("the " + SizeText(width, height) + " picture makes a block of " +
               std::to_string(all) + " bytes; one BSAVE file holds at most 65535, at " +
               std::to_string(width) + " pixels wide a picture of at most " + std::to_string(rows) +
               " rows");
}

// background must be a valid index into palette. Without a mask every pixel is blended over that
// colour; with one, pixels under half alpha are cut out and the rest are still blended.
Converted MapPixels(const RgbaImage& image, const Palette& palette, int background, bool mask,
                    Dither dither) {
  const Rgb under = palette[static_cast<std::size_t>(background)];
  const std::size_t count =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  std::vector<Rgb> wanted(count);
  std::vector<std::int16_t> fixed(count, -1);
  Converted out;
  if (mask) out.mask = Picture(image.width, image.height);
  // For a palette of 16 or 256 colours this is 15 or 255, a colour number with all its bits set.
  const auto all_bits = static_cast<std::uint8_t>(palette.size() - 1);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = &image.rgba[i * 4];
    const int alpha = p[3];
    if (mask && alpha < 128) {
      // Number 0 in the picture and all ones in the mask: ANDing the mask onto a screen and then
      // ORing or XORing the picture leaves such a pixel's background as it was. wanted[i] stays
      // unset, as the fixed number goes before it.
      fixed[i] = 0;
      out.mask->pixels[i] = all_bits;
      continue;
    }
    // The blend works on the stored sRGB values; 127 rounds to nearest. Alpha 255 gives exactly
    // top and alpha 0 exactly bottom.
    auto over = [alpha](int top, int bottom) {
      return static_cast<std::uint8_t>((top * alpha + bottom * (255 - alpha) + 127) / 255);
    };
    wanted[i] = {over(p[0], under.r), over(p[1], under.g), over(p[2], under.b)};
  }
  out.picture = MapToPalette(image.width, image.height, wanted, fixed, palette, dither);
  return out;
}

// The kind lays out the data and chooses segment and offset; SerializeBsave adds the header and
// refuses data too long for it.
Result<std::vector<std::uint8_t>> ImageFileBytes(const Picture& picture, const Kind& kind,
                                                 Font font) {
  const Result<Written> written = kind.Write(picture, font);
  if (!written) return written.error();
  return SerializeBsave(written->segment, written->offset, written->data);
}

Result<std::vector<std::uint8_t>> PngFromPicture(const Picture& picture,
                                                 const ToPngOptions& options) {
  // A scale outside 1-8 is brought to the nearer end, not refused.
  const int scale = std::clamp(options.scale, 1, 8);
  const Shape shape = PixelShape(options.screen);
  // Rows repeated for tall pixels, columns for wide ones, each to the nearest whole pixel.
  std::uint64_t across = 1, down = 1, per = 1;
  // across / per and down / per are the factors for the two directions. One of them is always 1,
  // so a picture is stretched and never shrunk: at 640x350 the 350 rows become (350 x 1920 + 700)
  // / 1400 = 480 and the width stays 640.
  if (options.aspect && shape.tall > shape.wide) {
    down = shape.tall;
    per = shape.wide;
    across = per;
  } else if (options.aspect && shape.wide > shape.tall) {
    across = shape.wide;
    per = shape.tall;
    down = per;
  }
  const int width = static_cast<int>(
      (static_cast<std::uint64_t>(picture.width) * scale * across + per / 2) / per);
  const int height =
      static_cast<int>((static_cast<std::uint64_t>(picture.height) * scale * down + per / 2) / per);
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Goes back from the middle of the output row to the row it shows: of 480 rows the last gives
    // (479 x 1400 + 700) / 1920 = 349. min keeps rounding from reaching past the picture. Columns
    // work the same way.
    const int from_y =
        std::min<int>(picture.height - 1, static_cast<int>((y * per + per / 2) / (down * scale)));
    for (int x = 0; x < width; ++x) {
      const int from_x = std::min<int>(picture.width - 1,
                                       static_cast<int>((x * per + per / 2) / (across * scale)));
      indices[static_cast<std::size_t>(y) * width + x] = picture.at(from_x, from_y);
    }
  }
  return EncodeIndexedPng(width, height, indices, options.palette);
}

// Builds the text line by line, header facts first. If no kind can be settled, the error is
// returned alone and the lines so far are dropped.
Result<std::string> DescribeImageFile(std::string_view path, const BsaveFile& file,
                                      const ReadOptions& options, const Kind* forced) {
  std::string text = std::string(path) + ": segment " + Hex(file.segment) + ", offset " +
                     Hex(file.offset) + ", length " + std::to_string(file.length) + "\n";
  auto line = [&text](const std::string& s) { text += "  " + s + "\n"; };
  if (file.missing() > 0)
    line("the file holds " + std::to_string(file.data.size()) + " of those " +
         std::to_string(file.length) + " bytes: what it holds is read");
  if (file.length == file.segment && file.length > 0)
    line("the length field holds the segment, " + Hex(file.segment) +
         ": saved with the segment passed as the length");
  // At most one of these lines appears. The case of a stream that goes on must come before the
  // plain count, since trailing is then a lower bound and not the number of bytes.
  if (file.end_of_file_mark)
    line("1 byte after the data, 0x1A: the end-of-file mark GW-BASIC and Tandy BASIC add");
  else if (file.trailing_goes_on)
    line("more than " + Plural(file.trailing, "byte", "bytes") +
         " after the data are not part of it; the stream goes on, and was read no further");
  else if (file.trailing > 0)
    line(Plural(file.trailing, "byte", "bytes") + " after the data " +
         (file.trailing == 1 ? "is" : "are") + " not part of it");

  const Result<Guess> guessed = GuessKind(file, options, forced);
  if (!guessed) return guessed.error();
  const Guess& guess = *guessed;
  const Candidate* chosen = nullptr;
  // Finds the candidate behind the chosen kind for its reason. This relies on GuessKind listing
  // that kind among its candidates, as chosen is used below without a test.
  for (const Candidate& candidate : guess.candidates)
    if (candidate.kind == guess.kind) chosen = &candidate;
  line("kind: " + std::string(guess.kind->name()) +
       (guess.forced    ? " (--mode)"
        : guess.guessed ? " (guessed)"
                        : "") +
       ", " + std::string(guess.kind->title()) + ": " + chosen->fit.why);
  // The scores appear only for a guess; a kind that was forced or certain needs no such account.
  if (guess.guessed) {
    std::string scores;
    for (const Candidate& candidate : guess.candidates) {
      scores += (scores.empty() ? "" : ", ") + std::string(candidate.kind->name()) + " " +
                FixedTwo(candidate.score);
    }
    line("guessed among " + std::to_string(guess.candidates.size()) +
         " readings, in bits a byte, cheapest first: " + scores + "; " +
         std::string(guess.kind->name()) + " taken: " + guess.rule +
         " (bax --help gives the whole rule; --mode KIND reads it as another)");
  }
  for (const std::string& report : guess.reading.report) line(report);
  for (const std::string& use :
       guess.kind->Uses(std::string(FileNameOf(path)), file, guess.reading, options))
    line(use);
  // The files of the picture's other planes, where they lie beside it.
  if (guess.kind == &Ega16PlaneKind() && path != "-") {
    std::vector<std::string> beside;
    for (const std::string& name : OtherPlaneNames(std::string(FileNameOf(path)))) {
      struct stat info {};
      // A name counts only if a regular file is there now; a failed stat just leaves it out.
      if (::stat(Beside(path, name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
        beside.push_back(name);
    }
    if (!beside.empty()) {
      // names is filled before this file joins the list, so it holds the others alone, while
      // files, filled after the sort, holds all of them.
      std::string names, files;
      for (const std::string& name : beside) names += (names.empty() ? "" : ", ") + name;
      beside.push_back(std::string(FileNameOf(path)));
      // Sorted by plane, so the suggested command lists the files in plane order wherever this one
      // belongs.
      std::sort(beside.begin(), beside.end(), [](const std::string& a, const std::string& b) {
        return PlaneOfName(a) < PlaneOfName(b);
      });
      for (const std::string& name : beside) files += name + " ";
      line("the other planes' files lie beside it: " + names + "; bax topng " + files +
           PlanesName(std::string(FileNameOf(path))) +
           ".png joins them into the 16-colour picture");
    }
  }
  return text;
}

// Takes the same guess as DescribeImageFile, so the two agree on the kind, but leaves out header
// facts, trailing bytes and scores.
Result<std::string> BriefImageFile(std::string_view path, const BsaveFile& file,
                                   const ReadOptions& options, const Kind* forced) {
  const Result<Guess> guessed = GuessKind(file, options, forced);
  if (!guessed) return guessed.error();
  const Guess& guess = *guessed;
  const Reading& reading = guess.reading;
  // The reading must hold at least one image, even for a palette file, whose size is then left out
  // of the line.
  const Picture& first = reading.images.front().picture;
  std::string text = std::string(path) + ": " + std::string(guess.kind->name());
  if (guess.kind != &PaletteFileKind()) text += ", " + SizeText(first.width, first.height);
  if (guess.kind->is_block()) text += ", " + Plural(reading.images.size(), "block", "blocks");
  if (!reading.brief.empty()) text += ", " + reading.brief;
  if (guess.forced) text += ", --mode";
  if (guess.guessed) text += ", guessed";
  return text + "\n";
}

}  // namespace korvanel::image
