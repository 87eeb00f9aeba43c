/*
 * Turns the PC's page, or a ready RGB picture, into a grid of terminal cells, and a grid into the
 * escape sequences that show it. Text pages map cell by cell; graphics pages are first rendered to
 * colour numbers, then each cell is matched against the font, tried as a box line and otherwise
 * left to Chafa as a mosaic. The painter keeps its pixel buffers, font index and Chafa canvas
 * between calls, and the RGB buffer has to be filled before the mosaic step reads it. LayOutPage
 * then places the grid in the terminal, and CellUpdates writes just the cells that differ from the
 * grid shown before.
 */
#include "front/terminal/terminal_screen.hpp"

#include <chafa.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "front/core/cp437.hpp"
#include "pc/text_screen.hpp"

namespace korvanel::front {

namespace {

// Red is in bits 16 to 23, green in 8 to 15 and blue in the lowest eight; the casts drop the rest,
// so 0xAA5500 gives 170, 85, 0.
Rgb Unpack(gint packed) {
  return {static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 8),
          static_cast<std::uint8_t>(packed)};
}

// The nearest colour of the 256-colour palette's cube and grey ramp.
int Nearest256(Rgb c) {
  // The cube's steps are uneven, so each channel is compared with all six levels; a tie keeps the
  // lower one.
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  auto level = [&](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(kLevels[i] - v) < std::abs(kLevels[best] - v)) best = i;
    return best;
  };
  const int r = level(c.r), g = level(c.g), b = level(c.b);
  auto distance = [&](int x, int y, int z) {
    return (x - c.r) * (x - c.r) + (y - c.g) * (y - c.g) + (z - c.b) * (z - c.b);
  };
  // Cube colours start at 16, red counting 36, green 6 and blue 1. For 170, 85, 0 the levels are
  // 3, 1, 0, which gives 16 + 108 + 6 = 130.
  const int cube = 16 + 36 * r + 6 * g + b;
  const int cube_distance = distance(kLevels[r], kLevels[g], kLevels[b]);
  const int average = (c.r + c.g + c.b) / 3;
  // The ramp has 24 greys, 8 to 238 in steps of 10; adding 5 rounds to the nearest and the clamp
  // holds both ends. An average of 85 gives step 8, value 88.
  const int grey = std::min(23, std::max(0, (average - 8 + 5) / 10));
  const int grey_value = 8 + 10 * grey;
  // A tie goes to the cube. For 85, 85, 85 the cube's 95 is at distance 300 and the grey 88 at 27,
  // so the answer is 240.
  return distance(grey_value, grey_value, grey_value) < cube_distance ? 232 + grey : cube;
}

void AppendColour(std::string& out, bool foreground, Rgb c, ColourDepth depth) {
  char text[48];
  if (depth == ColourDepth::kTrueColour) {
    std::snprintf(text, sizeof text, "\x1b[%d;2;%d;%d;%dm", foreground ? 38 : 48, c.r, c.g, c.b);
  } else {
    std::snprintf(text, sizeof text, "\x1b[%d;5;%dm", foreground ? 38 : 48, Nearest256(c));
  }
  out += text;
}

}  // namespace

// Owns one reference to each Chafa object and drops them when destroyed. The null checks let a
// half-filled one be destroyed too. The rows and columns are those the canvas was made for.
struct CellPainter::Chafa {
  ChafaSymbolMap* symbols = nullptr;
  ChafaCanvasConfig* config = nullptr;
  ChafaCanvas* canvas = nullptr;
  int rows = 0, columns = 0;
  ~Chafa() {
    if (canvas != nullptr) chafa_canvas_unref(canvas);
    if (config != nullptr) chafa_canvas_config_unref(config);
    if (symbols != nullptr) chafa_symbol_map_unref(symbols);
  }
};

// The RGB buffer is allocated for mosaics alone, so whatever fills it or calls Mosaic must first
// check mosaic_.
CellPainter::CellPainter(bool mosaic)
    : mosaic_(mosaic), numbers_(kFramePixels), rgb_(mosaic ? kFramePixels * 3 : 0) {}

// Defined here, where Chafa is a complete type, because the unique_ptr needs that to delete it.
CellPainter::~CellPainter() = default;

// The index is rebuilt only when the font's address changes, so a font at one address has to keep
// its bytes and its height.
void CellPainter::IndexFont(std::span<const std::uint8_t> font, int height) {
  if (indexed_font_ == font.data()) return;
  indexed_font_ = font.data();
  glyphs_.clear();
  // Where glyphs look alike the first code wins: printable ASCII, then the rest.
  auto add = [&](int code) {
    const auto rows =
        font.subspan(static_cast<std::size_t>(code * height), static_cast<std::size_t>(height));
    // The key is the glyph's rows from the top, one byte each, just as PaintGraphics builds them
    // from pixels. emplace leaves an existing entry alone, which is why the order of the loops
    // below decides between equal glyphs.
    glyphs_.emplace(std::string(rows.begin(), rows.end()), static_cast<std::uint8_t>(code));
  };
  for (int code = 0x20; code < 0x7F; ++code) add(code);
  for (int code = 0x80; code < 0x100; ++code) add(code);
  for (int code = 0x01; code < 0x20; ++code) add(code);
  add(0x7F);
}

// A text page gives one terminal cell for each of its own and ignores the scale; only graphics
// pages grow with it.
TermGrid CellPainter::Paint(const pc::ScreenView& view, int scale) {
  TermGrid grid;
  if (!view.graphics) {
    const pc::TextScreen& text = *view.text;
    grid.columns = text.columns();
    grid.rows = text.rows();
    grid.cells.resize(static_cast<std::size_t>(grid.columns * grid.rows));
    for (int r = 0; r < grid.rows; ++r)
      for (int c = 0; c < grid.columns; ++c) {
        const pc::Cell cell = text.At(r, c);
        TermCell& out = grid.cells[static_cast<std::size_t>(r * grid.columns + c)];
        out.character = Cp437ToUnicode(cell.character);
        // The low four bits choose the foreground and bits 4 to 6 the background; bit 7 takes no
        // part. Attribute 0x9E thus gives colours 14 and 1.
        out.fg = EgaColour(view.palette[cell.attribute & 0x0F]);
        out.bg = EgaColour(view.palette[(cell.attribute >> 4) & 0x07]);
      }
    return grid;
  }
  PaintGraphics(view, std::max(1, scale), grid);
  return grid;
}

namespace {

// A box-drawing character by its arms: left 1, right 2, up 4, down 8.
constexpr char32_t kBoxCharacters[16] = {
    0,         U'\u2574', U'\u2576', U'\u2500', U'\u2575', U'\u2518', U'\u2514', U'\u2534',
    U'\u2577', U'\u2510', U'\u250C', U'\u252C', U'\u2502', U'\u2524', U'\u251C', U'\u253C'};

// The first and one past the last place where `lit` holds, and whether it holds at every place
// between; first == end where it holds nowhere.
struct Run {
  int first = 0, end = 0;
  bool whole = true;
};
template <typename Lit>
Run RunOf(int n, Lit lit) {
  // With nothing lit this stays at first = n and end = 0, and the second loop does not run. Lit
  // places 2, 3 and 5 give first 2, end 6 and whole false.
  Run run{n, 0, true};
  for (int i = 0; i < n; ++i)
    if (lit(i)) {
      run.first = std::min(run.first, i);
      run.end = i + 1;
    }
  for (int i = run.first; i < run.end; ++i) run.whole = run.whole && lit(i);
  return run;
}

}  // namespace

// Tries each colour present, from 0 up, as a line one pixel thick on a plain ground, and returns
// the first that fits. A cell outside 2 to 32 pixels either way gives nothing; the upper limit is
// what the array of visited pixels can hold.
std::optional<BoxLine> FindBoxLine(const std::uint8_t* first, int stride, int width, int height) {
  constexpr int kMost = 32;
  if (width < 2 || height < 2 || width > kMost || height > kMost) return std::nullopt;
  auto at = [&](int x, int y) { return first[y * stride + x] & 0x0F; };
  std::array<int, 16> count{};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) ++count[static_cast<std::size_t>(at(x, y))];
  for (int line = 0; line < 16; ++line) {
    const int total = count[static_cast<std::size_t>(line)];
    if (total == 0 || total == width * height) continue;
    // The row and the column with the most of the line's colour.
    int row = 0, column = 0, in_row = -1, in_column = -1;
    // The fullest row and column are the only candidates for the line; on a tie the topmost and
    // the leftmost win. As the colour occurs at least once, both contain some of it.
    for (int y = 0; y < height; ++y) {
      int n = 0;
      for (int x = 0; x < width; ++x) n += at(x, y) == line;
      if (n > in_row) std::tie(row, in_row) = std::pair{y, n};
    }
    for (int x = 0; x < width; ++x) {
      int n = 0;
      for (int y = 0; y < height; ++y) n += at(x, y) == line;
      if (n > in_column) std::tie(column, in_column) = std::pair{x, n};
    }
    const Run across = RunOf(width, [&](int x) { return at(x, row) == line; });
    const Run down = RunOf(height, [&](int y) { return at(column, y) == line; });
    int arms = 0;
    // All of the colour lies in one row. In a cell 8 wide, pixels 0 to 3 are just long enough and
    // give arms 1, the left half line; all eight give 3, the full one.
    if (in_row == total) {
      // Along a row only: from one edge at least, over half the cell at least.
      if (!across.whole || (across.end - across.first) * 2 < width) continue;
      arms = (across.first == 0 ? 1 : 0) | (across.end == width ? 2 : 0);
    } else if (in_column == total) {
      if (!down.whole || (down.end - down.first) * 2 < height) continue;
      arms = (down.first == 0 ? 4 : 0) | (down.end == height ? 8 : 0);
    } else {
      // A row and a column meeting, each from where they meet to an edge.
      if (!across.whole || !down.whole || in_row + in_column - 1 != total) continue;
      // The meeting point must belong to both runs. It was counted in both, hence the one taken
      // off the sum above: a full cross in 8 x 14 pixels has 8 + 14 - 1 = 21.
      if (across.first > column || across.end <= column || down.first > row || down.end <= row)
        continue;
      const bool left = across.first<column, right = across.end> column + 1;
      const bool up = down.first<row, below = down.end> row + 1;
      // Each arm has to reach its edge, and there must be one across and one up or down. A row lit
      // from 4 to 7 and a column lit from 7 to 13, meeting at column 4, row 7, make arms 2 + 8 =
      // 10, the top left corner.
      if ((left && across.first != 0) || (right && across.end != width) ||
          (up && down.first != 0) || (below && down.end != height) || !(left || right) ||
          !(up || below))
        continue;
      arms = (left ? 1 : 0) | (right ? 2 : 0) | (up ? 4 : 0) | (below ? 8 : 0);
    }
    // A line that touches no edge joins nothing in the next cell, so it is not taken as part of a
    // box.
    if (arms == 0) continue;
    // Each part of the rest, as the line parts it, of one colour.
    std::array<bool, kMost * kMost> seen{};
    bool uniform = true;
    for (int y = 0; y < height && uniform; ++y)
      for (int x = 0; x < width && uniform; ++x) {
        if (at(x, y) == line || seen[static_cast<std::size_t>(y * kMost + x)]) continue;
        const int colour = at(x, y);
        // Fills outwards through the four direct neighbours and stops at the line, so the two
        // sides of a full line may differ in colour while a mixture within one side rules the line
        // out.
        std::vector<std::pair<int, int>> stack{{x, y}};
        seen[static_cast<std::size_t>(y * kMost + x)] = true;
        while (!stack.empty() && uniform) {
          const auto [px, py] = stack.back();
          stack.pop_back();
          const std::pair<int, int> next[4] = {
              {px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
          for (const auto& [nx, ny] : next) {
            if (nx < 0 || ny < 0 || nx >= width || ny >= height || at(nx, ny) == line) continue;
            if (at(nx, ny) != colour) {
              uniform = false;
              break;
            }
            bool& visited = seen[static_cast<std::size_t>(ny * kMost + nx)];
            if (!visited) {
              visited = true;
              stack.push_back({nx, ny});
            }
          }
        }
      }
    if (!uniform) continue;
    // A box line has a single ground colour, so the commonest of the others stands for all of
    // them, the lowest number on a tie. The start value is never the line's own colour, whose
    // count would spoil the comparison.
    int rest = line == 0 ? 1 : 0;
    for (int c = 0; c < 16; ++c)
      if (c != line && count[static_cast<std::size_t>(c)] > count[static_cast<std::size_t>(rest)])
        rest = c;
    return BoxLine{kBoxCharacters[arms], static_cast<std::uint8_t>(line),
                   static_cast<std::uint8_t>(rest)};
  }
  return std::nullopt;
}

// Cells are settled from the cheapest case to the dearest: one colour, a glyph of the font, then
// for each of the scaled parts one colour, a box line or a mosaic. Pixel lines below the last
// whole row of the page are not shown.
void CellPainter::PaintGraphics(const pc::ScreenView& view, int scale, TermGrid& grid) {
  const int h = view.font_height;
  const int page_columns = kFrameWidth / 8, page_rows = kFrameHeight / h;
  grid.columns = page_columns * scale;
  grid.rows = page_rows * scale;
  grid.cells.assign(static_cast<std::size_t>(grid.columns * grid.rows), TermCell{});
  IndexFont(view.font, h);
  // Has to come before the loops, which read these numbers both to sort the cells and to build the
  // RGB picture. They index tables of 16 without a mask, so each must be below 16.
  RenderColourNumbers(view,
                      std::span<std::uint8_t, kFramePixels>(numbers_.data(), numbers_.size()));
  std::array<Rgb, 16> colours;
  for (int i = 0; i < 16; ++i)
    colours[static_cast<std::size_t>(i)] = EgaColour(view.palette[static_cast<std::size_t>(i)]);
  auto colour = [&](int number) { return colours[static_cast<std::size_t>(number & 0x0F)]; };
  auto cell = [&](int r, int c) -> TermCell& {
    return grid.cells[static_cast<std::size_t>(r * grid.columns + c)];
  };

  std::vector<int> mosaic_cells;
  std::string rows(static_cast<std::size_t>(h), '\0');
  for (int r = 0; r < page_rows; ++r)
    for (int c = 0; c < page_columns; ++c) {
      std::array<int, 16> count{};
      const std::uint8_t* first =
          numbers_.data() + static_cast<std::size_t>(r * h * kFrameWidth + c * 8);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < 8; ++x) ++count[first[y * kFrameWidth + x]];
      // a is the lowest colour present and b the last other one, so they describe the cell fully
      // only when kinds is 2.
      int a = -1, b = -1, kinds = 0, most = 0;
      for (int i = 0; i < 16; ++i) {
        if (count[static_cast<std::size_t>(i)] == 0) continue;
        ++kinds;
        (a < 0 ? a : b) = i;
        if (count[static_cast<std::size_t>(i)] > count[static_cast<std::size_t>(most)]) most = i;
      }
      // The cell's cells in the grid, all in one colour to begin with.
      for (int sr = 0; sr < scale; ++sr)
        for (int sc = 0; sc < scale; ++sc)
          cell(r * scale + sr, c * scale + sc) = {U' ', colour(most), colour(most)};
      if (kinds == 1) continue;
      // A glyph that is a line of a box (the underscore, the font's own box lines) is drawn as
      // one with the mosaics: it is no word's.
      if (kinds == 2 && !(mosaic_ && FindBoxLine(first, kFrameWidth, 8, h))) {
        // The pixels of colour a as glyph rows, then the same for colour b.
        for (int y = 0; y < h; ++y) {
          std::uint8_t bits = 0;
          for (int x = 0; x < 8; ++x)
            if (first[y * kFrameWidth + x] == a) bits |= static_cast<std::uint8_t>(0x80 >> x);
          rows[static_cast<std::size_t>(y)] = static_cast<char>(bits);
        }
        // Either colour may be the ink. With a = 0 and b = 7, white text on black, the first
        // lookup holds the ground's pixels; inverting every row gives those of colour 7, and the
        // two colours change places.
        auto found = glyphs_.find(rows);
        int fg = a, bg = b;
        if (found == glyphs_.end()) {
          for (char& row : rows) row = static_cast<char>(~row);
          found = glyphs_.find(rows);
          std::swap(fg, bg);
        }
        if (found != glyphs_.end()) {
          // Words stay words: the glyph in the first cell of the middle row, the others blank.
          for (int sr = 0; sr < scale; ++sr)
            for (int sc = 0; sc < scale; ++sc)
              cell(r * scale + sr, c * scale + sc) = {U' ', colour(bg), colour(bg)};
          // Scale 3 puts the glyph in the second of three rows, scale 2 in the first of two.
          cell(r * scale + (scale - 1) / 2, c * scale) = {Cp437ToUnicode(found->second), colour(fg),
                                                          colour(bg)};
          continue;
        }
      }
      // Each of the cell's cells: one colour, a box line, or a mosaic.
      for (int sr = 0; sr < scale; ++sr)
        for (int sc = 0; sc < scale; ++sc) {
          // Bounds computed this way leave no gap or overlap even when the scale does not divide
          // the cell: at scale 3 the eight pixels part as 0 to 2, 2 to 5 and 5 to 8, each end
          // exclusive.
          const int x0 = sc * 8 / scale, x1 = (sc + 1) * 8 / scale;
          const int y0 = sr * h / scale, y1 = (sr + 1) * h / scale;
          const std::uint8_t* part = first + y0 * kFrameWidth + x0;
          TermCell& out = cell(r * scale + sr, c * scale + sc);
          if (mosaic_) {
            bool one = true;
            for (int y = 0; y < y1 - y0 && one; ++y)
              for (int x = 0; x < x1 - x0 && one; ++x) one = part[y * kFrameWidth + x] == part[0];
            if (one) {
              out = {U' ', colour(part[0]), colour(part[0])};
              continue;
            }
            if (const auto box = FindBoxLine(part, kFrameWidth, x1 - x0, y1 - y0)) {
              // A piece of the picture, like the mosaics: no word of the page's.
              out = {box->character, colour(box->line), colour(box->rest), true};
              continue;
            }
          }
          // Collected for a single call at the end, since Chafa draws the whole frame at once.
          // Mosaic splits the index back into row and column.
          mosaic_cells.push_back((r * scale + sr) * grid.columns + c * scale + sc);
        }
    }
  // Without mosaics the collected cells stay blank in their page cell's commonest colour, as set
  // above.
  if (!mosaic_ || mosaic_cells.empty()) return;
  for (std::size_t i = 0; i < kFramePixels; ++i) {
    const Rgb c = colours[numbers_[i]];
    rgb_[i * 3] = c.r;
    rgb_[i * 3 + 1] = c.g;
    rgb_[i * 3 + 2] = c.b;
  }
  Mosaic(grid, mosaic_cells);
}

TermGrid CellPainter::PaintFrame(ConstRgbFrame frame, int scale) {
  // A picture of another mode holds no glyphs: every cell, 8 x 14 pixels as the EGA's (or a
  // scale-th of that each way), is a mosaic of its colours, or a blank in the colour at its
  // middle.
  scale = std::max(1, scale);
  constexpr int kHeight = 14;
  TermGrid grid;
  grid.columns = kFrameWidth / 8 * scale;
  grid.rows = kFrameHeight / kHeight * scale;
  grid.cells.resize(static_cast<std::size_t>(grid.columns * grid.rows));
  std::vector<int> cells;
  for (int r = 0; r < grid.rows; ++r)
    for (int c = 0; c < grid.columns; ++c) {
      // Doubling both sides finds the middle without fractions: with 80 columns over 640 pixels,
      // columns 0 and 1 read pixels 4 and 12.
      const int y = (2 * r + 1) * kFrameHeight / (2 * grid.rows);
      const int x = (2 * c + 1) * kFrameWidth / (2 * grid.columns);
      const std::size_t middle = static_cast<std::size_t>(y * kFrameWidth + x) * 3;
      const Rgb colour{frame[middle], frame[middle + 1], frame[middle + 2]};
      grid.cells[static_cast<std::size_t>(r * grid.columns + c)] = {U' ', colour, colour};
      cells.push_back(r * grid.columns + c);
    }
  if (mosaic_) {
    // Mosaic reads its pixels from rgb_ alone. Without mosaics that buffer is empty, so the copy
    // must stay inside this check.
    std::copy(frame.begin(), frame.end(), rgb_.begin());
    Mosaic(grid, cells);
  }
  return grid;
}

// Draws all of rgb_ but overwrites only the listed cells, so glyphs and box lines already in the
// grid survive.
void CellPainter::Mosaic(TermGrid& grid, const std::vector<int>& cells) {
  // The canvas is built for one grid size and reused until that changes; replacing the holder
  // releases the old objects.
  if (!chafa_ || chafa_->rows != grid.rows || chafa_->columns != grid.columns) {
    chafa_ = std::make_unique<Chafa>();
    chafa_->rows = grid.rows;
    chafa_->columns = grid.columns;
    chafa_->symbols = chafa_symbol_map_new();
    // Only block shapes and spaces are allowed, so no letter can appear in a picture as if it were
    // the page's text.
    chafa_symbol_map_add_by_tags(
        chafa_->symbols,
        static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE |
                                     CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_HALF |
                                     CHAFA_SYMBOL_TAG_QUAD));
    chafa_->config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(chafa_->config, grid.columns, grid.rows);
    // Chafa works in full colour whatever the terminal has; AppendColour reduces the colours later
    // where needed.
    chafa_canvas_config_set_canvas_mode(chafa_->config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_symbol_map(chafa_->config, chafa_->symbols);
    chafa_canvas_config_set_dither_mode(chafa_->config, CHAFA_DITHER_MODE_NONE);
    chafa_->canvas = chafa_canvas_new(chafa_->config);
  }
  chafa_canvas_draw_all_pixels(chafa_->canvas, CHAFA_PIXEL_RGB8, rgb_.data(), kFrameWidth,
                               kFrameHeight, kFrameWidth * 3);
  for (const int index : cells) {
    const int r = index / grid.columns, c = index % grid.columns;
    gint fg = 0, bg = 0;
    // Chafa takes the column before the row, the reverse of the grid's At.
    chafa_canvas_get_colors_at(chafa_->canvas, c, r, &fg, &bg);
    TermCell& out = grid.cells[static_cast<std::size_t>(index)];
    out.character = chafa_canvas_get_char_at(chafa_->canvas, c, r);
    out.fg = Unpack(fg);
    out.bg = Unpack(bg);
    out.mosaic = true;
  }
}

// Rows below the one left out move up by one. With top 0 and row 5 left out, row 4 stays at 4, row
// 5 gives -1 and row 6 goes to 5.
int PageLayout::RowOf(int page_row) const {
  if (page_row == left_out) return -1;
  return top + page_row - (left_out >= 0 && page_row > left_out ? 1 : 0);
}

PageLayout LayOutPage(const TermGrid& page, int columns, int rows, int cursor_row) {
  PageLayout layout{columns, rows};
  int shown_rows = page.rows;
  // A row is left out only when the terminal is exactly one short. The search runs from the bottom
  // and passes over the cursor's row, which has to stay visible.
  if (rows == page.rows - 1) {
    for (int r = page.rows - 1; r >= 0 && layout.left_out < 0; --r) {
      if (r == cursor_row) continue;
      bool text = false;
      for (int c = 0; c < page.columns && !text; ++c) text = page.At(r, c).text();
      if (!text) layout.left_out = r;
    }
    // Every row but perhaps the cursor's has text: the last one goes, or the first when the cursor
    // is on the last.
    if (layout.left_out < 0) layout.left_out = cursor_row == page.rows - 1 ? 0 : page.rows - 1;
    shown_rows = rows;
  }
  // An 80 x 25 page in a terminal of 100 x 30 starts at row 2, column 10, counted from 0. A page
  // larger than the terminal starts at 0 and CellUpdates cuts it off.
  layout.top = std::max(0, (rows - shown_rows) / 2);
  layout.left = std::max(0, (columns - page.columns) / 2);
  return layout;
}

std::string CellUpdates(const TermGrid* before, const TermGrid& after, const PageLayout& layout,
                        ColourDepth depth) {
  std::string out;
  // No earlier grid, or one of another size, means every cell is written. Cells are compared by
  // their place on the page, so the earlier grid must have been shown with this same layout.
  const bool comparable =
      before != nullptr && before->rows == after.rows && before->columns == after.columns;
  int cursor_row = -1, cursor_column = -1;  // on the terminal
  // Empty at first, so the first cell written sets both colours, whatever the terminal had before.
  std::optional<Rgb> fg, bg;
  for (int r = 0; r < after.rows; ++r) {
    const int row = layout.RowOf(r);
    if (row < 0 || row >= layout.rows) continue;
    for (int c = 0; c < after.columns && layout.left + c < layout.columns; ++c) {
      const TermCell& cell = after.At(r, c);
      if (comparable && before->At(r, c) == cell) continue;
      const int column = layout.left + c;
      // Neighbouring changed cells need no move, as writing one leaves the cursor on the next;
      // this relies on each character taking one column. The sequence counts from 1, hence the
      // additions.
      if (row != cursor_row || column != cursor_column) {
        char move[32];
        std::snprintf(move, sizeof move, "\x1b[%d;%dH", row + 1, column + 1);
        out += move;
      }
      if (fg != cell.fg) AppendColour(out, true, cell.fg, depth);
      if (bg != cell.bg) AppendColour(out, false, cell.bg, depth);
      fg = cell.fg;
      bg = cell.bg;
      AppendUtf8(out, cell.character);
      cursor_row = row;
      cursor_column = column + 1;
    }
  }
  // Resets the colours so that later output does not inherit them. An empty result tells the
  // caller that nothing changed.
  if (!out.empty()) out += "\x1b[0m";
  return out;
}

}  // namespace korvanel::front
