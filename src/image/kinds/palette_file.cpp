// Palettes saved as arrays, as programs of the 256-colour mode keep them: up to 256 x (red,
// green, blue) of 0-63, as INTEGER words (1536 bytes for all of them) or bytes (768), the
// whole table or part of it, sometimes with a few bytes more. Not a picture: topng draws its
// colours, sixteen to a row, and --palette-file applies it to one.
#include <algorithm>

#include "image/block_kind.hpp"
#include "image/kinds/kinds.hpp"
#include "image/palettes.hpp"

namespace korvanel::image {

namespace {

constexpr int kSwatch = 10;  // pixels a side of each colour

class PaletteFile final : public Kind {
 public:
  // Square pixels on its screen: the swatches are drawn as squares.
  PaletteFile()
      : Kind({"palette",
              "palette saved as an array: 16 to 256 colours of 0-63 as words or bytes",
              {320, 240},
              8,
              256,
              false,
              ModeColours::kVga256}) {}

  Identification Identify(const BsaveFile& file, const ReadOptions& options) const override {
    if (!options.forced && IsScreenSegment(file.segment))
      return {false, "saved from the display memory at " + Hex(file.segment)};
    const PaletteForm form = PaletteFormOf(file.data);
    if (form.entries == 0 || form.registers || !form.six_bit)
      return {false, std::to_string(file.data.size()) +
                         " bytes are no palette of 16 to 256 colours of 0-63, some 32 or more (6 "
                         "bytes a colour as words, 3 as bytes)"};

    return {true, std::to_string(file.data.size()) + " bytes: " + form.what};
  }

  Result<Reading> Read(const BsaveFile& file, const ReadOptions&) const override {
    const PaletteForm form = PaletteFormOf(file.data);
    Reading reading;
    Result<Palette> palette = ParsePaletteFile(file.data);
    if (!palette) return palette.error();
    reading.palette = std::move(*palette);
    reading.screen = screen();
    const int entries = static_cast<int>(reading.palette.size());
    Image image{Picture(16 * kSwatch, (entries + 15) / 16 * kSwatch), 0, file.data.size(), 0};
    for (int y = 0; y < image.picture.height; ++y)
      for (int x = 0; x < image.picture.width; ++x)
        image.picture.at(x, y) =
            static_cast<std::uint8_t>(std::min(y / kSwatch * 16 + x / kSwatch, entries - 1));
    reading.images.push_back(std::move(image));
    reading.explained.push_back({0, file.data.size() - form.slack});
    reading.exact = form.slack == 0;
    // The values themselves, red, green and blue of each colour in a row, for the guess.
    Picture values(3, entries);
    for (int i = 0; i < entries; ++i) {
      const std::size_t at = static_cast<std::size_t>(i) * 3 * form.step;
      for (int c = 0; c < 3; ++c)
        values.at(c, i) = file.data[at + static_cast<std::size_t>(c) * form.step];
    }
    reading.cells.push_back(std::move(values));
    reading.brief = std::to_string(entries) + " colours";
    reading.report.push_back("palette: " + form.what +
                             "; topng draws the colours sixteen to a row, and --palette-file " +
                             "applies them to a picture");
    return reading;
  }

  std::vector<std::string> Uses(std::string_view, const BsaveFile&, const Reading& reading,
                                const ReadOptions&) const override {
    return {std::string("to use it: OUT &H3C8 with the number of its first colour") +
            (reading.palette.size() == 256 ? " (0)" : "") +
            ", then each red, green and blue in turn to OUT &H3C9"};
  }
  std::uint64_t WrittenBytes(int, int) const override { return 0; }
  Result<Written> Write(const Picture&, Font) const override { return NotMadeFromPictures(); }
  std::vector<std::string> BasicLines(std::string_view, std::size_t,
                                      std::string_view) const override {
    return {};
  }
};

}  // namespace

const Kind& PaletteFileKind() {
  static const PaletteFile kind;
  return kind;
}

}  // namespace korvanel::image
