/*
 * Turns a picture of colour numbers into the escape sequences that draw it on a terminal, as
 * sixels or as kitty graphics. PlacePicture settles the size and the cell corner, and the scaling
 * rests on one rule: SourcePixels maps scaled pixels to source pixels, and FirstShowing inverts it
 * for edges. ChangedRows compares two frames; its rows can become rectangles through ChangedParts,
 * or spans in scaled pixels through ShownSpans. SixelImage, KittyImage and KittyPart encode the
 * whole picture or a part. Only SixelLayers keeps state between calls.
 */
#include "front/terminal/pictures.hpp"

#include <glib.h>

#include <algorithm>
#include <cstdio>

#include "image/png_zlib.hpp"

namespace korvanel::front {

namespace {

// The first scaled pixel that shows source pixel `at` or a later one (`out` when none does).
int FirstShowing(int at, int in, int out) {
  // Solves the rule of SourcePixels for the scaled pixel: the smallest o with (2o + 1) * in >= 2 *
  // at * out, which is need / (2 * in) rounded up. With 640 source pixels on 1280, source pixel 3
  // gives 7040 / 1280 = 5.5, so 6; scaled pixel 5 still shows source pixel 2. `in` must be above
  // 0.
  const std::int64_t need = 2 * static_cast<std::int64_t>(at) * out - in;
  if (need <= 0) return 0;
  return static_cast<int>(std::min<std::int64_t>((need + 2 * in - 1) / (2 * in), out));
}

Rgb ColourOf(const IndexedPicture& picture, std::uint8_t index) {
  if (picture.palette.empty()) return {0, 0, 0};
  return index < picture.palette.size() ? picture.palette[index] : picture.palette[0];
}

// The source row of every scaled row and column, and where each source row begins.
struct Scaled {
  std::vector<std::uint16_t> columns, rows;
  Scaled(const IndexedPicture& picture, const PicturePlace& place)
      : columns(SourcePixels(picture.width, place.width)),
        rows(SourcePixels(picture.height, place.height)) {}
  std::uint8_t At(const IndexedPicture& picture, int x, int y) const {
    const std::size_t at = static_cast<std::size_t>(rows[static_cast<std::size_t>(y)]) *
                               static_cast<std::size_t>(picture.width) +
                           columns[static_cast<std::size_t>(x)];
    // A pixel buffer shorter than width x height reads as colour 0 past its end.
    return at < picture.pixels.size() ? picture.pixels[at] : 0;
  }
};

PicturePart Clipped(PicturePart part, const PicturePlace& place) {
  const int x0 = std::clamp(part.x, 0, place.width), y0 = std::clamp(part.y, 0, place.height);
  // The far edge is clamped to no less than the near one, so a part wholly outside comes out
  // empty, never negative. A part at x -5, 20 wide, becomes x 0, 15 wide.
  const int x1 = std::clamp(part.x + part.w, x0, place.width);
  const int y1 = std::clamp(part.y + part.h, y0, place.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// A run of one sixel character, as the repeat introducer writes it where that is shorter.
void AppendRun(std::string& out, char sixel, int count) {
  // A repeat takes at least three characters, such as !4A, so it saves nothing for a run of three
  // or fewer.
  if (count >= 4) {
    out += '!';
    out += std::to_string(count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

}  // namespace

PicturePlace PlacePicture(int columns, int rows, int cell_width, int cell_height, int rows_above,
                          int rows_below, int max_width, int max_height) {
  PicturePlace place;
  place.cell_width = cell_width;
  place.cell_height = cell_height;
  const int room_rows = rows - rows_above - rows_below;
  if (columns <= 0 || room_rows <= 0 || cell_width <= 0 || cell_height <= 0) return place;
  // No screen is larger than the largest picture, whatever a terminal says of its cells.
  const int room_width = static_cast<int>(
      std::min({static_cast<long>(columns) * cell_width, static_cast<long>(kLargestPicture.w),
                max_width > 0 ? static_cast<long>(max_width) : long{kLargestPicture.w}}));
  const int room_height = static_cast<int>(
      std::min({static_cast<long>(room_rows) * cell_height, static_cast<long>(kLargestPicture.h),
                max_height > 0 ? static_cast<long>(max_height) : long{kLargestPicture.h}}));
  // As large as fits at 4:3, as the window fits it.
  int w = room_width, h = room_height;
  // Whichever side is tighter decides, and the other is rounded to the nearest pixel without
  // leaving the room. A room of 800x480 fails this test (2400 > 1920), so the height stays 480 and
  // the width becomes 1921 / 3 = 640.
  if (static_cast<long>(w) * 3 <= static_cast<long>(h) * 4) {
    h = static_cast<int>((static_cast<long>(w) * 3 + 2) / 4);
  } else {
    w = static_cast<int>((static_cast<long>(h) * 4 + 1) / 3);
  }
  if (w <= 0 || h <= 0) return place;
  place.width = w;
  place.height = h;
  // Half the spare width, rounded down to whole cells because a picture can only begin at a cell's
  // corner. With 800 pixels of room, a width of 640 and cells of 10, that is 80 pixels, so column
  // 8.
  place.left = static_cast<int>((static_cast<long>(columns) * cell_width - w) / 2 / cell_width);
  place.top = rows_above +
              static_cast<int>((static_cast<long>(room_rows) * cell_height - h) / 2 / cell_height);
  return place;
}

std::vector<std::uint16_t> SourcePixels(int in, int out) {
  std::vector<std::uint16_t> source(static_cast<std::size_t>(std::max(out, 0)));
  // Two source pixels over five give 0, 0, 1, 1, 1. For a positive `in` the result stays below it,
  // so the 16 bits hold as long as `in` is at most 65536.
  for (int o = 0; o < out; ++o)
    source[static_cast<std::size_t>(o)] = static_cast<std::uint16_t>(
        (2 * static_cast<std::int64_t>(o) + 1) * in / (2 * static_cast<std::int64_t>(out)));
  return source;
}

PicturePart PartShowing(const IndexedPicture& picture, const PicturePlace& place,
                        PicturePart source, bool whole_cells) {
  if (source.empty() || place.width <= 0 || place.height <= 0) return {};
  // Both edges go through the same function, the right and bottom ones as the first pixel past the
  // part, so neighbouring source parts meet without a gap or an overlap.
  int left = FirstShowing(source.x, picture.width, place.width);
  int right = FirstShowing(source.x + source.w, picture.width, place.width);
  int top = FirstShowing(source.y, picture.height, place.height);
  int bottom = FirstShowing(source.y + source.h, picture.height, place.height);
  // Scaling down can leave a source pixel unseen: with 640 columns on 320, source column 0 has
  // both edges at 0, as scaled column 0 shows source column 1.
  if (left >= right || top >= bottom) return {};
  if (whole_cells) {
    // An image begins at a cell's corner, and the picture's corner is one.
    const int cw = place.cell_width, ch = place.cell_height;
    // Near edges round down and far edges up: with cells 10 wide, columns 13 to 27 become 10 to
    // 30. The far edge stops at the picture's own, which may lie inside a cell.
    left = left / cw * cw;
    top = top / ch * ch;
    right = std::min(place.width, (right + cw - 1) / cw * cw);
    bottom = std::min(place.height, (bottom + ch - 1) / ch * ch);
  }
  return {left, top, right - left, bottom - top};
}

std::vector<RowSpan> ChangedRows(std::span<const std::uint8_t> before,
                                 std::span<const std::uint8_t> after, int width, int height) {
  std::vector<RowSpan> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Both spans must hold width x height numbers; nothing here checks their sizes.
    const std::uint8_t* a = before.data() + static_cast<std::size_t>(y * width);
    const std::uint8_t* b = after.data() + static_cast<std::size_t>(y * width);
    if (std::equal(a, a + width, b)) continue;
    // The row is known to differ, so both scans stop by themselves inside it. Differences at
    // columns 1 and 3 give the span {1, 4}.
    int first = 0, last = width - 1;
    while (a[first] == b[first]) ++first;
    while (a[last] == b[last]) --last;
    rows[static_cast<std::size_t>(y)] = {first, last + 1};
  }
  return rows;
}

std::vector<PicturePart> ChangedParts(std::span<const RowSpan> rows, int gap) {
  std::vector<PicturePart> parts;
  for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
    const RowSpan& row = rows[static_cast<std::size_t>(y)];
    if (row.empty()) continue;
    // Counts the unchanged rows since the band's end. With a gap of 3, row 12 joins a band that
    // ends with row 10 (one row between), while row 14 would start a new one (three between).
    if (!parts.empty() && y - (parts.back().y + parts.back().h) < gap) {
      PicturePart& band = parts.back();
      // Taken before band.x moves, since band.w is still measured from the old left edge.
      const int right = std::max(band.x + band.w, row.to);
      band.x = std::min(band.x, row.from);
      band.w = right - band.x;
      band.h = y + 1 - band.y;
    } else {
      parts.push_back({row.from, y, row.to - row.from, 1});
    }
  }
  return parts;
}

void JoinOverlapping(std::vector<PicturePart>& parts) {
  auto overlap = [](const PicturePart& a, const PicturePart& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  };
  // Starts over after each join, because the larger rectangle may now overlap parts already
  // compared with the smaller ones. Each join removes a part, so the loop ends.
  for (bool joined = true; joined;) {
    joined = false;
    for (std::size_t i = 0; i < parts.size() && !joined; ++i)
      for (std::size_t j = i + 1; j < parts.size() && !joined; ++j) {
        if (!overlap(parts[i], parts[j])) continue;
        const PicturePart& a = parts[i];
        const PicturePart& b = parts[j];
        // The corners are worked out first because `a` refers to parts[i], which is overwritten
        // below. Parts {0, 0, 10, 10} and {5, 5, 10, 10} become {0, 0, 15, 15}.
        const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
        const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
        parts[i] = {x0, y0, x1 - x0, y1 - y0};
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(j));
        joined = true;
      }
  }
}

std::vector<RowSpan> ShownSpans(const IndexedPicture& picture, const PicturePlace& place,
                                std::span<const RowSpan> rows, PicturePart& bounds) {
  bounds = {};
  const auto source_rows = SourcePixels(picture.height, place.height);
  int first = -1, last = -1, left = place.width, right = 0;
  std::vector<RowSpan> spans(source_rows.size());
  for (std::size_t y = 0; y < source_rows.size(); ++y) {
    const std::size_t source = source_rows[y];
    if (source >= rows.size() || rows[source].empty()) continue;
    RowSpan& span = spans[y];
    span = {FirstShowing(rows[source].from, picture.width, place.width),
            FirstShowing(rows[source].to, picture.width, place.width)};
    // A changed source row can still show nothing when its columns are scaled away; such a row
    // does not stretch the bounds.
    if (span.empty()) continue;
    if (first < 0) first = static_cast<int>(y);
    last = static_cast<int>(y);
    left = std::min(left, span.from);
    right = std::max(right, span.to);
  }
  if (first < 0) return {};
  // Only the left edge moves to a cell's; the top stays on its pixel row, and SixelImage can
  // bridge the rows above it with blank_rows. The spans keep the picture's columns, not columns
  // counted from `bounds`.
  left = left / place.cell_width * place.cell_width;
  bounds = {left, first, right - left, last + 1 - first};
  // Rows between the first and last that show nothing stay in as empty spans, so entry i belongs
  // to row bounds.y + i.
  return {spans.begin() + first, spans.begin() + last + 1};
}

std::string SixelImage(const IndexedPicture& picture, const PicturePlace& place, PicturePart part,
                       int blank_rows, std::span<const RowSpan> spans) {
  part = Clipped(part, place);
  if (part.empty()) return {};
  // Checked against the clipped height: spans made for a part that reaches outside the picture no
  // longer match its rows, and nothing is drawn.
  if (!spans.empty() && spans.size() != static_cast<std::size_t>(part.h)) return {};
  blank_rows = std::max(blank_rows, 0);
  const Scaled scaled(picture, place);
  // Each scaled pixel's colour number (kNone where it is not drawn), and which numbers the
  // part holds.
  constexpr int kNone = 256;
  std::vector<std::uint16_t> numbers(static_cast<std::size_t>(part.w * part.h), kNone);
  std::array<bool, 257> used{};
  for (int y = 0; y < part.h; ++y) {
    int from = 0, to = part.w;
    if (!spans.empty()) {
      // Spans count from the picture's left edge, the numbers from the part's, hence the shift by
      // part.x.
      from = std::clamp(spans[static_cast<std::size_t>(y)].from - part.x, 0, part.w);
      to = std::clamp(spans[static_cast<std::size_t>(y)].to - part.x, from, part.w);
    }
    for (int x = from; x < to; ++x) {
      const std::uint8_t n = scaled.At(picture, part.x + x, part.y + y);
      numbers[static_cast<std::size_t>(y * part.w + x)] = n;
      used[n] = true;
    }
  }

  std::string out;
  out.reserve(static_cast<std::size_t>(part.w * part.h) / 4 + 256);
  char text[64];
  // Pixels 1:1, pixels of no colour left as they are; the raster attributes say the size.
  std::snprintf(text, sizeof text, "\x1bP9;1;0q\"1;1;%d;%d", part.w, part.h + blank_rows);
  out += text;
  for (int n = 0; n < 256; ++n) {
    // A register has the number of its palette index, so the bands below can select it by the
    // pixel's number.
    if (!used[static_cast<std::size_t>(n)]) continue;
    const Rgb c = ColourOf(picture, static_cast<std::uint8_t>(n));
    std::snprintf(text, sizeof text, "#%d;2;%d;%d;%d", n, SixelLevel(c.r), SixelLevel(c.g),
                  SixelLevel(c.b));
    out += text;
  }

  // With 4 blank rows and a part of 10 there are 14 rows in three bands: the first holds four
  // blanks and rows 0 and 1, the second rows 2 to 7, the last rows 8 and 9.
  const int total = blank_rows + part.h;
  std::vector<char> line(static_cast<std::size_t>(part.w));
  for (int band = 0; band * 6 < total; ++band) {
    // The part's rows in this band of six; blank ones are -1.
    int rows[6];
    // The extra entry takes kNone, which undrawn pixels mark below; the colour loop stops at 255
    // and never draws it.
    std::array<bool, 257> present{};
    for (int k = 0; k < 6; ++k) {
      const int r = band * 6 + k - blank_rows;
      rows[k] = r >= 0 && r < part.h ? r : -1;
      if (rows[k] < 0) continue;
      for (int x = 0; x < part.w; ++x)
        present[numbers[static_cast<std::size_t>(rows[k] * part.w + x)]] = true;
    }
    // Goes out even after a band that drew nothing, or every later band would sit six rows too
    // high.
    if (band > 0) out += '-';
    bool first = true;
    for (int n = 0; n < 256; ++n) {
      if (!present[static_cast<std::size_t>(n)]) continue;
      for (int x = 0; x < part.w; ++x) {
        // One bit a row, the lowest for the top one, added to '?'. A colour in the band's rows 0
        // and 2 gives 1 + 4 = 5, the character D.
        int bits = 0;
        for (int k = 0; k < 6; ++k)
          if (rows[k] >= 0 && numbers[static_cast<std::size_t>(rows[k] * part.w + x)] == n)
            bits |= 1 << k;
        line[static_cast<std::size_t>(x)] = static_cast<char>('?' + bits);
      }
      // Sixels of none of this colour at the end of the line need not go out.
      int end = part.w;
      while (end > 0 && line[static_cast<std::size_t>(end - 1)] == '?') --end;
      // Returns to the start of the same band, so each colour is laid over the ones before; a
      // clear bit leaves the pixel as it is.
      if (!first) out += '$';
      first = false;
      std::snprintf(text, sizeof text, "#%d", n);
      out += text;
      for (int x = 0; x < end;) {
        int run = 1;
        while (x + run < end &&
               line[static_cast<std::size_t>(x + run)] == line[static_cast<std::size_t>(x)])
          ++run;
        AppendRun(out, line[static_cast<std::size_t>(x)], run);
        x += run;
      }
    }
  }
  out += "\x1b\\";
  return out;
}

std::string KittyCommand(std::string_view keys, std::string_view more_keys,
                         std::span<const std::uint8_t> rgb) {
  // The same zlib streams as the PNGs', made by our own deflate.
  const std::vector<std::uint8_t> packed = image::ZlibDeflate(rgb, image::DeflateEffort::kSmall);
  gchar* encoded = g_base64_encode(packed.data(), packed.size());
  const std::string_view data(encoded);

  constexpr std::size_t kPiece = 4096;  // the protocol's largest piece, a multiple of 4
  std::string out;
  out.reserve(data.size() + data.size() / kPiece * 16 + keys.size() + 16);
  // The test for 0 sends one command even when there is no data. 10000 characters go as 4096, 4096
  // and 1808, marked m=1, m=1 and m=0.
  for (std::size_t at = 0; at < data.size() || at == 0; at += kPiece) {
    const bool last = at + kPiece >= data.size();
    out += "\x1b_G";
    // The m key follows directly, so a non-empty key list must end in a comma.
    out += at == 0 ? keys : more_keys;
    out += last ? "m=0;" : "m=1;";
    out += data.substr(at, kPiece);
    out += "\x1b\\";
  }
  // `data` only views this memory, so it is freed after the last piece is copied.
  g_free(encoded);
  return out;
}

namespace {

std::vector<std::uint8_t> ScaledRgb(const IndexedPicture& picture, const PicturePlace& place,
                                    PicturePart part) {
  // The part must already lie inside the place: its rows and columns index the scaled tables
  // unchecked. KittyPart clips first, and KittyImage passes the whole.
  const Scaled scaled(picture, place);
  const std::size_t stride = static_cast<std::size_t>(part.w) * 3;
  std::vector<std::uint8_t> rgb(stride * static_cast<std::size_t>(part.h));
  for (int y = 0; y < part.h; ++y) {
    std::uint8_t* row = rgb.data() + stride * static_cast<std::size_t>(y);
    const auto source = scaled.rows[static_cast<std::size_t>(part.y + y)];
    // Not for the part's first row, which has no row before it in the buffer to copy. With 350
    // source rows on 1050, two rows of three are copies.
    if (y > 0 && scaled.rows[static_cast<std::size_t>(part.y + y - 1)] == source) {
      std::copy(row - stride, row, row);  // a source row shown again
      continue;
    }
    for (int x = 0; x < part.w; ++x) {
      const Rgb c = ColourOf(picture, scaled.At(picture, part.x + x, part.y + y));
      row[x * 3] = c.r;
      row[x * 3 + 1] = c.g;
      row[x * 3 + 2] = c.b;
    }
  }
  return rgb;
}

}  // namespace

std::string KittyImage(const IndexedPicture& picture, const PicturePlace& place, int id) {
  if (place.width <= 0 || place.height <= 0) return {};
  char keys[96];
  std::snprintf(keys, sizeof keys, "a=T,i=%d,f=24,o=z,s=%d,v=%d,C=1,q=2,", id, place.width,
                place.height);
  // The later pieces carry no keys but m.
  return KittyCommand(keys, "", ScaledRgb(picture, place, {0, 0, place.width, place.height}));
}

std::string KittyPart(const IndexedPicture& picture, const PicturePlace& place, PicturePart part,
                      int id) {
  // The offsets sent are in scaled pixels, so `place` must have the size the image was sent with
  // by KittyImage.
  part = Clipped(part, place);
  if (part.empty()) return {};
  char keys[128];
  // Into the image's one frame, in place of the pixels there.
  std::snprintf(keys, sizeof keys, "a=f,r=1,i=%d,f=24,o=z,x=%d,y=%d,s=%d,v=%d,q=2,", id, part.x,
                part.y, part.w, part.h);
  return KittyCommand(keys, "a=f,r=1,q=2,", ScaledRgb(picture, place, part));
}

std::string ThroughTmux(std::string_view sequence) {
  std::string out = "\x1bPtmux;";
  for (const char c : sequence) {
    if (c == '\x1b') out.push_back('\x1b');
    out.push_back(c);
  }
  out += "\x1b\\";
  return out;
}

int SixelLayers::Next() const {
  int chosen = -1;
  for (int i = 0; i < kLayers; ++i) {
    const Layer& layer = layers_[static_cast<std::size_t>(i)];
    if (!layer.used) return i;
    // The strict comparison keeps the first of equal rows. After sixteen images on rows 0 to 15
    // the choice is layer 0; once an image on row 20 has taken it, layer 1 is next.
    if (chosen < 0 || layer.row < layers_[static_cast<std::size_t>(chosen)].row) chosen = i;
  }
  return chosen;
}

// To be called once for each image sent, in the order sent, or the record no longer matches the
// terminal's layers.
int SixelLayers::Add(int row) {
  const int layer = Next();
  layers_[static_cast<std::size_t>(layer)] = {true, row};
  return layer;
}

}  // namespace korvanel::front
