// Runs of the whole tutorial for the page tests, and checks of what a graphics screen shows:
// text cells, pictures read from their image files, filled areas and the page frame.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "front/core/frame.hpp"
#include "front/core/run.hpp"
#include "pc/fonts.hpp"
#include "pc/pc.hpp"
#include "pc/program_end.hpp"
#include "runtime/runtime.hpp"
#include "script/tutorial.hpp"
#include "support/scripted_host.hpp"

namespace korvanel::testing {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 350;

// The small pictures the page tests run with.
inline std::filesystem::path FixtureDir() {
  return std::filesystem::path(KORVANEL_TEST_DATA) / "script";
}
// The tutorial's own pictures.
inline std::filesystem::path AssetDir() {
  return std::filesystem::path(KORVANEL_SOURCE_DIR) / "assets";
}
inline bool AssetsExist() {
  return std::filesystem::exists(AssetDir() / "KORVANEL.BAX");
}

// Colour numbers of every pixel, row by row.
struct Screen {
  bool graphics = false;
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(front::kFramePixels);
  std::vector<std::string> text_rows;  // text mode only

  int At(int x, int y) const { return pixels[static_cast<std::size_t>(y * kWidth + x)]; }

  static Screen Of(const pc::ScreenView& view) {
    Screen s;
    s.graphics = view.graphics;
    front::RenderColourNumbers(
        view, std::span<std::uint8_t, front::kFramePixels>(s.pixels.data(), s.pixels.size()));
    if (!view.graphics)
      for (int row = 1; row <= view.text->rows(); ++row)
        s.text_rows.push_back(TextRow(*view.text, row));
    return s;
  }
};

// A rectangle of pixels, corners included.
struct Rect {
  int x1, y1, x2, y2;
  bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// The pixels of `length` text cells from (row, column).
inline Rect Cells(int row, int column, int length) {
  return {8 * (column - 1), 14 * (row - 1), 8 * (column - 1 + length) - 1, 14 * row - 1};
}

inline bool InAny(std::span<const Rect> rects, int x, int y) {
  for (const Rect& r : rects)
    if (r.Contains(x, y)) return true;
  return false;
}

// A picture as its image file holds it.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> colours;
  int At(int x, int y) const { return colours[static_cast<std::size_t>(y * width + x)]; }
  Rect PlacedAt(int x, int y) const { return {x, y, x + width - 1, y + height - 1}; }
};

// Reads the image file `name` in `dir` (any letter case) and decodes its block.
inline Picture ReadPicture(const std::filesystem::path& dir, std::string_view name) {
  std::filesystem::path path;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string found = entry.path().filename().string();
    std::string wanted(name);
    if (found.size() != wanted.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < found.size(); ++i)
      same = same && std::toupper(found[i]) == std::toupper(wanted[i]);
    if (same) path = entry.path();
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  Picture p;
  EXPECT_GE(file.size(), 11u) << name;
  if (file.size() < 11) return p;
  p.width = file[7] | file[8] << 8;
  p.height = file[9] | file[10] << 8;
  const int plane_row = (p.width + 7) / 8;
  const std::size_t needed = 11 + static_cast<std::size_t>(p.height) * 4 * plane_row;
  EXPECT_GE(file.size(), needed) << name;
  if (file.size() < needed) return {};
  p.colours.resize(static_cast<std::size_t>(p.width * p.height));
  for (int y = 0; y < p.height; ++y)
    for (int plane = 0; plane < 4; ++plane)
      for (int x = 0; x < p.width; ++x) {
        const std::uint8_t byte =
            file[11 + static_cast<std::size_t>((y * 4 + plane) * plane_row + x / 8)];
        if (byte & (0x80 >> x % 8))
          p.colours[static_cast<std::size_t>(y * p.width + x)] |= 1 << plane;
      }
  return p;
}

// Whether the cells from (row, column) show `text` whole: glyph pixels in the foreground,
// the rest of each cell in the background. Pixels in `skip` are not looked at.
inline ::testing::AssertionResult ShowsText(const Screen& s, int row, int column,
                                            std::string_view text, int foreground, int background,
                                            std::span<const Rect> skip = {}) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto code = static_cast<std::uint8_t>(text[i]);
    const int x0 = 8 * (column - 1 + static_cast<int>(i)), y0 = 14 * (row - 1);
    for (int gy = 0; gy < 14; ++gy) {
      const std::uint8_t glyph = pc::kFont8x14[static_cast<std::size_t>(code * 14 + gy)];
      for (int gx = 0; gx < 8; ++gx) {
        const int x = x0 + gx, y = y0 + gy;
        if (InAny(skip, x, y)) continue;
        const int wanted = glyph & (0x80 >> gx) ? foreground : background;
        if (s.At(x, y) != wanted)
          return ::testing::AssertionFailure()
                 << "row " << row << " column " << column << " \"" << text << "\": character " << i
                 << " ('" << text[i] << "') pixel (" << x << ", " << y << ") is " << s.At(x, y)
                 << ", wanted " << wanted;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Whether each of `length` cells from (row, column) shows a whole character of the PC's font,
// its glyph in the foreground and the rest of the cell in the background: text written there
// last, whatever it says. Pixels in `skip` are not looked at.
inline ::testing::AssertionResult ShowsCharacters(const Screen& s, int row, int column, int length,
                                                  int foreground, int background,
                                                  std::span<const Rect> skip = {}) {
  for (int cell = column; cell < column + length; ++cell) {
    const int x0 = 8 * (cell - 1), y0 = 14 * (row - 1);
    // The cell as glyph rows: the bits in the foreground, and the bits looked at.
    std::uint8_t bits[14] = {}, looked[14] = {};
    for (int gy = 0; gy < 14; ++gy)
      for (int gx = 0; gx < 8; ++gx) {
        const int x = x0 + gx, y = y0 + gy;
        if (InAny(skip, x, y)) continue;
        if (s.At(x, y) != foreground && s.At(x, y) != background)
          return ::testing::AssertionFailure()
                 << "row " << row << " column " << cell << ": pixel (" << x << ", " << y << ") is "
                 << s.At(x, y) << ", wanted " << foreground << " or " << background;
        looked[gy] |= 0x80 >> gx;
        if (s.At(x, y) == foreground) bits[gy] |= 0x80 >> gx;
      }
    bool found = false;
    for (int code = 0; code < 256 && !found; ++code) {
      found = true;
      for (int gy = 0; gy < 14 && found; ++gy)
        found = ((pc::kFont8x14[static_cast<std::size_t>(code * 14 + gy)] ^ bits[gy]) &
                 looked[gy]) == 0;
    }
    if (!found)
      return ::testing::AssertionFailure()
             << "row " << row << " column " << cell << ": the pixels form no character of the font";
  }
  return ::testing::AssertionSuccess();
}

// Whether two screens are the same over the rectangle, outside `skip`.
inline ::testing::AssertionResult SameAs(const Screen& s, const Screen& other, Rect r,
                                         std::span<const Rect> skip = {}) {
  for (int y = r.y1; y <= r.y2; ++y)
    for (int x = r.x1; x <= r.x2; ++x)
      if (!InAny(skip, x, y) && s.At(x, y) != other.At(x, y))
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << s.At(x, y)
                                             << ", was " << other.At(x, y);
  return ::testing::AssertionSuccess();
}

// Whether the picture shows with its top left corner at (x, y); with `under`, as the picture
// combined by exclusive-or with what `under` shows. Pixels in `skip` are not looked at.
inline ::testing::AssertionResult ShowsPicture(const Screen& s, int x, int y, const Picture& p,
                                               std::span<const Rect> skip = {},
                                               const Screen* under = nullptr) {
  if (p.width == 0 || p.height == 0) return ::testing::AssertionFailure() << "no picture";
  for (int py = 0; py < p.height; ++py)
    for (int px = 0; px < p.width; ++px) {
      if (InAny(skip, x + px, y + py)) continue;
      const int wanted = under ? p.At(px, py) ^ under->At(x + px, y + py) : p.At(px, py);
      if (s.At(x + px, y + py) != wanted)
        return ::testing::AssertionFailure()
               << "picture at (" << x << ", " << y << "): pixel (" << x + px << ", " << y + py
               << ") is " << s.At(x + px, y + py) << ", wanted " << wanted;
    }
  return ::testing::AssertionSuccess();
}

// Whether every pixel of the rectangle outside `skip` has the colour.
inline ::testing::AssertionResult Filled(const Screen& s, Rect r, int colour,
                                         std::span<const Rect> skip = {}) {
  for (int y = r.y1; y <= r.y2; ++y)
    for (int x = r.x1; x <= r.x2; ++x)
      if (!InAny(skip, x, y) && s.At(x, y) != colour)
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << s.At(x, y) << ", wanted " << colour;
  return ::testing::AssertionSuccess();
}

// Whether the rectangle's outline, outside `skip`, has the colour.
inline ::testing::AssertionResult Outlined(const Screen& s, Rect r, int colour,
                                           std::span<const Rect> skip = {}) {
  for (const Rect side : {Rect{r.x1, r.y1, r.x2, r.y1}, Rect{r.x1, r.y2, r.x2, r.y2},
                          Rect{r.x1, r.y1, r.x1, r.y2}, Rect{r.x2, r.y1, r.x2, r.y2}})
    if (auto result = Filled(s, side, colour, skip); !result) return result;
  return ::testing::AssertionSuccess();
}

// The page frame: the red outline (0, 27)-(639, 349) with the headline over it at (82, 0).
inline ::testing::AssertionResult ShowsFrame(const Screen& s, const Picture& headline,
                                             std::span<const Rect> skip = {}) {
  std::vector<Rect> beside(skip.begin(), skip.end());
  beside.push_back(headline.PlacedAt(82, 0));
  if (auto result = Outlined(s, {0, 27, 639, 349}, 4, beside); !result) return result;
  return ShowsPicture(s, 82, 0, headline, skip);
}

// One run of the tutorial: the screen as each key wait begins and as the program ends.
struct CapturedRun {
  std::vector<Screen> waits;  // waits[0] is the notice's
  Screen end;
  int exit_code = -1;
  std::string console;
  const Screen& Wait(int number) const { return waits.at(static_cast<std::size_t>(number - 1)); }
};

// With `console`, the report of a run-time error is drawn on the display (standard output is
// the console) and, standard input not being the console, there is no closing wait.
inline CapturedRun RunTutorial(const std::filesystem::path& dir, const std::string& keys,
                               bool console = false) {
  CapturedRun run;
  ScriptedHost host(keys);
  host.on_wait = [&](int, const pc::ScreenView& view) { run.waits.push_back(Screen::Of(view)); };
  host.on_end = [&](const pc::ScreenView& view) { run.end = Screen::Of(view); };
  pc::PcConfig config;
  config.directory = dir;
  config.stdout_is_console = console;
  front::RunHooks hooks;
  hooks.before_run = [&](pc::Pc& machine) { host.TypeEarlyKeys(machine); };
  const front::TutorialEnd end = front::RunTutorial(host, config, hooks);
  run.exit_code = end.exit_code;
  run.console = end.console;
  return run;
}

inline const char* const kThirteenKeys = "a b c d e f g h i j k l m";

}  // namespace korvanel::testing
