#include "front/terminal/pictures.hpp"

#include <chafa.h>
#include <zlib.h>

#include <cstdio>
#include <vector>

namespace korvanel::front {

namespace {

// Deletes every picture kitty shows, quietly.
constexpr std::string_view kKittyDelete = "\x1b_Ga=d,q=2\x1b\\";

}  // namespace

std::string PictureWriter::Wrapped(std::string_view sequence) const {
  return tmux_ ? ThroughTmux(sequence) : std::string(sequence);
}

std::string PictureWriter::Show(std::span<const std::uint8_t> rgb, int width, int height,
                                const PictureCells& cells) const {
  if (protocol_ == TerminalGraphics::kKitty)
    return Wrapped(std::string(kKittyDelete) +
                   KittyPicture(rgb, width, height, cells.columns, cells.rows));
  return SixelPicture(rgb, width, height, cells);
}

std::string PictureWriter::Remove() const {
  return protocol_ == TerminalGraphics::kKitty ? Wrapped(kKittyDelete) : std::string();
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

std::string SixelPicture(std::span<const std::uint8_t> rgb, int width, int height,
                         const PictureCells& cells) {
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, cells.columns, cells.rows);
  chafa_canvas_config_set_cell_geometry(config, cells.cell_width, cells.cell_height);
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb.data(), width, height, width * 3);

  ChafaTermInfo* info = chafa_term_info_new();
  chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS, "\x1bP%1;%2;%3q", nullptr);
  chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_END_SIXELS, "\x1b\\", nullptr);
  GString* printed = chafa_canvas_print(canvas, info);
  std::string out(printed->str, printed->len);
  g_string_free(printed, TRUE);
  chafa_term_info_unref(info);
  chafa_canvas_unref(canvas);
  chafa_canvas_config_unref(config);
  return out;
}

}  // namespace korvanel::front
