// The terminal's picture protocols: the screen as sixels or by the kitty graphics protocol,
// each pixel the colour of one of the screen's pixels, never a blend. The picture is scaled
// as the window scales it: to the pixels the terminal gives it, at the screen's 4:3 shape,
// each terminal pixel the screen pixel under its centre, so every row of the picture is one
// of the screen's rows (the same for columns), in order. What changed goes out again as a
// part of the picture over the one shown. Inside tmux a kitty sequence goes wrapped, so that
// tmux passes it on to the terminal it runs in.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "front/core/frame.hpp"

namespace korvanel::front {

// A picture of colour numbers: width x height indexes into its palette, row by row.
struct IndexedPicture {
  int width = 0, height = 0;
  std::span<const std::uint8_t> pixels;
  std::span<const Rgb> palette;  // an index past its end shows its first colour
};

// A part of the scaled picture, in its pixels.
struct PicturePart {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  bool operator==(const PicturePart&) const = default;
};

// Where the picture goes on the terminal: its top left corner at the top left of cell
// (top, left), from 0, and width x height of the terminal's pixels.
struct PicturePlace {
  int top = 0, left = 0;
  int width = 0, height = 0;
  int cell_width = 0, cell_height = 0;
  bool operator==(const PicturePlace&) const = default;
  // The cell rows and columns the picture covers.
  int rows() const { return (height + cell_height - 1) / cell_height; }
  int columns() const { return (width + cell_width - 1) / cell_width; }
};

// The largest picture, larger than any screen.
inline constexpr PicturePart kLargestPicture{0, 0, 4096, 3072};

// The room a terminal of columns x rows cells of cell_width x cell_height pixels gives the
// picture: every row but `rows_above` at the top and `rows_below` at the bottom, at most
// max_width x max_height pixels (0: no limit) and kLargestPicture. The picture is as large as
// fits at the 4:3 shape, in the middle of that room; none (width 0) where no pixel fits.
PicturePlace PlacePicture(int columns, int rows, int cell_width, int cell_height, int rows_above,
                          int rows_below, int max_width = 0, int max_height = 0);

// The source pixel each scaled pixel shows: with `in` source pixels spread over `out`, scaled
// pixel o shows source pixel floor((2o + 1) * in / (2 * out)), the one under its centre.
std::vector<std::uint16_t> SourcePixels(int in, int out);

// The part of the picture scaled to place's size that shows `source` (a part in the picture's
// own pixels); with `whole_cells`, widened to the cells it touches.
PicturePart PartShowing(const IndexedPicture& picture, const PicturePlace& place,
                        PicturePart source, bool whole_cells);

// The columns [from, to) of one row.
struct RowSpan {
  int from = 0, to = 0;
  bool empty() const { return to <= from; }
  bool operator==(const RowSpan&) const = default;
};

// Where two pictures of width x height colour numbers differ: on each row the columns from
// its first difference to its last, empty where the row is the same.
std::vector<RowSpan> ChangedRows(std::span<const std::uint8_t> before,
                                 std::span<const std::uint8_t> after, int width, int height);

// Changed rows as parts, as the window sends them: bands of rows, each as wide as its changes;
// bands fewer than `gap` rows apart are one.
std::vector<PicturePart> ChangedParts(std::span<const RowSpan> rows, int gap);

// Parts that overlap (as parts widened to whole cells may) made one, until none do.
void JoinOverlapping(std::vector<PicturePart>& parts);

// The rows of the picture scaled to place's size that show the source rows' spans `rows` (one
// a source row): `bounds` becomes the part they lie in, its left edge on a cell's, and the
// result holds each of its rows' span. Empty when no span shows.
std::vector<RowSpan> ShownSpans(const IndexedPicture& picture, const PicturePlace& place,
                                std::span<const RowSpan> rows, PicturePart& bounds);

// A sixel colour register's value of one 8-bit channel: its nearest of 0-100. The EGA's four
// levels are 0, 33, 67 and 100; 0x55 and 0xAA are a third of a step from 33 and 67, so the
// register holds them to within 0.85 in 255.
constexpr int SixelLevel(std::uint8_t channel) {
  return (channel * 100 + 127) / 255;
}

// `part` of the picture scaled to place's size as one sixel image, each colour a register of
// its own; its top row `blank_rows` above the part's, those rows left as they are. With
// `spans` (one a row of the part) only the pixels within them are drawn, the others left as
// they are.
std::string SixelImage(const IndexedPicture& picture, const PicturePlace& place, PicturePart part,
                       int blank_rows = 0, std::span<const RowSpan> spans = {});

// The kitty graphics protocol: the picture scaled to place's size, as image `id` put at the
// cursor (which stays where it is) at one terminal pixel a picture pixel, in place of any it
// showed; and `part` of it sent again into the image shown (which only kitty itself takes).
std::string KittyImage(const IndexedPicture& picture, const PicturePlace& place, int id);
std::string KittyPart(const IndexedPicture& picture, const PicturePlace& place, PicturePart part,
                      int id);
// Takes every picture kitty shows away, quietly.
inline constexpr std::string_view kKittyDeleteAll = "\x1b_Ga=d,q=2\x1b\\";

// The kitty graphics protocol's command for RGB pixels with its keys (`a=T,...` or `a=f,...`):
// the pixels zlib-compressed, in base64, in pieces of at most 4096 characters, the first with
// `keys` and the others with `more_keys` (kitty takes the pieces of a frame's pixels as such
// only when each says so).
std::string KittyCommand(std::string_view keys, std::string_view more_keys,
                         std::span<const std::uint8_t> rgb);

// tmux passes a sequence on to the terminal it runs in when it is wrapped so.
std::string ThroughTmux(std::string_view sequence);

// What xterm keeps of the sixel images it was sent: sixteen layers, none ever freed, drawn
// oldest first. Once all are in use, a new image takes the place of the layer whose top is
// highest on the screen, the first of them where several begin on the same row.
class SixelLayers {
 public:
  static constexpr int kLayers = 16;
  // The layer the next image goes to.
  int Next() const;
  // An image whose top is on cell row `row` goes out; returns its layer.
  int Add(int row);

 private:
  struct Layer {
    bool used = false;
    int row = 0;
  };
  std::array<Layer, kLayers> layers_{};
};

}  // namespace korvanel::front
