#include "image/block_kind.hpp"

#include <algorithm>
#include <cstdio>

#include "image/buffers.hpp"

namespace korvanel::image {

namespace {

// Blocks whose headers are all the same, more than this many, are reported in one line.
constexpr std::size_t kListedBlocks = 3;

bool AllAlike(const std::vector<Image>& images) {
  return std::all_of(images.begin(), images.end(), [&](const Image& image) {
    return image.bytes == images.front().bytes &&
           image.picture.width == images.front().picture.width &&
           image.picture.height == images.front().picture.height;
  });
}

}  // namespace

bool IsScreenSegment(std::uint16_t segment) {
  return segment == 0xA000 || segment == 0xB000 || segment == 0xB800;
}

std::string Hex(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

std::string Bytes(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string SizeText(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

Identification BlockKind::Identify(const BsaveFile& file, const ReadOptions& options) const {
  if (!options.forced && IsScreenSegment(file.segment))
    return {false, "saved from the display memory at " + Hex(file.segment) +
                       ": a dump of a screen, not GET blocks"};
  if (file.data.size() < kBlockHeaderBytes)
    return {false,
            std::to_string(file.data.size()) + " data bytes cannot hold the 4-byte block header"};
  const std::uint16_t width_field = WordAt(file.data, 0);
  const std::uint16_t height = WordAt(file.data, 2);
  if (const auto why = WhyNot(width_field, height)) return {false, *why};
  const std::size_t bytes = SizeOf(width_field, height);
  std::string why = "the block header says " + SizeText(PixelWidth(width_field), height);
  if (PixelWidth(width_field) != width_field)
    why += " (a width field of " + std::to_string(width_field) + " bits)";
  why += ", " + std::to_string(bytes) + " bytes";
  if (bytes > file.data.size())
    why += ", " + std::to_string(bytes - file.data.size()) + " more than the data hold";
  return {true, why};
}

Reading BlockKind::Read(const BsaveFile& file, const ReadOptions& options) const {
  const std::span<const std::uint8_t> data = file.data;
  const Sheet sheet = FindSheet(
      data,
      [this](std::uint16_t width_field, std::uint16_t height) -> std::optional<std::size_t> {
        if (WhyNot(width_field, height)) return std::nullopt;
        return SizeOf(width_field, height);
      },
      options.stride);
  Reading reading;
  reading.palette = DefaultPalette(options.cga);
  for (const BlockPlace& place : sheet.blocks) {
    Image image{Decode(data, place), place.start, place.bytes, place.bytes - place.available};
    reading.images.push_back(std::move(image));
    reading.explained.push_back({place.start, place.start + place.available});
  }
  const Image& first = reading.images.front();
  reading.missing = first.short_by;

  const std::vector<Image>& images = reading.images;
  const bool several = images.size() > 1;
  if (several && images.size() > kListedBlocks && AllAlike(images)) {
    reading.report.push_back("blocks 1 to " + std::to_string(images.size()) + ": " +
                             SizeText(first.picture.width, first.picture.height) + ", " +
                             std::to_string(first.bytes) + " bytes each");
  } else {
    for (std::size_t i = 0; i < images.size(); ++i) {
      const Image& image = images[i];
      std::string line = "block";
      if (several) line += " " + std::to_string(i + 1) + " at byte " + std::to_string(image.start);
      reading.report.push_back(line + ": " + SizeText(image.picture.width, image.picture.height) +
                               ", " + std::to_string(image.bytes) + " bytes");
    }
  }
  if (several) reading.report.push_back("the blocks lie " + sheet.layout);
  const std::size_t used = images.back().start + images.back().bytes;
  const char* plural = several ? "s" : "";
  if (first.short_by > 0) {
    reading.report.push_back("the data end " + Bytes(first.short_by) +
                             " short of the block: its tail shows as colour 0");
    reading.warnings.push_back("the data end " + Bytes(first.short_by) +
                               " short of the block; its tail is drawn as colour 0");
  } else if (used == data.size()) {
    reading.report.push_back(std::string("the length matches the block") + plural);
  } else {
    reading.report.push_back(Bytes(data.size() - used) +
                             (data.size() - used == 1 ? " follows " : " follow ") + "the block" +
                             plural + " (an array saved whole)");
  }
  return reading;
}

std::vector<std::string> BlockKind::Uses(std::string_view file_name, const BsaveFile& file,
                                         const Reading& reading, const ReadOptions&) const {
  const std::string_view stem = file_name.substr(0, file_name.rfind('.'));
  return {DimLine(stem, std::max(file.data.size(), reading.images.front().bytes)) +
          " (this file's own: the tutorial's listing shows its own number)"};
}

std::uint64_t BlockKind::WrittenBytes(int width, int height) const {
  return BytesOf(width, height);
}

std::optional<Written> BlockKind::Write(const Picture& picture, Font) const {
  return Written{kArraySegment, kArrayOffset, Encode(picture)};
}

std::vector<std::string> BlockKind::BasicLines(std::string_view file,
                                               std::size_t data_bytes) const {
  const std::string stem(std::string_view(file).substr(0, file.rfind('.')));
  const std::string name = ArrayName(stem);
  return {std::string(screen_statement_),
          DimLine(stem, data_bytes),
          "DEF SEG = VARSEG(" + name + "%(0))",
          "BLOAD \"" + std::string(file) + "\", VARPTR(" + name + "%(0))",
          "DEF SEG",
          "PUT (0, 0), " + name + "%, PSET"};
}

PackedBlockKind::PackedBlockKind(const PackedBlockRow& row)
    : BlockKind({row.name,
                 row.title,
                 {row.mode.max_width, row.mode.max_height},
                 row.mode.bits,
                 1 << row.mode.bits,
                 true,
                 row.palette},
                row.screen_statement),
      mode_(row.mode) {}

std::optional<std::string> PackedBlockKind::WhyNot(std::uint16_t width_field,
                                                   std::uint16_t height) const {
  return WhyNotAPackedBlock(mode_, width_field, height);
}

std::size_t PackedBlockKind::SizeOf(std::uint16_t width_field, std::uint16_t height) const {
  return static_cast<std::size_t>(PackedBlockBytes(width_field, height));
}

Picture PackedBlockKind::Decode(std::span<const std::uint8_t> data, const BlockPlace& place) const {
  return DecodePackedBlock(data, place.start, mode_.bits);
}

std::uint64_t PackedBlockKind::BytesOf(int width, int height) const {
  return PackedBlockBytes(
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(mode_.bits),
      static_cast<std::uint64_t>(height));
}

std::vector<std::uint8_t> PackedBlockKind::Encode(const Picture& picture) const {
  return EncodePackedBlock(picture, mode_.bits);
}

}  // namespace korvanel::image
