// 16-colour planar GET blocks of the EGA's and VGA's planar modes (SCREEN 7 to 9 and 12):
// the tutorial's own, each row four plane rows.
#include "image/block_kind.hpp"
#include "image/buffers.hpp"
#include "image/kinds/kinds.hpp"

namespace korvanel::image {

namespace {

// Fits the planar block functions of image_block to the BlockKind interface, and adds to the usage
// lines which of the caller's buffers can take the first block.
class Ega16Blocks final : public BlockKind {
 public:
  Ega16Blocks()
      : BlockKind({"ega16", "16-colour planar GET blocks (SCREEN 7 to 9 and 12; the tutorial's)",
                   kEgaScreen, 4, 16, true, ModeColours::kEga},
                  "SCREEN 9") {}

  std::optional<std::string> WhyNot(std::uint16_t width, std::uint16_t height) const override {
    return WhyNotABlock(width, height);
  }
  // Does no check of its own: a size comes back even for a header that WhyNot refuses.
  std::size_t SizeOf(std::uint16_t width, std::uint16_t height) const override {
    return static_cast<std::size_t>(image::BlockBytes(width, height));
  }
  // The planar header counts pixels, so the field is the width as it stands; packed blocks count
  // bits there instead.
  int PixelWidth(std::uint16_t width_field) const override { return width_field; }
  Picture Decode(std::span<const std::uint8_t> data, const BlockPlace& place) const override {
    return DecodeBlock(data, place);
  }
  std::vector<std::uint8_t> Encode(const Picture& picture) const override {
    return EncodeBlock(picture);
  }
  std::uint64_t BytesOf(int width, int height) const override {
    return image::BlockBytes(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
  }

  // Which of the tutorial's buffers the first block fits, before the DIM line.
  std::vector<std::string> Uses(std::string_view file_name, const BsaveFile& file,
                                const Reading& reading, const ReadOptions& options) const override {
    // Needs a reading with at least one image, since front() of an empty vector is undefined.
    const Image& first = reading.images.front();
    std::vector<std::string> lines;
    std::string fits;
    std::string not_whole;
    for (const TutorialBuffer& buffer : options.buffers) {
      const Fit fit = FitInBuffer(buffer, file.data.size(), first.bytes, first.picture.width,
                                  first.picture.height);
      if (fit.level == FitLevel::kFits)
        fits += (fits.empty() ? "" : ", ") + std::string(buffer.name);
      if (fit.level == FitLevel::kNotWhole)
        not_whole += (not_whole.empty() ? "" : ", ") + std::string(buffer.name) + " (" +
                     SizeText(buffer.whole_width, buffer.whole_height) + " at most)";
    }
    // With no buffers given the line is left out; with buffers given but none fitting, it says so.
    if (!options.buffers.empty())
      lines.push_back("fits: " +
                      (fits.empty() ? std::string("none of the tutorial's buffers") : fits));
    if (!not_whole.empty())
      lines.push_back("loads, but is not left whole in its place: " + not_whole);
    // The base class's lines come last, so the buffer lines stand before them.
    for (std::string& line : BlockKind::Uses(file_name, file, reading, options))
      lines.push_back(std::move(line));
    return lines;
  }
};

}  // namespace

// Built on the first call and kept until the program ends, so the pointer that Kinds() stores
// stays valid.
const Kind& Ega16Kind() {
  static const Ega16Blocks kind;
  return kind;
}

}  // namespace korvanel::image
