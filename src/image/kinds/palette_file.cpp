// Palettes saved as arrays, as programs of the 256-colour mode keep them: 256 x (red, green,
// blue) of 0-63, as INTEGER words (1536 bytes) or bytes (768). Not a picture: topng draws
// its colours, sixteen to a row, and --palette-file applies it to one.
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
              "256-colour palette saved as an array (1536 or 768 bytes)",
              {320, 240},
              8,
              256,
              false,
              ModeColours::kVga256}) {}

  Identification Identify(const BsaveFile& file, const ReadOptions& options) const override {
    if (!options.forced && IsScreenSegment(file.segment))
      return {false, "saved from the display memory at " + Hex(file.segment)};
    const PaletteForm form = PaletteFormOf(file.data);
    if (form.entries != 256 || form.what.find("0-63") == std::string::npos)
      return {false, std::to_string(file.data.size()) +
                         " bytes are no 256-colour palette (1536 bytes of words 0-63, or 768 of "
                         "bytes 0-63)"};
    return {true, std::to_string(file.data.size()) + " bytes: " + form.what};
  }

  Reading Read(const BsaveFile& file, const ReadOptions&) const override {
    Reading reading;
    reading.palette = ParsePaletteFile(file.data);
    Image image{Picture(16 * kSwatch, 16 * kSwatch), 0, file.data.size(), 0};
    for (int y = 0; y < image.picture.height; ++y)
      for (int x = 0; x < image.picture.width; ++x)
        image.picture.at(x, y) = static_cast<std::uint8_t>(y / kSwatch * 16 + x / kSwatch);
    reading.images.push_back(std::move(image));
    reading.explained.push_back({0, file.data.size()});
    // The values themselves, red, green and blue of each colour in a row, for the guess.
    Picture values(3, 256);
    for (std::size_t i = 0; i < reading.palette.size(); ++i) {
      const Rgb c = reading.palette[i];
      values.at(0, static_cast<int>(i)) = c.r;
      values.at(1, static_cast<int>(i)) = c.g;
      values.at(2, static_cast<int>(i)) = c.b;
    }
    reading.cells.push_back(std::move(values));
    reading.report.push_back("palette: " + PaletteFormOf(file.data).what +
                             "; topng draws the colours sixteen to a row, and --palette-file " +
                             "applies them to a picture");
    return reading;
  }

  std::vector<std::string> Uses(std::string_view, const BsaveFile&, const Reading&,
                                const ReadOptions&) const override {
    return {"to use it: OUT &H3C8, 0, then each red, green and blue in turn to OUT &H3C9"};
  }
  std::uint64_t WrittenBytes(int, int) const override { return 0; }
  std::optional<Written> Write(const Picture&, Font) const override { return std::nullopt; }
  std::vector<std::string> BasicLines(std::string_view, std::size_t) const override { return {}; }
};

}  // namespace

const Kind& PaletteFileKind() {
  static const PaletteFile kind;
  return kind;
}

}  // namespace korvanel::image
