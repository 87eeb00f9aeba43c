#include "front/terminal/terminal_screen.hpp"

#include <chafa.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace korvanel::front {

namespace {

// Code page 437 as the PC's font draws it: the control codes have pictures too.
constexpr std::array<char16_t, 256> kCp437 = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
    u' ',      u'!',      u'"',      u'#',      u'$',      u'%',      u'&',      u'\'',
    u'(',      u')',      u'*',      u'+',      u',',      u'-',      u'.',      u'/',
    u'0',      u'1',      u'2',      u'3',      u'4',      u'5',      u'6',      u'7',
    u'8',      u'9',      u':',      u';',      u'<',      u'=',      u'>',      u'?',
    u'@',      u'A',      u'B',      u'C',      u'D',      u'E',      u'F',      u'G',
    u'H',      u'I',      u'J',      u'K',      u'L',      u'M',      u'N',      u'O',
    u'P',      u'Q',      u'R',      u'S',      u'T',      u'U',      u'V',      u'W',
    u'X',      u'Y',      u'Z',      u'[',      u'\\',     u']',      u'^',      u'_',
    u'`',      u'a',      u'b',      u'c',      u'd',      u'e',      u'f',      u'g',
    u'h',      u'i',      u'j',      u'k',      u'l',      u'm',      u'n',      u'o',
    u'p',      u'q',      u'r',      u's',      u't',      u'u',      u'v',      u'w',
    u'x',      u'y',      u'z',      u'{',      u'|',      u'}',      u'~',      u'\u2302',
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u' ',
};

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

char32_t Cp437ToUnicode(std::uint8_t code) {
  return kCp437[code];
}

int UnicodeToCp437(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
  for (int code = 0x01; code < 0xFF; ++code)
    if ((code < 0x20 || code >= 0x7F) && kCp437[static_cast<std::size_t>(code)] == c) return code;
  return -1;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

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

  // A picture of another mode holds no glyphs: every cell is a mosaic of its true colours.
  const bool picture = HasPicture(view);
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
      if (kinds == 1 && !picture) {
        out = {U' ', colours[static_cast<std::size_t>(a)], colours[static_cast<std::size_t>(a)]};
        continue;
      }
      if (kinds == 2 && !picture) {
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
  if (picture) {
    ConvertFrame(view, std::span<std::uint8_t, kFramePixels * 3>(rgb_.data(), rgb_.size()));
  } else {
    for (std::size_t i = 0; i < kFramePixels; ++i) {
      const Rgb c = colours[numbers_[i]];
      rgb_[i * 3] = c.r;
      rgb_[i * 3 + 1] = c.g;
      rgb_[i * 3 + 2] = c.b;
    }
  }
  chafa_canvas_draw_all_pixels(chafa_->canvas, CHAFA_PIXEL_RGB8, rgb_.data(), kFrameWidth,
                               kFrameHeight, kFrameWidth * 3);
  for (const int index : mosaic_cells) {
    const int r = index / grid.columns, c = index % grid.columns;
    gint fg = 0, bg = 0;
    chafa_canvas_get_colors_at(chafa_->canvas, c, r, &fg, &bg);
    TermCell& out = grid.cells[static_cast<std::size_t>(index)];
    out.character = chafa_canvas_get_char_at(chafa_->canvas, c, r);
    out.fg = Unpack(fg);
    out.bg = Unpack(bg);
  }
}

std::string CellUpdates(const TermGrid* before, const TermGrid& after, int terminal_columns,
                        int terminal_rows, ColourDepth depth) {
  std::string out;
  const int rows = std::min(after.rows, terminal_rows);
  const int columns = std::min(after.columns, terminal_columns);
  const bool comparable =
      before != nullptr && before->rows == after.rows && before->columns == after.columns;
  int cursor_row = -1, cursor_column = -1;
  std::optional<Rgb> fg, bg;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const TermCell& cell = after.At(r, c);
      if (comparable && before->At(r, c) == cell) continue;
      if (r != cursor_row || c != cursor_column) {
        char move[32];
        std::snprintf(move, sizeof move, "\x1b[%d;%dH", r + 1, c + 1);
        out += move;
      }
      if (fg != cell.fg) AppendColour(out, true, cell.fg, depth);
      if (bg != cell.bg) AppendColour(out, false, cell.bg, depth);
      fg = cell.fg;
      bg = cell.bg;
      AppendUtf8(out, cell.character);
      cursor_row = r;
      cursor_column = c + 1;
    }
  if (!out.empty()) out += "\x1b[0m";
  return out;
}

std::string KittyPicture(std::span<const std::uint8_t> rgb, int width, int height, int columns,
                         int rows) {
  uLongf packed_size = compressBound(static_cast<uLong>(rgb.size()));
  std::vector<Bytef> packed(packed_size);
  if (compress2(packed.data(), &packed_size, rgb.data(), static_cast<uLong>(rgb.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    return {};
  gchar* encoded = g_base64_encode(packed.data(), packed_size);
  const std::string_view data(encoded);

  constexpr std::size_t kPiece = 4096;  // the protocol's largest piece, a multiple of 4
  std::string out;
  out.reserve(data.size() + data.size() / kPiece * 16 + 96);
  char head[96];
  std::snprintf(head, sizeof head, "\x1b_Ga=T,f=24,o=z,s=%d,v=%d,c=%d,r=%d,C=1,q=2,", width, height,
                columns, rows);
  for (std::size_t at = 0; at < data.size() || at == 0; at += kPiece) {
    const bool last = at + kPiece >= data.size();
    out += at == 0 ? head : "\x1b_G";
    out += last ? "m=0;" : "m=1;";
    out += data.substr(at, kPiece);
    out += "\x1b\\";
  }
  g_free(encoded);
  return out;
}

}  // namespace korvanel::front
