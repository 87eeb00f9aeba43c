// Helpers for the end-to-end runs of the window and the terminal:
//   e2e_helper images DIR                       the five image files as small pictures
//   e2e_helper word OUT.BAX TEXT                an image file of TEXT in the PC's 8x14 font,
//                                               yellow on blue, one glyph per 8 pixels
//   e2e_helper match WINDOW SHOT.png ASPECT S   waits up to S seconds for the window to show
//                                               the shot (a headless run's PNG), exit 0 when
//                                               it does, 1 with the difference when not
//   e2e_helper grab WINDOW OUT.png              the window's pixels as a PNG
//   e2e_helper text SHOT.png                    the cells of a shot as the terminal shows
//                                               them with --terminal-graphics text: one line
//                                               a row, trailing blanks left off
//   e2e_helper close WINDOW                     asks the window to close, as a window
//                                               manager's close button does
//   e2e_helper pixel IMAGE.png X Y              the red, green and blue of one pixel
//   e2e_helper picture CAPTURE.xwd SHOT.png COLUMNS ROWS ABOVE BELOW MAX_W MAX_H TOLERANCE
//                                               a terminal window of COLUMNS x ROWS cells
//                                               (captured by xwd, its cells from the corner)
//                                               where the terminal frontend puts its picture
//                                               (rows ABOVE and BELOW kept free, at most
//                                               MAX_W x MAX_H pixels, 0 for no limit), held
//                                               against the shot scaled the same way: exit 0
//                                               when every pixel is the shot's to within
//                                               TOLERANCE in each channel, 1 with the
//                                               difference (and the capture beside it as a
//                                               PNG) when not
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "front/core/cp437.hpp"
#include "front/core/frame.hpp"
#include "front/terminal/pictures.hpp"
#include "front/terminal/terminal_screen.hpp"
#include "front/window/window.hpp"
#include "pc/fonts.hpp"
#include "script/pictures.hpp"
#include "support/tiny_images.hpp"

// Last: Xlib's macros (CursorShape among them) would clash with the PC's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using korvanel::front::Aspect;
using korvanel::front::kFrameHeight;
using korvanel::front::kFrameWidth;

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  int bits[3] = {8, 8, 8};  // of red, green and blue: fewer in a window of a shallow display
  const std::uint8_t* At(int x, int y) const {
    return &rgb[static_cast<std::size_t>((y * width + x) * 3)];
  }
};

bool ReadPng(const char* path, Picture& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  image.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

bool WritePng(const char* path, const Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path, 0, picture.rgb.data(), 0, nullptr) != 0;
}

int Shift(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

int Bits(unsigned long mask) {
  int bits = 0;
  for (mask >>= Shift(mask); mask & 1; mask >>= 1) ++bits;
  return bits;
}

bool Grab(Display* display, Window window, Picture& out) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  out.width = attributes.width;
  out.height = attributes.height;
  out.rgb.resize(static_cast<std::size_t>(out.width * out.height * 3));
  const int rs = Shift(image->red_mask), gs = Shift(image->green_mask),
            bs = Shift(image->blue_mask);
  out.bits[0] = Bits(image->red_mask);
  out.bits[1] = Bits(image->green_mask);
  out.bits[2] = Bits(image->blue_mask);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      std::uint8_t* px = &out.rgb[static_cast<std::size_t>((y * out.width + x) * 3)];
      px[0] = static_cast<std::uint8_t>((p & image->red_mask) >> rs);
      px[1] = static_cast<std::uint8_t>((p & image->green_mask) >> gs);
      px[2] = static_cast<std::uint8_t>((p & image->blue_mask) >> bs);
    }
  XDestroyImage(image);
  return true;
}

// Compares the window with the shot at the centre of every screen pixel's place in the
// picture, at the window's depth (a channel of fewer bits holds the shot's top bits); the
// letterbox bars must be black. Returns an empty string when they agree.
std::string Difference(const Picture& window, const Picture& shot, Aspect aspect) {
  if (shot.width != kFrameWidth || shot.height != kFrameHeight) return "the shot is not 640x350";
  const auto fit = korvanel::front::FitPicture(window.width, window.height, aspect);
  int wrong = 0;
  std::string first;
  for (int y = 0; y < kFrameHeight; ++y)
    for (int x = 0; x < kFrameWidth; ++x) {
      const int wx = fit.x + (2 * x + 1) * fit.w / (2 * kFrameWidth);
      const int wy = fit.y + (2 * y + 1) * fit.h / (2 * kFrameHeight);
      const std::uint8_t* a = window.At(wx, wy);
      const std::uint8_t* b = shot.At(x, y);
      if (a[0] != b[0] >> (8 - window.bits[0]) || a[1] != b[1] >> (8 - window.bits[1]) ||
          a[2] != b[2] >> (8 - window.bits[2])) {
        if (wrong++ == 0) {
          char text[160];
          std::snprintf(text, sizeof text,
                        "pixel (%d, %d) is %02x%02x%02x in the window, %02x%02x%02x in the shot", x,
                        y, a[0], a[1], a[2], b[0], b[1], b[2]);
          first = text;
        }
      }
    }
  auto bar_black = [&](int x, int y) {
    const std::uint8_t* p = window.At(x, y);
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
  };
  if (fit.x > 0 &&
      (!bar_black(0, window.height / 2) || !bar_black(window.width - 1, window.height / 2)))
    return "the bars left and right are not black";
  if (fit.y > 0 &&
      (!bar_black(window.width / 2, 0) || !bar_black(window.width / 2, window.height - 1)))
    return "the bars above and below are not black";
  if (wrong == 0) return "";
  return std::to_string(wrong) + " pixels differ in a " + std::to_string(window.width) + "x" +
         std::to_string(window.height) + " window; " + first;
}

// An xwd capture of a window in a true-colour visual.
bool ReadXwd(const char* path, Picture& out, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
  auto field = [&](std::size_t i) {
    const unsigned char* p = &bytes[i * 4];
    return static_cast<unsigned long>(p[0]) << 24 | static_cast<unsigned long>(p[1]) << 16 |
           static_cast<unsigned long>(p[2]) << 8 | p[3];
  };
  if (bytes.size() < 100 || field(1) != 7 || field(2) != 2) {
    error = "not an xwd capture in the ZPixmap format";
    return false;
  }
  const unsigned long header = field(0), width = field(4), height = field(5);
  const unsigned long order = field(7), bits = field(11), stride = field(12);
  const unsigned long masks[3] = {field(14), field(15), field(16)};
  const unsigned long start = header + field(19) * 12;
  if ((bits != 32 && bits != 24) || width == 0 || height == 0 ||
      start + stride * height > bytes.size()) {
    error = "an xwd capture of " + std::to_string(bits) + " bits a pixel, or cut short";
    return false;
  }
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.rgb.resize(width * height * 3);
  for (unsigned long y = 0; y < height; ++y)
    for (unsigned long x = 0; x < width; ++x) {
      const unsigned char* p = &bytes[start + y * stride + x * bits / 8];
      unsigned long v = 0;
      for (unsigned long b = 0; b < bits / 8; ++b)
        v |= static_cast<unsigned long>(p[order == 0 ? b : bits / 8 - 1 - b]) << (8 * b);
      for (int c = 0; c < 3; ++c) {
        const unsigned long mask = masks[c];
        const int shift = Shift(mask), depth = Bits(mask);
        const unsigned long channel = (v & mask) >> shift;
        out.rgb[(y * width + x) * 3 + static_cast<unsigned long>(c)] =
            static_cast<std::uint8_t>(depth >= 8 ? channel >> (depth - 8) : channel << (8 - depth));
      }
    }
  return true;
}

// The terminal's picture held against the shot, each terminal pixel against the shot's pixel
// under its centre. Returns an empty string when they agree.
std::string PictureDifference(const Picture& window, const Picture& shot, int columns, int rows,
                              int above, int below, int max_width, int max_height, int tolerance) {
  if (shot.width != kFrameWidth || shot.height != kFrameHeight) return "the shot is not 640x350";
  const int cell_width = window.width / columns, cell_height = window.height / rows;
  const auto place = korvanel::front::PlacePicture(columns, rows, cell_width, cell_height, above,
                                                   below, max_width, max_height);
  if (place.width <= 0) return "no room for a picture";
  const int x0 = place.left * cell_width, y0 = place.top * cell_height;
  if (x0 + place.width > window.width || y0 + place.height > window.height)
    return "the picture does not fit the window";
  int wrong = 0;
  std::string first;
  for (int y = 0; y < place.height; ++y)
    for (int x = 0; x < place.width; ++x) {
      const int sx = (2 * x + 1) * kFrameWidth / (2 * place.width);
      const int sy = (2 * y + 1) * kFrameHeight / (2 * place.height);
      const std::uint8_t* a = window.At(x0 + x, y0 + y);
      const std::uint8_t* b = shot.At(sx, sy);
      bool same = true;
      for (int c = 0; c < 3; ++c) same = same && std::abs(a[c] - b[c]) <= tolerance;
      if (!same && wrong++ == 0) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "picture pixel (%d, %d) is %02x%02x%02x, the shot's (%d, %d) %02x%02x%02x", x,
                      y, a[0], a[1], a[2], sx, sy, b[0], b[1], b[2]);
        first = text;
      }
    }
  if (wrong == 0) return "";
  return std::to_string(wrong) + " of " + std::to_string(place.width * place.height) +
         " pixels of the " + std::to_string(place.width) + "x" + std::to_string(place.height) +
         " picture differ; " + first;
}

std::optional<Aspect> AspectNamed(std::string_view name) {
  if (name == "4:3") return Aspect::kFourThree;
  if (name == "square") return Aspect::kSquare;
  if (name == "stretch") return Aspect::kStretch;
  return std::nullopt;
}

int Usage() {
  std::fprintf(stderr,
               "usage: e2e_helper images DIR | word OUT.BAX TEXT | match WINDOW SHOT.png ASPECT "
               "SECONDS |\n"
               "       grab WINDOW OUT.png | close WINDOW | pixel IMAGE.png X Y |\n"
               "       picture CAPTURE.xwd SHOT.png COLUMNS ROWS ABOVE BELOW MAX_W MAX_H "
               "TOLERANCE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string_view command = argv[1];
  if (command == "images" && argc == 3) {
    std::filesystem::create_directories(argv[2]);
    int colour = 9;
    for (const korvanel::script::TutorialPicture& picture : korvanel::script::kPictures) {
      const std::string name(picture.file);
      const auto data = korvanel::testing::TinyImageFile(40, 20, colour++);
      std::ofstream(std::filesystem::path(argv[2]) / name, std::ios::binary)
          .write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    return 0;
  }
  if (command == "word" && argc == 4) {
    const std::string_view text = argv[3];
    const int width = static_cast<int>(text.size()) * 8, height = 14;
    std::vector<char> block{static_cast<char>(width & 0xFF), static_cast<char>(width >> 8),
                            static_cast<char>(height), 0};
    constexpr int kInk = 14, kPaper = 1;
    for (int y = 0; y < height; ++y)
      for (int plane = 0; plane < 4; ++plane)
        for (const char c : text) {
          const std::uint8_t bits =
              korvanel::pc::kFont8x14[static_cast<std::size_t>(static_cast<std::uint8_t>(c)) * 14 +
                                      static_cast<std::size_t>(y)];
          const std::uint8_t ink = kInk & (1 << plane) ? bits : 0;
          const std::uint8_t paper = kPaper & (1 << plane) ? static_cast<std::uint8_t>(~bits) : 0;
          block.push_back(static_cast<char>(ink | paper));
        }
    const std::size_t length = block.size();
    std::vector<char> file{
        '\xFD', 0, 0, 0, 0, static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
    file.insert(file.end(), block.begin(), block.end());
    std::ofstream(argv[2], std::ios::binary)
        .write(file.data(), static_cast<std::streamsize>(file.size()));
    return 0;
  }
  if (command == "pixel" && argc == 5) {
    Picture image;
    const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
    if (!ReadPng(argv[2], image) || x < 0 || y < 0 || x >= image.width || y >= image.height) {
      std::fprintf(stderr, "e2e_helper: %s has no pixel %s,%s\n", argv[2], argv[3], argv[4]);
      return 2;
    }
    std::printf("%d %d %d\n", image.At(x, y)[0], image.At(x, y)[1], image.At(x, y)[2]);
    return 0;
  }
  if (command == "text" && argc == 3) {
    Picture shot;
    if (!ReadPng(argv[2], shot) || shot.width != kFrameWidth || shot.height != kFrameHeight) {
      std::fprintf(stderr, "e2e_helper: cannot read %s as a 640x350 shot\n", argv[2]);
      return 2;
    }
    // The shot back into display memory, through the default palette.
    constexpr std::uint8_t kPalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                           0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    std::vector<std::uint32_t> planes(kFrameWidth / 8 * kFrameHeight, 0);
    for (int y = 0; y < kFrameHeight; ++y)
      for (int x = 0; x < kFrameWidth; ++x) {
        const std::uint8_t* p = shot.At(x, y);
        int colour = 0;
        for (int c = 0; c < 16; ++c) {
          const auto rgb = korvanel::front::EgaColour(kPalette[c]);
          if (rgb.r == p[0] && rgb.g == p[1] && rgb.b == p[2]) colour = c;
        }
        for (int plane = 0; plane < 4; ++plane)
          if (colour & (1 << plane))
            planes[static_cast<std::size_t>(y * 80 + x / 8)] |= (0x80u >> (x % 8)) << (8 * plane);
      }
    korvanel::pc::ScreenView view;
    view.graphics = true;
    view.planes = planes;
    for (int c = 0; c < 16; ++c) view.palette[static_cast<std::size_t>(c)] = kPalette[c];
    view.font = korvanel::pc::kFont8x14;
    view.font_height = 14;
    korvanel::front::CellPainter painter(false);
    const auto grid = painter.Paint(view);
    for (int r = 0; r < grid.rows; ++r) {
      std::string line;
      for (int c = 0; c < grid.columns; ++c)
        korvanel::front::AppendUtf8(line, grid.At(r, c).character);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      std::printf("%s\n", line.c_str());
    }
    return 0;
  }
  if (command == "picture" && argc == 11) {
    Picture window, shot;
    std::string error;
    if (!ReadXwd(argv[2], window, error)) {
      std::fprintf(stderr, "e2e_helper: %s: %s\n", argv[2], error.c_str());
      return 2;
    }
    if (!ReadPng(argv[3], shot)) {
      std::fprintf(stderr, "e2e_helper: cannot read %s\n", argv[3]);
      return 2;
    }
    int numbers[7];
    for (int i = 0; i < 7; ++i) numbers[i] = std::atoi(argv[4 + i]);
    if (numbers[0] <= 0 || numbers[1] <= 0) return Usage();
    const std::string difference =
        PictureDifference(window, shot, numbers[0], numbers[1], numbers[2], numbers[3], numbers[4],
                          numbers[5], numbers[6]);
    if (difference.empty()) return 0;
    const std::string kept = std::string(argv[2]) + ".png";
    WritePng(kept.c_str(), window);
    std::fprintf(stderr, "e2e_helper: %s (the window is in %s)\n", difference.c_str(),
                 kept.c_str());
    return 1;
  }
  if ((command != "match" || argc != 6) && (command != "grab" || argc != 4) &&
      (command != "close" || argc != 3))
    return Usage();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "e2e_helper: no display\n");
    return 2;
  }
  const Window window = std::strtoul(argv[2], nullptr, 0);
  if (command == "close") {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return 0;
  }
  Picture grabbed;
  if (command == "grab") {
    if (!Grab(display, window, grabbed) || !WritePng(argv[3], grabbed)) return 1;
    return 0;
  }
  Picture shot;
  if (!ReadPng(argv[3], shot)) {
    std::fprintf(stderr, "e2e_helper: cannot read %s\n", argv[3]);
    return 2;
  }
  const auto aspect = AspectNamed(argv[4]);
  if (!aspect) return Usage();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[5]));
  std::string difference = "the window could not be read";
  // The frame reaches the X server a little after the shot is written: look until it agrees.
  do {
    if (Grab(display, window, grabbed)) {
      difference = Difference(grabbed, shot, *aspect);
      if (difference.empty()) return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  std::fprintf(stderr, "e2e_helper: %s: %s\n", argv[3], difference.c_str());
  return 1;
}
