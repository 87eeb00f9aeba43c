// Makes the desktop icon from the paint-can picture, at every size the icon theme asks for:
// korvanel_make_icon PNTCAN.BAX OUTDIR writes OUTDIR/korvanel-16.png ... korvanel-256.png.
// The picture is drawn in the default EGA colours with its 4:3 row shape (48x35 pixels show
// as a square), cut to the can and centred with a small margin; black is transparent. Each size
// is made from the picture itself, every icon pixel the average of the picture's pixels it
// covers, so the small sizes stay readable and the large ones sharp.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "front/core/frame.hpp"
#include "image/bsave_file.hpp"
#include "image/png_io.hpp"

namespace {

constexpr std::array<int, 6> kSizes{16, 32, 48, 64, 128, 256};
constexpr std::uint8_t kDefaultPalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                              0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
constexpr double kRowHeight = 480.0 / 350.0;  // a screen row's height in column widths

struct Picture {
  int width = 0, height = 0;
  std::vector<int> colours;  // colour number per pixel, row by row
  int At(int x, int y) const { return colours[static_cast<std::size_t>(y * width + x)]; }
};

int Fail(const std::string& what, const std::string& path) {
  std::fprintf(stderr, "korvanel_make_icon: %s: %s\n", path.c_str(), what.c_str());
  return 1;
}

// The image file: FDh, segment, offset, length, then the block: width, height, and per
// pixel row four plane rows of (width + 7) / 8 bytes, leftmost pixel in bit 7.
bool Read(const std::vector<std::uint8_t>& file, Picture& picture) {
  if (file.size() < 11 || file[0] != 0xFD) return false;
  const std::uint8_t* block = file.data() + 7;
  picture.width = block[0] | block[1] << 8;
  picture.height = block[2] | block[3] << 8;
  const int plane_row = (picture.width + 7) / 8;
  if (picture.width == 0 || picture.height == 0 ||
      file.size() < 11 + static_cast<std::size_t>(picture.height) * 4 * plane_row)
    return false;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      int colour = 0;
      for (int p = 0; p < 4; ++p)
        if (block[4 + (y * 4 + p) * plane_row + x / 8] & (0x80 >> (x % 8))) colour |= 1 << p;
      picture.colours.push_back(colour);
    }
  // The ground, black, is shown transparent; the picture is cut to what stands on it.
  int left = picture.width, right = -1, top = picture.height, bottom = -1;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (picture.At(x, y) != 0) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return false;
  std::vector<int> cut;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) cut.push_back(picture.At(x, y));
  picture.width = right - left + 1;
  picture.height = bottom - top + 1;
  picture.colours = std::move(cut);
  return true;
}

// One icon of size x size RGBA: the picture's shown shape fitted in the square less a
// margin, each icon pixel the area-weighted mean of the picture pixels under it.
std::vector<std::uint8_t> Icon(const Picture& picture, int size) {
  const double shown_width = picture.width, shown_height = picture.height * kRowHeight;
  const int margin = size / 16;
  const double scale = (size - 2 * margin) / std::max(shown_width, shown_height);
  const double left = (size - shown_width * scale) / 2, top = (size - shown_height * scale) / 2;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size * 4), 0);
  for (int iy = 0; iy < size; ++iy)
    for (int ix = 0; ix < size; ++ix) {
      // The icon pixel in picture pixels: columns x0..x1, rows y0..y1.
      const double x0 = (ix - left) / scale, x1 = (ix + 1 - left) / scale;
      const double y0 = (iy - top) / scale / kRowHeight, y1 = (iy + 1 - top) / scale / kRowHeight;
      double r = 0, g = 0, b = 0, a = 0, area = (x1 - x0) * (y1 - y0);
      for (int py = std::max(0, static_cast<int>(std::floor(y0)));
           py < std::min(picture.height, static_cast<int>(std::ceil(y1))); ++py)
        for (int px = std::max(0, static_cast<int>(std::floor(x0)));
             px < std::min(picture.width, static_cast<int>(std::ceil(x1))); ++px) {
          const double w = (std::min(x1, px + 1.0) - std::max(x0, static_cast<double>(px))) *
                           (std::min(y1, py + 1.0) - std::max(y0, static_cast<double>(py)));
          if (w <= 0 || picture.At(px, py) == 0) continue;
          const korvanel::front::Rgb c =
              korvanel::front::EgaColour(kDefaultPalette[picture.At(px, py)]);
          r += w * c.r;
          g += w * c.g;
          b += w * c.b;
          a += w;
        }
      if (a <= 0) continue;
      std::uint8_t* out = &rgba[static_cast<std::size_t>((iy * size + ix) * 4)];
      out[0] = static_cast<std::uint8_t>(std::lround(r / a));
      out[1] = static_cast<std::uint8_t>(std::lround(g / a));
      out[2] = static_cast<std::uint8_t>(std::lround(b / a));
      out[3] = static_cast<std::uint8_t>(std::lround(255 * std::min(1.0, a / area)));
    }
  return rgba;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: korvanel_make_icon PNTCAN.BAX OUTDIR\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  Picture picture;
  if (!Read(file, picture))
    return Fail("not an image file, its block cut short or all black", argv[1]);
  std::error_code ec;
  std::filesystem::create_directories(argv[2], ec);
  for (const int size : kSizes) {
    const std::vector<std::uint8_t> rgba = Icon(picture, size);
    const std::string path = std::string(argv[2]) + "/korvanel-" + std::to_string(size) + ".png";
    std::vector<std::uint8_t> png;
    try {
      png = korvanel::image::EncodeRgbaPng(size, size, rgba).value();
    } catch (const korvanel::image::Error& error) {
      return Fail(error.what(), path);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out.flush()) return Fail("cannot write the icon", path);
  }
  return 0;
}
