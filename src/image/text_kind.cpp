#include "image/text_kind.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "image/block_kind.hpp"
#include "image/palettes.hpp"
#include "image/screen_kind.hpp"

namespace korvanel::image {

namespace {

constexpr int kCellHeight = 14;
constexpr std::uint16_t kColourText = 0xB800;
constexpr std::uint16_t kMonochromeText = 0xB000;
constexpr std::uint8_t kBlack = 0, kGrey = 7, kWhite = 15;

std::uint8_t GlyphRow(Font font, std::uint8_t character, int y) {
  return font[static_cast<std::size_t>(character) * kCellHeight + static_cast<std::size_t>(y)];
}

// The colours a monochrome display shows a cell in, and whether it is underlined.
struct MonochromeLook {
  std::uint8_t fg, bg;
  bool underline;
};
MonochromeLook Monochrome(std::uint8_t attribute) {
  const std::uint8_t bright = attribute & 0x08 ? kWhite : kGrey;
  switch (attribute & 0x77) {
    case 0x00:
      return {kBlack, kBlack, false};
    case 0x70:
      return {kBlack, kGrey, false};
    default:
      return {bright, kBlack, (attribute & 0x07) == 0x01};
  }
}

void DrawCell(Picture& picture, Font font, int column, int row, std::uint8_t character,
              std::uint8_t attribute, bool monochrome) {
  std::uint8_t fg = attribute & 0x0F;
  std::uint8_t bg = (attribute >> 4) & 0x07;
  bool underline = false;
  if (monochrome) {
    const MonochromeLook look = Monochrome(attribute);
    fg = look.fg;
    bg = look.bg;
    underline = look.underline;
  }
  for (int y = 0; y < kCellHeight; ++y) {
    const std::uint8_t bits = underline && y == 12 ? 0xFF : GlyphRow(font, character, y);
    for (int x = 0; x < 8; ++x)
      picture.at(column * 8 + x, row * kCellHeight + y) = bits & (0x80 >> x) ? fg : bg;
  }
}

// The character and attribute that draw a cell of the picture most nearly.
std::pair<std::uint8_t, std::uint8_t> NearestCell(const Picture& picture, Font font, int column,
                                                  int row) {
  std::array<int, 16> count{};
  for (int y = 0; y < kCellHeight; ++y)
    for (int x = 0; x < 8; ++x) ++count[picture.at(column * 8 + x, row * kCellHeight + y) & 15];
  std::array<int, 16> order{};
  for (int i = 0; i < 16; ++i) order[static_cast<std::size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return count[static_cast<std::size_t>(a)] > count[static_cast<std::size_t>(b)];
  });
  const int a = order[0], b = count[static_cast<std::size_t>(order[1])] > 0 ? order[1] : a;
  if (a == b) {
    if (a < 8) return {' ', static_cast<std::uint8_t>(a << 4 | a)};
    return {0xDB, static_cast<std::uint8_t>(a)};  // the full block in the bright colour
  }
  // Foreground and background tried both ways round; the background is one of 0-7.
  struct Choice {
    int fg, bg;
  };
  std::array<Choice, 2> choices{{{a, b}, {b, a}}};
  int best_miss = 1 << 30;
  std::pair<std::uint8_t, std::uint8_t> best{' ', 0x07};
  for (Choice choice : choices) {
    if (choice.bg >= 8) continue;
    std::array<std::uint8_t, kCellHeight> want{};
    for (int y = 0; y < kCellHeight; ++y)
      for (int x = 0; x < 8; ++x)
        if (picture.at(column * 8 + x, row * kCellHeight + y) == choice.fg)
          want[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
    for (int character = 0; character < 256; ++character) {
      int miss = 0;
      for (int y = 0; y < kCellHeight && miss < best_miss; ++y)
        miss += std::popcount(
            static_cast<unsigned>(want[static_cast<std::size_t>(y)] ^
                                  GlyphRow(font, static_cast<std::uint8_t>(character), y)));
      if (miss < best_miss) {
        best_miss = miss;
        best = {static_cast<std::uint8_t>(character),
                static_cast<std::uint8_t>(choice.bg << 4 | choice.fg)};
      }
    }
  }
  if (best_miss == 1 << 30)  // neither colour can be a background
    return {0xDB, static_cast<std::uint8_t>(a)};
  return best;
}

}  // namespace

TextScreenKind::TextScreenKind(const TextRow& row)
    : Kind({row.name,
            row.title,
            {row.columns * 8, kRows * kCellHeight},
            8,
            16,
            false,
            ModeColours::kEga}),
      columns_(row.columns) {}

Identification TextScreenKind::Identify(const BsaveFile& file, const ReadOptions& options) const {
  const std::size_t bytes = file.data.size();
  if (options.font.size() < kFontBytes) return {false, "no font was given to draw its cells in"};
  if (!options.forced) {
    if (file.segment != kColourText && file.segment != kMonochromeText)
      return {false, "a text screen is saved from 0xB800 or 0xB000, not " + Hex(file.segment)};
    if (file.offset != 0)
      return {false, "saved from offset " + Hex(file.offset) + ", not the start of the screen"};
    if (bytes < screen_bytes() / 2 || bytes > screen_bytes() + 192)
      return {false, std::to_string(bytes) + " bytes are not about the screen's " +
                         std::to_string(screen_bytes())};
  }
  std::string why = "segment " + Hex(file.segment) + " and " + std::to_string(bytes) +
                    " bytes: " + std::to_string(columns()) + "x25 cells of a character and " +
                    "an attribute";
  if (file.segment == kMonochromeText) why += ", in the monochrome display's memory";
  return {true, why};
}

Reading TextScreenKind::Read(const BsaveFile& file, const ReadOptions& options) const {
  if (options.font.size() < kFontBytes) throw Error("a text screen is read only with a font");
  const std::span<const std::uint8_t> data = file.data;
  const bool monochrome = file.segment == kMonochromeText;
  Reading reading;
  reading.palette = EgaDefaultColours();
  Image image{Picture(columns() * 8, kRows * kCellHeight), 0, screen_bytes(), 0};
  Picture characters(columns(), kRows), attributes(columns(), kRows);
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < columns(); ++column) {
      const std::size_t at = static_cast<std::size_t>(row * columns() + column) * 2;
      const std::uint8_t character = at < data.size() ? data[at] : 0;
      const std::uint8_t attribute = at + 1 < data.size() ? data[at + 1] : 0;
      characters.at(column, row) = character;
      attributes.at(column, row) = attribute;
      DrawCell(image.picture, options.font, column, row, character, attribute, monochrome);
    }
  image.short_by = screen_bytes() - std::min(screen_bytes(), data.size());
  reading.missing = image.short_by;
  reading.explained.push_back({0, std::min(screen_bytes(), data.size())});
  reading.images.push_back(std::move(image));
  reading.cells = {std::move(characters), std::move(attributes)};

  reading.report.push_back("text: " + std::to_string(columns()) + "x25 cells, drawn " +
                           SizeText(columns() * 8, kRows * kCellHeight) + " in the 8x14 font" +
                           (monochrome ? " as the monochrome display shows them" : ""));
  if (reading.missing > 0) {
    reading.report.push_back("the data end " + Bytes(reading.missing) +
                             " short of the screen: its last cells show as colour 0");
    reading.warnings.push_back("the data end " + Bytes(reading.missing) +
                               " short of the screen; its last cells are drawn as colour 0");
  } else if (data.size() > screen_bytes()) {
    reading.report.push_back(Bytes(data.size() - screen_bytes()) +
                             (data.size() - screen_bytes() == 1 ? " follows" : " follow") +
                             " the screen's " + std::to_string(screen_bytes()));
  } else {
    reading.report.push_back("the length matches the screen");
  }
  return reading;
}

std::vector<std::string> TextScreenKind::Uses(std::string_view file_name, const BsaveFile& file,
                                              const Reading&, const ReadOptions&) const {
  std::string line = "to load it: SCREEN 0: WIDTH " + std::to_string(columns()) + ": DEF SEG = " +
                     BasicHex(file.segment == kMonochromeText ? kMonochromeText : kColourText) +
                     ": BLOAD \"" + std::string(file_name) + "\", 0: DEF SEG";
  return {line};
}

std::uint64_t TextScreenKind::WrittenBytes(int, int) const {
  return screen_bytes();
}

std::optional<Written> TextScreenKind::Write(const Picture& picture, Font font) const {
  if (font.size() < kFontBytes) throw Error("a text screen is written only with a font");
  Picture whole(columns() * 8, kRows * kCellHeight);
  for (int y = 0; y < picture.height && y < whole.height; ++y)
    for (int x = 0; x < picture.width && x < whole.width; ++x) whole.at(x, y) = picture.at(x, y);
  Written written{kColourText, 0, {}};
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < columns(); ++column) {
      const auto [character, attribute] = NearestCell(whole, font, column, row);
      written.data.push_back(character);
      written.data.push_back(attribute);
    }
  return written;
}

std::vector<std::string> TextScreenKind::BasicLines(std::string_view file, std::size_t) const {
  return {"SCREEN 0", "WIDTH " + std::to_string(columns()), "DEF SEG = &HB800",
          "BLOAD \"" + std::string(file) + "\", 0", "DEF SEG"};
}

}  // namespace korvanel::image
