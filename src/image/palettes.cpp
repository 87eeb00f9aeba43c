/*
 * Builds the default palettes of the modes and recognises palettes saved in files.
 * ParsePaletteFile takes off a BSAVE header if there is one, lets PaletteFormOf decide the layout
 * from size and values alone, then gathers one byte a value and hands them to PaletteFrom for
 * register values or FromTriples for red, green and blue. The form's entries, step and flags are
 * what carry the decision from one to the other.
 */
#include "image/palettes.hpp"

#include <algorithm>
#include <array>

#include "image/bsave_file.hpp"
#include "image/colour_map.hpp"

namespace korvanel::image {

namespace {

// Low byte first; the caller makes sure that both bytes are there.
std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

bool AllAtMost(std::span<const std::uint8_t> bytes, int most) {
  return std::all_of(bytes.begin(), bytes.end(), [most](std::uint8_t b) { return b <= most; });
}

// Words of 0-63: every high byte 0.
bool SixBitWords(std::span<const std::uint8_t> bytes) {
  // An odd last byte would go unchecked, but the callers pass 32 bytes or a multiple of 6.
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
  // Each loop stops one step short of the corner where the next begins, so no corner is added
  // twice and six loops of four make the 24 hues. With steps 0, 16, 31, 47, 63 this one gives red
  // 0, 16, 31, 47 over full blue, and the next starts at magenta, (63, 0, 63).
  for (int i = 0; i < 4; ++i) add(steps[static_cast<std::size_t>(i)], lo, hi);
  for (int i = 4; i > 0; --i) add(hi, lo, steps[static_cast<std::size_t>(i)]);
  for (int i = 0; i < 4; ++i) add(hi, steps[static_cast<std::size_t>(i)], lo);
  for (int i = 4; i > 0; --i) add(steps[static_cast<std::size_t>(i)], hi, lo);
  for (int i = 0; i < 4; ++i) add(lo, hi, steps[static_cast<std::size_t>(i)]);
  for (int i = 4; i > 0; --i) add(lo, steps[static_cast<std::size_t>(i)], hi);
}

// The values lie one byte each with no gaps, the high bytes of words already left out by
// ParsePaletteFile.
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

// Adding 31, half of 63 rounded down, turns the truncating division into rounding: 11 gives 2836 /
// 63 = 45, where 2805 / 63 would give 44.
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
  // 16 colours, 16 greys and 9 rings of 24 come to 248 entries; the resize fills the last 8.
  palette.resize(256, Rgb{0, 0, 0});
  return palette;
}

Palette CgaFourColours(const CgaPalette& cga) {
  const Palette colours = EgaDefaultColours();
  const int bright = cga.bright ? 8 : 0;
  // The three colours lie two apart in the 16, and the intensity bit moves them up by 8: palette 0
  // takes 2, 4, 6 and bright palette 1 takes 11, 13, 15.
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
  // Reached only by a value that matches none of the cases.
  return EgaDefaultColours();
}

// The order of the tests matters, as the first form that fits wins. The register forms cannot
// clash with the triples, which need at least 48 bytes.
PaletteForm PaletteFormOf(std::span<const std::uint8_t> data) {
  const std::size_t size = data.size();
  if ((size == 16 || size == 17) && AllAtMost(data, 63))
    return {16, 1, true, true, size - 16, "16 EGA palette values"};
  if (size == 32 && SixBitWords(data))
    return {16, 2, true, true, 0, "16 EGA palette values as words"};
  auto triples = [size](std::size_t step) {
    // Below 256 entries the remainder is always under one entry, at most 5 bytes, so the slack
    // limit only bites once the count is capped: 1540 bytes of words give 256 entries and 4 over,
    // while 1600 leave 64 over and are refused.
    const std::size_t entries = std::min<std::size_t>(256, size / (3 * step));
    return entries >= 16 && size - entries * 3 * step <= kPaletteSlack ? entries : 0;
  };
  auto described = [](PaletteForm form, const char* values) {
    form.what = std::to_string(form.entries) + " colours, red, green and blue as " + values;
    if (form.slack > 0)
      form.what += ", and " + std::to_string(form.slack) +
                   (form.slack == 1 ? " byte after them" : " bytes after them");
    return form;
  };
  // Small numbers of other tables (character widths, say) fit these forms too; a palette
  // programs show has a bright colour in it.
  auto bright = [data](std::size_t values, std::size_t step) {
    // With a step of 2 only the low bytes are looked at; SixBitWords has already found the high
    // ones to be 0.
    for (std::size_t i = 0; i < values; ++i)
      if (data[i * step] >= kBrightValue) return true;
    return false;
  };
  // Words go before bytes because their zero high bytes would pass as byte values too: 96 bytes
  // holding 16 colours as words would otherwise be read as 32 colours.
  if (const std::size_t entries = triples(2);
      entries > 0 && SixBitWords(data.first(entries * 6)) && bright(entries * 3, 2))
    return described({entries, 2, true, false, size - entries * 6, {}}, "words of 0-63");
  if (const std::size_t entries = triples(1);
      entries > 0 && AllAtMost(data.first(entries * 3), 63) && bright(entries * 3, 1))
    return described({entries, 1, true, false, size - entries * 3, {}}, "bytes of 0-63");
  // Data of these sizes get here when some value is above 63, or when none reaches kBrightValue.
  if (size == 768 || size == 48)
    return described({size / 3, 1, false, false, 0, {}}, "bytes of 0-255");
  return {};
}

Result<Palette> ParsePaletteFile(std::span<const std::uint8_t> bytes) {
  std::span<const std::uint8_t> data = bytes;
  if (!bytes.empty() && bytes[0] == kBsaveMagic && bytes.size() >= kBsaveHeaderBytes) {
    const std::size_t length = Word(bytes, 5);
    // The length in the header cuts off whatever follows the block, and the minimum keeps a length
    // greater than the file from reaching past its end.
    data = bytes.subspan(kBsaveHeaderBytes, std::min(length, bytes.size() - kBsaveHeaderBytes));
  }
  const PaletteForm form = PaletteFormOf(data);
  if (form.entries == 0)
    return Error("not a palette: " + std::to_string(data.size()) +
                 " bytes; a palette is 16 to 256 x red, green and blue of 0-63 as words (1536 "
                 "bytes for 256) or bytes (768), some of them 32 or more, with a few bytes more "
                 "at most; 768 or 48 bytes of 0-255; or 16, 17 or 32 bytes of EGA palette "
                 "values");
  std::vector<std::uint8_t> values;
  // For 17 bytes of register values the count is still 16, so the border's value is not taken.
  const std::size_t count = form.registers ? form.entries : form.entries * 3;
  for (std::size_t i = 0; i < count; ++i) values.push_back(data[i * form.step]);
  if (form.registers) return PaletteFrom(values);
  return FromTriples(values, form.entries, form.six_bit);
}

}  // namespace korvanel::image
