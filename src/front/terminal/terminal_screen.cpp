#include "front/terminal/terminal_screen.hpp"

#include <chafa.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "front/terminal/cp437.hpp"

namespace korvanel::front {

namespace {

Rgb Unpack(gint packed) {
  return {static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 8),
          static_cast<std::uint8_t>(packed)};
}

// The nearest colour of the 256-colour palette's cube and grey ramp.
int Nearest256(Rgb c) {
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
  const int cube = 16 + 36 * r + 6 * g + b;
  const int cube_distance = distance(kLevels[r], kLevels[g], kLevels[b]);
  const int average = (c.r + c.g + c.b) / 3;
  const int grey = std::min(23, std::max(0, (average - 8 + 5) / 10));
  const int grey_value = 8 + 10 * grey;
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

struct CellPainter::Chafa {
  ChafaSymbolMap* symbols = nullptr;
  ChafaCanvasConfig* config = nullptr;
  ChafaCanvas* canvas = nullptr;
  int rows = 0;
  ~Chafa() {
    if (canvas != nullptr) chafa_canvas_unref(canvas);
    if (config != nullptr) chafa_canvas_config_unref(config);
    if (symbols != nullptr) chafa_symbol_map_unref(symbols);
  }
};

CellPainter::CellPainter(bool mosaic)
    : mosaic_(mosaic), numbers_(kFramePixels), rgb_(mosaic ? kFramePixels * 3 : 0) {}

CellPainter::~CellPainter() = default;

void CellPainter::IndexFont(std::span<const std::uint8_t> font, int height) {
  if (indexed_font_ == font.data()) return;
  indexed_font_ = font.data();
  glyphs_.clear();
  // Where glyphs look alike the first code wins: printable ASCII, then the rest.
  auto add = [&](int code) {
    const auto rows =
        font.subspan(static_cast<std::size_t>(code * height), static_cast<std::size_t>(height));
    glyphs_.emplace(std::string(rows.begin(), rows.end()), static_cast<std::uint8_t>(code));
  };
  for (int code = 0x20; code < 0x7F; ++code) add(code);
  for (int code = 0x80; code < 0x100; ++code) add(code);
  for (int code = 0x01; code < 0x20; ++code) add(code);
  add(0x7F);
}

TermGrid CellPainter::Paint(const pc::ScreenView& view) {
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
        out.fg = EgaColour(view.palette[cell.attribute & 0x0F]);
        out.bg = EgaColour(view.palette[(cell.attribute >> 4) & 0x07]);
      }
    return grid;
  }
  PaintGraphics(view, grid);
  return grid;
}

void CellPainter::PaintGraphics(const pc::ScreenView& view, TermGrid& grid) {
  const int h = view.font_height;
  grid.columns = kFrameWidth / 8;
  grid.rows = kFrameHeight / h;
  grid.cells.resize(static_cast<std::size_t>(grid.columns * grid.rows));
  IndexFont(view.font, h);
  RenderColourNumbers(view,
                      std::span<std::uint8_t, kFramePixels>(numbers_.data(), numbers_.size()));
  std::array<Rgb, 16> colours;
  for (int i = 0; i < 16; ++i)
    colours[static_cast<std::size_t>(i)] = EgaColour(view.palette[static_cast<std::size_t>(i)]);

  std::vector<int> mosaic_cells;
  std::string rows(static_cast<std::size_t>(h), '\0');
  for (int r = 0; r < grid.rows; ++r)
    for (int c = 0; c < grid.columns; ++c) {
      TermCell& out = grid.cells[static_cast<std::size_t>(r * grid.columns + c)];
      std::array<int, 16> count{};
      const std::uint8_t* first =
          numbers_.data() + static_cast<std::size_t>(r * h * kFrameWidth + c * 8);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < 8; ++x) ++count[first[y * kFrameWidth + x]];
      int a = -1, b = -1, kinds = 0, most = 0;
      for (int i = 0; i < 16; ++i) {
        if (count[static_cast<std::size_t>(i)] == 0) continue;
        ++kinds;
        (a < 0 ? a : b) = i;
        if (count[static_cast<std::size_t>(i)] > count[static_cast<std::size_t>(most)]) most = i;
      }
      if (kinds == 1) {
        out = {U' ', colours[static_cast<std::size_t>(a)], colours[static_cast<std::size_t>(a)]};
        continue;
      }
      if (kinds == 2) {
        // The pixels of colour a as glyph rows, then the same for colour b.
        for (int y = 0; y < h; ++y) {
          std::uint8_t bits = 0;
          for (int x = 0; x < 8; ++x)
            if (first[y * kFrameWidth + x] == a) bits |= static_cast<std::uint8_t>(0x80 >> x);
          rows[static_cast<std::size_t>(y)] = static_cast<char>(bits);
        }
        auto found = glyphs_.find(rows);
        if (found != glyphs_.end()) {
          out = {Cp437ToUnicode(found->second), colours[static_cast<std::size_t>(a)],
                 colours[static_cast<std::size_t>(b)]};
          continue;
        }
        for (char& row : rows) row = static_cast<char>(~row);
        found = glyphs_.find(rows);
        if (found != glyphs_.end()) {
          out = {Cp437ToUnicode(found->second), colours[static_cast<std::size_t>(b)],
                 colours[static_cast<std::size_t>(a)]};
          continue;
        }
      }
      out = {U' ', colours[static_cast<std::size_t>(most)],
             colours[static_cast<std::size_t>(most)]};
      mosaic_cells.push_back(r * grid.columns + c);
    }
  if (!mosaic_ || mosaic_cells.empty()) return;
  for (std::size_t i = 0; i < kFramePixels; ++i) {
    const Rgb c = colours[numbers_[i]];
    rgb_[i * 3] = c.r;
    rgb_[i * 3 + 1] = c.g;
    rgb_[i * 3 + 2] = c.b;
  }
  Mosaic(grid, mosaic_cells);
}

TermGrid CellPainter::PaintFrame(ConstRgbFrame frame) {
  // A picture of another mode holds no glyphs: every cell, 8 x 14 pixels as the EGA's, is a
  // mosaic of its colours, or a blank in the colour at its middle.
  constexpr int kHeight = 14;
  TermGrid grid;
  grid.columns = kFrameWidth / 8;
  grid.rows = kFrameHeight / kHeight;
  grid.cells.resize(static_cast<std::size_t>(grid.columns * grid.rows));
  std::vector<int> cells;
  for (int r = 0; r < grid.rows; ++r)
    for (int c = 0; c < grid.columns; ++c) {
      const std::size_t middle =
          static_cast<std::size_t>((r * kHeight + kHeight / 2) * kFrameWidth + c * 8 + 4) * 3;
      const Rgb colour{frame[middle], frame[middle + 1], frame[middle + 2]};
      grid.cells[static_cast<std::size_t>(r * grid.columns + c)] = {U' ', colour, colour};
      cells.push_back(r * grid.columns + c);
    }
  if (mosaic_) {
    std::copy(frame.begin(), frame.end(), rgb_.begin());
    Mosaic(grid, cells);
  }
  return grid;
}

void CellPainter::Mosaic(TermGrid& grid, const std::vector<int>& cells) {
  if (!chafa_ || chafa_->rows != grid.rows) {
    chafa_ = std::make_unique<Chafa>();
    chafa_->rows = grid.rows;
    chafa_->symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(
        chafa_->symbols,
        static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE |
                                     CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_HALF |
                                     CHAFA_SYMBOL_TAG_QUAD));
    chafa_->config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(chafa_->config, grid.columns, grid.rows);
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
    chafa_canvas_get_colors_at(chafa_->canvas, c, r, &fg, &bg);
    TermCell& out = grid.cells[static_cast<std::size_t>(index)];
    out.character = chafa_canvas_get_char_at(chafa_->canvas, c, r);
    out.fg = Unpack(fg);
    out.bg = Unpack(bg);
    out.mosaic = true;
  }
}

int PageLayout::RowOf(int page_row) const {
  if (page_row == left_out) return -1;
  return top + page_row - (left_out >= 0 && page_row > left_out ? 1 : 0);
}

PageLayout LayOutPage(const TermGrid& page, int columns, int rows, int cursor_row) {
  PageLayout layout{columns, rows};
  int shown_rows = page.rows;
  if (rows == page.rows - 1) {
    for (int r = page.rows - 1; r >= 0 && layout.left_out < 0; --r) {
      if (r == cursor_row) continue;
      bool text = false;
      for (int c = 0; c < page.columns && !text; ++c) text = page.At(r, c).text();
      if (!text) layout.left_out = r;
    }
    if (layout.left_out < 0) layout.left_out = cursor_row == page.rows - 1 ? 0 : page.rows - 1;
    shown_rows = rows;
  }
  layout.top = std::max(0, (rows - shown_rows) / 2);
  layout.left = std::max(0, (columns - page.columns) / 2);
  return layout;
}

std::string CellUpdates(const TermGrid* before, const TermGrid& after, const PageLayout& layout,
                        ColourDepth depth) {
  std::string out;
  const bool comparable =
      before != nullptr && before->rows == after.rows && before->columns == after.columns;
  int cursor_row = -1, cursor_column = -1;  // on the terminal
  std::optional<Rgb> fg, bg;
  for (int r = 0; r < after.rows; ++r) {
    const int row = layout.RowOf(r);
    if (row < 0 || row >= layout.rows) continue;
    for (int c = 0; c < after.columns && layout.left + c < layout.columns; ++c) {
      const TermCell& cell = after.At(r, c);
      if (comparable && before->At(r, c) == cell) continue;
      const int column = layout.left + c;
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
  if (!out.empty()) out += "\x1b[0m";
  return out;
}

}  // namespace korvanel::front
