/*
 * Recognises GET blocks in a BSAVE file, turns them into pictures with a report, and writes the
 * BASIC lines that load and PUT them. Identify and Read both start from Locate, which tries a
 * header at byte 0, then one at byte 2, and hands back the sheet together with any bytes it had to
 * join on. Header checks, sizes and pixel coding come from the kind's virtual methods, so the
 * shared steps hold no knowledge of a pixel layout. Nothing is remembered between calls: Read
 * locates the blocks again from the same file and options.
 */
#include "image/block_kind.hpp"

#include <algorithm>

#include "image/buffers.hpp"
#include "image/number_text.hpp"

namespace korvanel::image {

namespace {

// Blocks whose headers are all the same, more than this many, are reported in one line.
constexpr std::size_t kListedBlocks = 3;

// Compares size in bytes and in pixels, not place or missing bytes. An empty list counts as alike,
// and front() is then never reached.
bool AllAlike(const std::vector<Image>& images) {
  return std::all_of(images.begin(), images.end(), [&](const Image& image) {
    return image.bytes == images.front().bytes &&
           image.picture.width == images.front().picture.width &&
           image.picture.height == images.front().picture.height;
  });
}

}  // namespace

// Matches these exact values, so a segment just inside display memory, such as 0xA001, is not
// recognised.
bool IsScreenSegment(std::uint16_t segment) {
  return segment == 0xA000 || segment == 0xB000 || segment == 0xB800;
}

std::string Hex(std::uint16_t value) {
  return "0x" + HexDigits(value, 4);
}

std::string Bytes(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string SizeText(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

namespace {

// Where a kind's blocks lie in a file.
struct Located {
  // The data and, where the length field is too small, the rest of the block after them.
  std::vector<std::uint8_t> extended;
  std::size_t first = 0;  // the first header's place: 0, or 2 after a number
  Sheet sheet;            // its places counted from `first`
};

// The size of a block of this kind, or nothing when the header cannot be one.
BlockSize SizesOf(const BlockKind& kind) {
  // The function returned holds a reference to the kind, so it must not outlive it; Locate uses it
  // within its own call.
  return [&kind](std::uint16_t width_field, std::uint16_t height) -> std::optional<std::size_t> {
    if (kind.WhyNot(width_field, height)) return std::nullopt;
    return kind.SizeOf(width_field, height);
  };
}

// Why the header at `at` cannot be a block of the kind, or nothing.
std::optional<std::string> WhyNotAt(const BlockKind& kind, std::span<const std::uint8_t> data,
                                    std::size_t at) {
  // Must come before the header words are read: a header at byte 2 needs at least 6 data bytes.
  if (data.size() < at + kBlockHeaderBytes)
    return std::to_string(data.size()) + " data bytes cannot hold the 4-byte block header";
  return kind.WhyNot(WordAt(data, at), WordAt(data, at + 2));
}

// The blocks of a file: from its first byte; or, where the length field is too small and the
// bytes after the data end the block exactly (or but for the end-of-file mark), that block
// read to its end; or from byte 2, after a number the array begins with, where blocks of one
// size from there fill the data and those from byte 0 do not. Nothing, and why, when none is.
std::optional<Located> Locate(const BlockKind& kind, const BsaveFile& file,
                              const ReadOptions& options, std::string& why_not) {
  const std::span<const std::uint8_t> data = file.data;
  const BlockSize size_of = SizesOf(kind);
  Located located;
  // Kept to the end: should the reading from byte 2 fail as well, this is the reason reported.
  const std::optional<std::string> at_start = WhyNotAt(kind, data, 0);
  if (!at_start) {
    located.sheet = FindSheet(data, size_of, options.stride);
    const BlockPlace& block = located.sheet.blocks.front();
    // The part of the first block that the data do not hold, 0 when the block is whole.
    const std::size_t rest = block.bytes - block.available;
    // With a block of 1000 bytes and 900 of data, rest is 100: the file must have exactly 100
    // bytes after the data, or 101 with the mark at after[100]. The size test before the index
    // keeps that look within the bytes held. A sheet of several blocks is never extended.
    if (rest > 0 && located.sheet.blocks.size() == 1 && rest <= file.after.size() &&
        (file.trailing == rest || (file.trailing == rest + 1 && file.after.size() > rest &&
                                   file.after[rest] == kEndOfFileMark))) {
      // The joined bytes live in the result itself, since the spans handed to Decode later must
      // point at something that outlasts this function.
      located.extended.assign(data.begin(), data.end());
      located.extended.insert(located.extended.end(), file.after.begin(),
                              file.after.begin() + static_cast<std::ptrdiff_t>(rest));
      // The places found before were measured against the short data, so the sheet is found again
      // over the joined bytes.
      located.sheet = FindSheet(located.extended, size_of, options.stride);
      return located;
    }
    // A stride given by the user settles the reading from byte 0 even when the blocks do not fill
    // the data. Otherwise a poor fit stays in `located` as the fallback while byte 2 is tried.
    if (options.stride || Fills(located.sheet, data.size())) return located;
  }
  if (!options.stride && !WhyNotAt(kind, data, 2)) {
    const std::span<const std::uint8_t> after_number = data.subspan(2);
    Sheet sheet = FindSheet(after_number, size_of, std::nullopt);
    // Blocks of one size, as a program keeps a sheet and its count; small headers of
    // several sizes one after another are what numbers of any kind can look like.
    const bool alike =
        std::all_of(sheet.blocks.begin(), sheet.blocks.end(), [&](const BlockPlace& b) {
          return b.width == sheet.blocks.front().width && b.height == sheet.blocks.front().height;
        });
    if (alike && Fills(sheet, after_number.size())) {
      // The sheet was found in a span that began at byte 2; after this each start counts from byte
      // 0 of the data, as Decode and the report in Read use it.
      for (BlockPlace& place : sheet.blocks) place.start += 2;
      located.first = 2;
      located.sheet = std::move(sheet);
      return located;
    }
  }
  // Neither reading held. With a valid header at byte 0, the sheet found there is returned below
  // though it does not fill the data.
  if (at_start) {
    why_not = *at_start;
    return std::nullopt;
  }
  return located;
}

}  // namespace

// A forced mode skips the display memory test and the claim of another kind, but not the header
// checks in Locate.
Identification BlockKind::Identify(const BsaveFile& file, const ReadOptions& options) const {
  if (!options.forced && IsScreenSegment(file.segment))
    return {false, "saved from the display memory at " + Hex(file.segment) +
                       ": a dump of a screen, not GET blocks"};
  std::string why_not;
  const std::optional<Located> located = Locate(*this, file, options, why_not);
  if (!located) return {false, why_not};
  const BlockPlace& block = located->sheet.blocks.front();
  // The place keeps the header's raw width field, not pixels; PixelWidth turns it into pixels.
  const std::uint16_t width_field = static_cast<std::uint16_t>(block.width);
  const std::uint16_t height = static_cast<std::uint16_t>(block.height);
  if (!options.forced)
    if (const auto another = Another(width_field, height)) return {false, *another};
  std::string why = "the block header says " + SizeText(PixelWidth(width_field), height);
  // At 8 bits a pixel a field of 160 means 20 pixels, so both numbers are told; at 1 bit they are
  // equal and this is left out.
  if (PixelWidth(width_field) != width_field)
    why += " (a width field of " + std::to_string(width_field) + " bits)";
  why += ", " + std::to_string(block.bytes) + " bytes";
  if (located->first > 0)
    why += ", after a number, " + std::to_string(WordAt(file.data, 0)) + ", at byte 0";
  if (!located->extended.empty())
    why += "; the length field is too small, and the file holds the rest of the block after it";
  else if (block.bytes > block.available)
    why += ", " + std::to_string(block.bytes - block.available) + " more than the data hold";
  return {true, why};
}

Result<Reading> BlockKind::Read(const BsaveFile& file, const ReadOptions& options) const {
  std::string why_not;
  const std::optional<Located> located = Locate(*this, file, options, why_not);
  if (!located) return Error("not " + std::string(name()) + " blocks: " + why_not);
  // A view into `located` or the file, not a copy: `located` has to stay alive while blocks are
  // decoded.
  const std::span<const std::uint8_t> data =
      located->extended.empty() ? std::span<const std::uint8_t>(file.data) : located->extended;
  const Sheet& sheet = located->sheet;
  Reading reading;
  reading.palette = DefaultPalette(options.cga);
  reading.screen = screen();
  for (const BlockPlace& place : sheet.blocks) {
    Image image{Decode(data, place), place.start, place.bytes, place.bytes - place.available};
    reading.images.push_back(std::move(image));
    // Covers the bytes present, not the block's full size, so a missing tail is not counted as
    // explained.
    reading.explained.push_back({place.start, place.start + place.available});
  }
  const Image& first = reading.images.front();
  reading.missing = first.short_by;
  reading.exact = reading.missing == 0 && Fills(sheet, data.size());

  const std::vector<Image>& images = reading.images;
  const bool several = images.size() > 1;
  if (located->first > 0)
    reading.report.push_back("a number, " + std::to_string(WordAt(file.data, 0)) +
                             ", before the first block: the blocks begin at byte " +
                             std::to_string(located->first));
  if (!located->extended.empty()) {
    reading.report.push_back("the length field says " + std::to_string(file.length) +
                             " bytes, but the block's " + std::to_string(first.bytes) +
                             " follow in the file: the block is read to its end");
    reading.warnings.push_back("the length field says " + std::to_string(file.length) +
                               " bytes, fewer than the block's " + std::to_string(first.bytes) +
                               "; the block is read to its end from the bytes after them");
  }
  // Four equal blocks make one line; three, or four of differing sizes, are listed one by one.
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
  // The end of the last block by its header, which can lie past the end of the data.
  const std::size_t used = images.back().start + images.back().bytes;
  const char* plural = several ? "s" : "";
  if (first.short_by > 0) {
    reading.report.push_back("the data end " + Bytes(first.short_by) +
                             " short of the block: its tail shows as colour 0");
    reading.warnings.push_back("the data end " + Bytes(first.short_by) +
                               " short of the block; its tail is drawn as colour 0");
  } else if (used >= data.size()) {
    // Taking this case first keeps the subtraction below from wrapping round: there, data.size()
    // is greater than `used`. With 410 bytes of data and 404 used, the report says 6 bytes follow.
    reading.report.push_back(std::string("the length matches the block") + plural);
  } else {
    reading.report.push_back(Bytes(data.size() - used) +
                             (data.size() - used == 1 ? " follows " : " follow ") + "the block" +
                             plural +
                             (sheet.stride > 0 && reading.exact ? " (the last one's stride)"
                                                                : " (an array saved whole)"));
  }
  return reading;
}

std::vector<std::string> BlockKind::Uses(std::string_view file_name, const BsaveFile& file,
                                         const Reading& reading, const ReadOptions&) const {
  // Cuts at the last dot; a name without one is kept whole, as rfind then gives npos.
  const std::string_view stem = file_name.substr(0, file_name.rfind('.'));
  // The larger of the two sizes, so the array can hold the whole block even when the data fall
  // short of it.
  return {DimLine(stem, std::max(file.data.size(), reading.images.front().bytes)) +
          " (this file's own array)"};
}

std::uint64_t BlockKind::WrittenBytes(int width, int height) const {
  return BytesOf(width, height);
}

Result<Written> BlockKind::Write(const Picture& picture, Font) const {
  return Written{kArraySegment, kArrayOffset, Encode(picture)};
}

std::vector<std::string> BlockKind::BasicLines(std::string_view file, std::size_t data_bytes,
                                               std::string_view mask) const {
  const std::string stem(file.substr(0, file.rfind('.')));
  const std::string name = ArrayName(stem);
  std::vector<std::string> lines{std::string(screen_statement_), DimLine(stem, data_bytes)};
  // BLOAD's offset counts from the current DEF SEG, so the segment is set first. Both addresses
  // are asked for right at the load, because BASIC can move arrays.
  auto load = [&lines](std::string_view from, const std::string& array) {
    lines.push_back("DEF SEG = VARSEG(" + array + "%(0))");
    lines.push_back("BLOAD \"" + std::string(from) + "\", VARPTR(" + array + "%(0))");
  };
  if (mask.empty()) {
    load(file, name);
    // The bare DEF SEG returns to BASIC's own data segment after the load.
    lines.insert(lines.end(), {"DEF SEG", "PUT (0, 0), " + name + "%, PSET"});
    return lines;
  }
  // The mask is as large as the picture: an array of the same size, named after its file
  // (and told apart should both names make one).
  const std::string mask_stem(mask.substr(0, mask.rfind('.')));
  std::string mask_name = ArrayName(mask_stem);
  // SHIP.BSV and SHIP.MSK share a stem and so an array name; without the M the second load would
  // overwrite the first.
  if (mask_name == name) mask_name += "M";
  lines.push_back(DimLine(mask_name, data_bytes));
  load(mask, mask_name);
  load(file, name);
  // The order matters: AND clears the picture's shape in the background where the mask is 0, then
  // OR lays the picture into it. The other way round, the mask would cut the picture.
  lines.insert(lines.end(),
               {"DEF SEG", "PUT (0, 0), " + mask_name + "%, AND", "PUT (0, 0), " + name + "%, OR"});
  return lines;
}

// The facts are given by position, so their order must follow KindFacts. The number of colours
// comes from the bits, 8 giving 256. The names are kept as views, so the row's text must outlive
// the kind.
PackedBlockKind::PackedBlockKind(const PackedBlockRow& row)
    : BlockKind({row.name,
                 row.title,
                 {row.mode.max_width, row.mode.max_height},
                 row.mode.bits,
                 1 << row.mode.bits,
                 true,
                 row.palette,
                 true},
                row.screen_statement),
      mode_(row.mode),
      narrower_(row.narrower),
      narrower_kind_(row.narrower_kind) {}

std::optional<std::string> PackedBlockKind::Another(std::uint16_t width_field,
                                                    std::uint16_t) const {
  const int width = PixelWidth(width_field);
  // With a limit of 320, a block 320 pixels wide goes to the other kind and one of 321 stays here.
  // The default limit of 0 leaves blocks of any positive width to this kind.
  if (width > narrower_) return std::nullopt;
  return "a block " + std::to_string(width) + " pixels wide fits the " + std::to_string(narrower_) +
         "-pixel screen of " + std::string(narrower_kind_) +
         ", which reads the same bytes as the same pixels";
}

std::optional<std::string> PackedBlockKind::WhyNot(std::uint16_t width_field,
                                                   std::uint16_t height) const {
  return WhyNotAPackedBlock(mode_, width_field, height);
}

// Takes the header's width field, already in bits, where BytesOf takes pixels.
std::size_t PackedBlockKind::SizeOf(std::uint16_t width_field, std::uint16_t height) const {
  return static_cast<std::size_t>(PackedBlockBytes(width_field, height));
}

Picture PackedBlockKind::Decode(std::span<const std::uint8_t> data, const BlockPlace& place) const {
  return DecodePackedBlock(data, place.start, mode_.bits);
}

std::uint64_t PackedBlockKind::BytesOf(int width, int height) const {
  // Pixels become bits here, 20 at 8 bits making 160. Widening before the multiplication keeps a
  // large width from overflowing int.
  return PackedBlockBytes(
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(mode_.bits),
      static_cast<std::uint64_t>(height));
}

std::vector<std::uint8_t> PackedBlockKind::Encode(const Picture& picture) const {
  return EncodePackedBlock(picture, mode_.bits);
}

}  // namespace korvanel::image
