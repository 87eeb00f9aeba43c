#include "image/palettes.hpp"

#include <algorithm>
#include <array>

#include "image/bsave_file.hpp"
#include "image/colour_map.hpp"

namespace korvanel::image {

namespace {

std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

bool AllAtMost(std::span<const std::uint8_t> bytes, int most) {
  return std::all_of(bytes.begin(), bytes.end(), [most](std::uint8_t b) { return b <= most; });
}

// Words of 0-63: every high byte 0.
bool SixBitWords(std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    if (bytes[i + 1] != 0 || bytes[i] > 63) return false;
  return true;
}

// One saturation of one intensity: 24 hues from blue through magenta, red, yellow, green
// and cyan back towards blue, between the levels low and high in five steps.
void AddRing(Palette& palette, const std::array<int, 5>& steps) {
  const int lo = steps[0], hi = steps[4];
  auto add = [&palette](int r, int g, int b) {
    palette.push_back({DacTo8Bits(r), DacTo8Bits(g), DacTo8Bits(b)});
  };
  for (int i = 0; i < 4; ++i) add(steps[static_cast<std::size_t>(i)], lo, hi);
  for (int i = 4; i > 0; --i) add(hi, lo, steps[static_cast<std::size_t>(i)]);
  for (int i = 0; i < 4; ++i) add(hi, steps[static_cast<std::size_t>(i)], lo);
  for (int i = 4; i > 0; --i) add(steps[static_cast<std::size_t>(i)], hi, lo);
  for (int i = 0; i < 4; ++i) add(lo, hi, steps[static_cast<std::size_t>(i)]);
  for (int i = 4; i > 0; --i) add(lo, steps[static_cast<std::size_t>(i)], hi);
}

Palette FromTriples(std::span<const std::uint8_t> values, std::size_t entries, bool six_bit) {
  Palette palette;
  for (std::size_t i = 0; i < entries; ++i) {
    auto channel = [&](std::size_t c) {
      const int v = values[i * 3 + c];
      return six_bit ? DacTo8Bits(v) : static_cast<std::uint8_t>(v);
    };
    palette.push_back({channel(0), channel(1), channel(2)});
  }
  return palette;
}

}  // namespace

std::uint8_t DacTo8Bits(int value) {
  return static_cast<std::uint8_t>((value * 255 + 31) / 63);
}

Palette EgaDefaultColours() {
  return PaletteFrom(DefaultPaletteValues());
}

Palette Vga256DefaultPalette() {
  Palette palette = EgaDefaultColours();
  for (const int grey : {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63})
    palette.push_back({DacTo8Bits(grey), DacTo8Bits(grey), DacTo8Bits(grey)});
  // High, medium and low intensity, each at full, half and a third of saturation.
  constexpr std::array<std::array<int, 5>, 9> kRings{{{0, 16, 31, 47, 63},
                                                      {31, 39, 47, 55, 63},
                                                      {45, 49, 54, 58, 63},
                                                      {0, 7, 14, 21, 28},
                                                      {14, 17, 21, 24, 28},
                                                      {20, 22, 24, 26, 28},
                                                      {0, 4, 8, 12, 16},
                                                      {8, 10, 12, 14, 16},
                                                      {11, 12, 13, 15, 16}}};
  for (const auto& ring : kRings) AddRing(palette, ring);
  palette.resize(256, Rgb{0, 0, 0});
  return palette;
}

Palette CgaFourColours(const CgaPalette& cga) {
  const Palette colours = EgaDefaultColours();
  const int bright = cga.bright ? 8 : 0;
  const int first = cga.number == 0 ? 2 : 3;
  return {colours[0], colours[static_cast<std::size_t>(first + bright)],
          colours[static_cast<std::size_t>(first + 2 + bright)],
          colours[static_cast<std::size_t>(first + 4 + bright)]};
}

Palette ModePalette(ModeColours colours, const CgaPalette& cga) {
  switch (colours) {
    case ModeColours::kEga:
      return EgaDefaultColours();
    case ModeColours::kCgaFour:
      return CgaFourColours(cga);
    case ModeColours::kCgaTwo: {
      const Palette c = EgaDefaultColours();
      return {c[0], c[15]};
    }
    case ModeColours::kVga256:
      return Vga256DefaultPalette();
  }
  return EgaDefaultColours();
}

PaletteForm PaletteFormOf(std::span<const std::uint8_t> data) {
  switch (data.size()) {
    case 1536:
      if (SixBitWords(data)) return {256, "256 colours, red, green and blue as words of 0-63"};
      break;
    case 768:
      return {256, AllAtMost(data, 63) ? "256 colours, red, green and blue as bytes of 0-63"
                                       : "256 colours, red, green and blue as bytes of 0-255"};
    case 96:
      if (SixBitWords(data)) return {16, "16 colours, red, green and blue as words of 0-63"};
      break;
    case 48:
      return {16, AllAtMost(data, 63) ? "16 colours, red, green and blue as bytes of 0-63"
                                      : "16 colours, red, green and blue as bytes of 0-255"};
    case 32:
      if (SixBitWords(data)) return {16, "16 EGA palette values as words"};
      break;
    case 16:
    case 17:
      if (AllAtMost(data, 63)) return {16, "16 EGA palette values"};
      break;
    default:
      break;
  }
  return {};
}

Palette ParsePaletteFile(std::span<const std::uint8_t> bytes) {
  std::span<const std::uint8_t> data = bytes;
  if (!bytes.empty() && bytes[0] == kBsaveMagic && bytes.size() >= kBsaveHeaderBytes) {
    const std::size_t length = Word(bytes, 5);
    data = bytes.subspan(kBsaveHeaderBytes, std::min(length, bytes.size() - kBsaveHeaderBytes));
  }
  const PaletteForm form = PaletteFormOf(data);
  if (form.entries == 0)
    throw Error("not a palette: " + std::to_string(data.size()) +
                " bytes; a palette is 1536 bytes (256 x red, green, blue as words of 0-63), "
                "768 (as bytes), 96 or 48 (16 colours) or 16, 17 or 32 (EGA palette values)");
  if (data.size() == 1536 || data.size() == 96) {
    std::vector<std::uint8_t> values;
    for (std::size_t i = 0; i < data.size(); i += 2) values.push_back(data[i]);
    return FromTriples(values, form.entries, true);
  }
  if (data.size() == 768 || data.size() == 48)
    return FromTriples(data, form.entries, AllAtMost(data, 63));
  std::vector<std::uint8_t> values;
  const std::size_t step = data.size() == 32 ? 2 : 1;
  for (std::size_t i = 0; i < 16; ++i) values.push_back(data[i * step]);
  return PaletteFrom(values);
}

}  // namespace korvanel::image
