// Makes the desktop icon from the headline picture: korvanel_make_icon KORVANEL.BAX OUT.png.
// The picture is drawn in the default EGA colours with its 4:3 line shape, as large as fits
// a 256x256 square, centred on a transparent ground.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "front/core/frame.hpp"

namespace {

constexpr int kIconSize = 256;
constexpr std::uint8_t kDefaultPalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                              0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

int Fail(const char* what, const char* path) {
  std::fprintf(stderr, "korvanel_make_icon: %s: %s\n", path, what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: korvanel_make_icon KORVANEL.BAX OUT.png\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  // The image file: FDh, segment, offset, length, then the block: width, height, and per
  // pixel row four plane rows of (width + 7) / 8 bytes, leftmost pixel in bit 7.
  if (file.size() < 11 || file[0] != 0xFD) return Fail("not an image file", argv[1]);
  const std::uint8_t* block = file.data() + 7;
  const int width = block[0] | block[1] << 8;
  const int height = block[2] | block[3] << 8;
  const int plane_row = (width + 7) / 8;
  if (width == 0 || height == 0 ||
      file.size() < 11 + static_cast<std::size_t>(height) * 4 * plane_row)
    return Fail("the image block is cut short", argv[1]);

  // Each pixel row is 480/350 of a column tall, as on the 4:3 screen.
  const double shown_height = height * 480.0 / 350.0;
  const double scale = std::min(kIconSize / static_cast<double>(width), kIconSize / shown_height);
  const int w = std::max(1, static_cast<int>(width * scale));
  const int h = std::max(1, static_cast<int>(shown_height * scale));
  const int left = (kIconSize - w) / 2, top = (kIconSize - h) / 2;
  std::vector<std::uint8_t> rgba(kIconSize * kIconSize * 4, 0);
  for (int y = 0; y < h; ++y) {
    const int sy = std::min(height - 1, static_cast<int>(y * height / static_cast<double>(h)));
    for (int x = 0; x < w; ++x) {
      const int sx = std::min(width - 1, static_cast<int>(x * width / static_cast<double>(w)));
      int colour = 0;
      for (int p = 0; p < 4; ++p) {
        const std::uint8_t bits = block[4 + (sy * 4 + p) * plane_row + sx / 8];
        if (bits & (0x80 >> (sx % 8))) colour |= 1 << p;
      }
      const korvanel::front::Rgb rgb = korvanel::front::EgaColour(kDefaultPalette[colour]);
      std::uint8_t* px = &rgba[static_cast<std::size_t>(((top + y) * kIconSize + left + x) * 4)];
      px[0] = rgb.r;
      px[1] = rgb.g;
      px[2] = rgb.b;
      px[3] = 255;
    }
  }

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kIconSize;
  image.height = kIconSize;
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, argv[2], 0, rgba.data(), kIconSize * 4, nullptr))
    return Fail(image.message, argv[2]);
  return 0;
}
