// What every kind of GET block shares: a header that must fit the mode, the layouts of a
// sheet, the report of info, the DIM line and the BASIC lines that load and PUT a block.
// A kind of block gives its header check, its size and its pixels both ways: the packed
// modes' from their row of the table, the planar mode's its own (kinds/ega16.cpp).
#pragma once

#include <optional>
#include <string>

#include "image/kind.hpp"
#include "image/packed_block.hpp"
#include "image/sheet.hpp"

namespace korvanel::image {

class BlockKind : public Kind {
 public:
  // `screen_statement` sets the mode: "SCREEN 13".
  BlockKind(const KindFacts& facts, std::string_view screen_statement)
      : Kind(facts), screen_statement_(screen_statement) {}
  Identification Identify(const BsaveFile& file, const ReadOptions& options) const override;
  Result<Reading> Read(const BsaveFile& file, const ReadOptions& options) const override;
  std::vector<std::string> Uses(std::string_view file_name, const BsaveFile& file,
                                const Reading& reading, const ReadOptions& options) const override;
  std::uint64_t WrittenBytes(int width, int height) const override;
  Result<Written> Write(const Picture& picture, Font font) const override;
  std::vector<std::string> BasicLines(std::string_view file, std::size_t data_bytes,
                                      std::string_view mask) const override;

  // Why a header cannot be a block of this kind, or nothing.
  virtual std::optional<std::string> WhyNot(std::uint16_t width_field,
                                            std::uint16_t height) const = 0;
  virtual std::size_t SizeOf(std::uint16_t width_field, std::uint16_t height) const = 0;
  virtual int PixelWidth(std::uint16_t width_field) const = 0;
  virtual Picture Decode(std::span<const std::uint8_t> data, const BlockPlace& place) const = 0;
  virtual std::vector<std::uint8_t> Encode(const Picture& picture) const = 0;
  // The bytes of a block of width x height pixels, in 64 bits.
  virtual std::uint64_t BytesOf(int width, int height) const = 0;
  // Why a block of this header, which can be one, is read as another kind's unless --mode
  // names this one; nothing when it is this kind's.
  virtual std::optional<std::string> Another(std::uint16_t, std::uint16_t) const {
    return std::nullopt;
  }

 private:
  std::string_view screen_statement_;
};

// GET blocks of a packed-pixel mode, a row of the table of kinds.
struct PackedBlockRow {
  std::string_view name;
  PackedMode mode;  // bits a pixel, and the mode's screen
  ModeColours palette;
  std::string_view screen_statement;  // "SCREEN 13"
  std::string_view title;
  // Blocks no wider than this are those of the kind named, the same bytes and pixels on a
  // narrower screen, and read as that one unless --mode names this.
  int narrower = 0;
  std::string_view narrower_kind = {};
};

// The blocks of a packed-pixel mode, all told by the row.
class PackedBlockKind final : public BlockKind {
 public:
  explicit PackedBlockKind(const PackedBlockRow& row);
  std::optional<std::string> WhyNot(std::uint16_t width_field, std::uint16_t height) const override;
  std::size_t SizeOf(std::uint16_t width_field, std::uint16_t height) const override;
  int PixelWidth(std::uint16_t width_field) const override { return width_field / mode_.bits; }
  Picture Decode(std::span<const std::uint8_t> data, const BlockPlace& place) const override;
  std::vector<std::uint8_t> Encode(const Picture& picture) const override;
  std::uint64_t BytesOf(int width, int height) const override;
  std::optional<std::string> Another(std::uint16_t width_field,
                                     std::uint16_t height) const override;

 private:
  PackedMode mode_;
  int narrower_;
  std::string_view narrower_kind_;
};

// Segments of the display memory: data saved from there are a dump of a screen.
bool IsScreenSegment(std::uint16_t segment);

std::string Hex(std::uint16_t value);
std::string SizeText(int width, int height);
// "1 byte", "2 bytes".
std::string Bytes(std::size_t count);

}  // namespace korvanel::image
