// What every kind of GET block shares: a header that must fit the mode, the layouts of a
// sheet, the report of info, the DIM line and the BASIC lines that load and PUT a block.
// A kind of block gives its header check, its size, its pixels both ways and its palette.
#pragma once

#include <optional>
#include <string>

#include "image/kind.hpp"
#include "image/packed_block.hpp"
#include "image/sheet.hpp"

namespace korvanel::image {

class BlockKind : public Kind {
 public:
  bool is_block() const override { return true; }
  Identification Identify(const BsaveFile& file, const ReadOptions& options) const override;
  Reading Read(const BsaveFile& file, const ReadOptions& options) const override;
  std::vector<std::string> Uses(std::string_view file_name, const BsaveFile& file,
                                const Reading& reading, const ReadOptions& options) const override;
  std::uint64_t WrittenBytes(int width, int height) const override;
  std::optional<Written> Write(const Picture& picture, Font font) const override;
  std::vector<std::string> BasicLines(std::string_view file, std::size_t data_bytes) const override;

  // Why a header cannot be a block of this kind, or nothing.
  virtual std::optional<std::string> WhyNot(std::uint16_t width_field,
                                            std::uint16_t height) const = 0;
  virtual std::size_t SizeOf(std::uint16_t width_field, std::uint16_t height) const = 0;
  virtual int PixelWidth(std::uint16_t width_field) const = 0;
  virtual Picture Decode(std::span<const std::uint8_t> data, const BlockPlace& place) const = 0;
  virtual std::vector<std::uint8_t> Encode(const Picture& picture) const = 0;
  // The bytes of a block of width x height pixels, in 64 bits.
  virtual std::uint64_t BytesOf(int width, int height) const = 0;
  // "SCREEN 13"
  virtual std::string_view screen_statement() const = 0;
};

// A block kind of the packed-pixel modes, all told by its mode.
class PackedBlockKind : public BlockKind {
 public:
  int bits_per_pixel() const override { return mode().bits; }
  ScreenShape screen() const override { return {mode().max_width, mode().max_height}; }
  std::optional<std::string> WhyNot(std::uint16_t width_field, std::uint16_t height) const override;
  std::size_t SizeOf(std::uint16_t width_field, std::uint16_t height) const override;
  int PixelWidth(std::uint16_t width_field) const override { return width_field / mode().bits; }
  Picture Decode(std::span<const std::uint8_t> data, const BlockPlace& place) const override;
  std::vector<std::uint8_t> Encode(const Picture& picture) const override;
  std::uint64_t BytesOf(int width, int height) const override;

  virtual PackedMode mode() const = 0;
};

// Segments of the display memory: data saved from there are a dump of a screen.
bool IsScreenSegment(std::uint16_t segment);

std::string Hex(std::uint16_t value);
std::string SizeText(int width, int height);
// "1 byte", "2 bytes".
std::string Bytes(std::size_t count);

}  // namespace korvanel::image
