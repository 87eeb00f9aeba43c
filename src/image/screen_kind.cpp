/*
 * Recognises BSAVE dumps of one screen layout, decodes them into a picture, and packs a picture
 * back into display memory. The data are first given an address counted from the start of the
 * screen's memory, and the rows that stretch touches are worked out from it. Identify judges by
 * those rows and the length; Read repeats the placement itself, so it does not depend on Identify
 * having run. Reading and writing both take a row's address from RowStart, which alone knows the
 * order of the banks. The methods leave the object unchanged and share only its layout.
 */
#include "image/screen_kind.hpp"

#include <algorithm>

#include "image/block_kind.hpp"
#include "image/number_text.hpp"
#include "image/packed_block.hpp"

namespace korvanel::image {

namespace {

// Where a dump's data lie in the screen's memory: from its offset when saved from the
// screen's segment, from the start when it is a copy kept elsewhere.
std::size_t DataFrom(const ScreenLayout& l, const BsaveFile& file) {
  return file.segment == l.segment ? file.offset : 0;
}

// The colour of pixel x of the row that begins at `row` in memory; memory the data do not
// hold reads as 0.
std::uint8_t PixelAt(const ScreenLayout& l, std::span<const std::uint8_t> data, std::size_t from,
                     std::size_t row, int x) {
  // Addresses count from the start of the screen's memory, so `from` comes off before indexing.
  // Testing at >= from first keeps the unsigned subtraction from wrapping for memory before the
  // data.
  auto byte = [&](std::size_t at) -> unsigned {
    return at >= from && at - from < data.size() ? data[at - from] : 0u;
  };
  if (l.byte_pairs) {
    // Pixel 10 lies in the second pair, at row + 2, under shift 5: that bit of the even byte is
    // the colour's low bit, that of the odd byte its high bit.
    const std::size_t at = row + static_cast<std::size_t>(x / 8) * 2;
    const int shift = 7 - x % 8;
    return static_cast<std::uint8_t>((byte(at) >> shift & 1) | (byte(at + 1) >> shift & 1) << 1);
  }
  const int per_byte = 8 / l.bits;
  const std::size_t at = row + static_cast<std::size_t>(x / per_byte);
  // The leftmost pixel sits in the highest bits. At 2 bits, pixel 5 is in byte 1 of the row,
  // shifted down by 8 - 2 - 1 * 2 = 4 and masked with 3.
  return static_cast<std::uint8_t>(byte(at) >> (8 - l.bits - x % per_byte * l.bits) &
                                   ((1u << l.bits) - 1));
}

// One row of a picture into the memory of its screen, which `row` spans.
void PutRow(const ScreenLayout& l, const Picture& picture, int y, std::span<std::uint8_t> row) {
  if (!l.byte_pairs) {
    PackRow(picture, y, l.bits, row);
    return;
  }
  // Bits are only ever set here, never cleared, so the row must arrive zeroed, as Write hands it
  // over. Colour bits above the lowest two are dropped.
  for (int x = 0; x < picture.width; ++x) {
    const std::size_t at = static_cast<std::size_t>(x / 8) * 2;
    const auto bit = static_cast<std::uint8_t>(0x80 >> x % 8);
    if (picture.at(x, y) & 1) row[at] |= bit;
    if (picture.at(x, y) & 2) row[at + 1] |= bit;
  }
}

std::string RowsText(int first, int last) {
  return first == last ? "row " + std::to_string(first)
                       : "rows " + std::to_string(first) + " to " + std::to_string(last);
}

}  // namespace

std::size_t RowStart(const ScreenLayout& layout, int y) {
  // With two banks 8192 bytes apart and rows of 80 bytes, row 5 is the third row of bank 1: 8192 +
  // 2 * 80 = 8352.
  return static_cast<std::size_t>(y % layout.banks) * layout.bank_bytes +
         static_cast<std::size_t>(y / layout.banks) * layout.row_bytes;
}

std::size_t RowsEnd(const ScreenLayout& layout) {
  std::size_t end = 0;
  // Takes the last row of each bank, since the highest-numbered row need not reach furthest: of
  // 201 rows in two banks, row 200 is back in bank 0. For 200 rows of 80 bytes the last rows are
  // 198 and 199, and row 199 ends at 8192 + 99 * 80 + 80 = 16192. Banks beyond the height hold no
  // row and are left out.
  for (int bank = 0; bank < layout.banks && bank < layout.height; ++bank)
    end = std::max(
        end, RowStart(layout, bank + (layout.height - 1 - bank) / layout.banks * layout.banks) +
                 layout.row_bytes);
  return end;
}

std::string BasicHex(std::uint16_t value) {
  return "&H" + HexDigits(value, 4);
}

RowsHeld HeldRows(std::size_t from, std::size_t size, int rows, std::size_t row_bytes,
                  const std::function<std::size_t(int)>& row_start) {
  RowsHeld held;
  const std::size_t to = from + size;
  // First and last go by row number, not by address: in a banked layout the stretch may skip rows
  // between them. The second pass therefore needs both ends settled before it can count what is
  // lacking.
  for (int y = 0; y < rows; ++y) {
    const std::size_t start = row_start(y), end = start + row_bytes;
    if (end <= from || start >= to) continue;
    if (held.first < 0) held.first = y;
    held.last = y;
  }
  // When no row was found, last is still -1 and this loop does not run.
  for (int y = std::max(held.first, 0); y <= held.last; ++y) {
    const std::size_t start = row_start(y), end = start + row_bytes;
    // What of the row lies outside [from, to), less its head before `from` (the part begins
    // there) and its tail after `to` (it ends there).
    const std::size_t inside = std::clamp(to, start, end) - std::clamp(from, start, end);
    // A row wholly outside the stretch has both clamps on the same edge, so all of it is lacking.
    // For a row at 80 to 160 and data from 100 onwards, 20 bytes lie outside, and the next test
    // takes those 20 off again.
    std::size_t lacking = row_bytes - inside;
    if (start < from && from < end) lacking -= from - start;
    if (start < to && to < end) lacking -= end - to;
    held.lacking += lacking;
  }
  return held;
}

// Size, depth, colour count and segment passed to the base all come from the same layout that
// places the rows. The colour count follows from the depth: 2 bits give 4 colours, 8 bits 256.
ScreenKind::ScreenKind(const ScreenRow& row)
    : Kind({row.name,
            row.title,
            {row.layout.width, row.layout.height},
            row.layout.bits,
            1 << row.layout.bits,
            false,
            row.palette,
            !row.layout.byte_pairs,
            row.layout.segment}),
      layout_(row.layout) {}

Identification ScreenKind::Identify(const BsaveFile& file, const ReadOptions& options) const {
  const ScreenLayout& l = layout();
  const std::size_t bytes = file.data.size();
  const std::size_t from = DataFrom(l, file);
  const RowsHeld held =
      HeldRows(from, bytes, l.height, l.row_bytes, [&l](int y) { return RowStart(l, y); });
  const std::string saved =
      std::to_string(bytes) + " bytes from " + Hex(file.segment) + ":" + Hex(file.offset).substr(2);
  // The one refusal that options.forced does not lift, since Read would have no row to draw.
  if (held.first < 0)
    return {false, saved + " hold no row of the screen, whose rows end at byte " +
                       std::to_string(RowsEnd(l))};
  // A copy kept elsewhere has no address on the screen, so only its length can speak for it: at
  // least to the end of the rows, at most the full screen. For a 16384-byte screen whose rows end
  // at 16192, both of those lengths pass.
  if (file.segment != l.segment) {
    if (!options.forced && (bytes < RowsEnd(l) || bytes > l.screen_bytes))
      return {false, "a dump of this screen is saved from " + Hex(l.segment) + " or, from " +
                         Hex(file.segment) + ", holds the whole screen's " +
                         std::to_string(l.screen_bytes) + " bytes, not " + std::to_string(bytes)};
    return {true, "saved from " + Hex(file.segment) + ", not the screen's " + Hex(l.segment) +
                      ", with " + std::to_string(bytes) +
                      " bytes: the whole screen, kept elsewhere"};
  }
  if (!options.forced && bytes < l.row_bytes)
    return {false,
            saved + " are less than one of the screen's rows of " + std::to_string(l.row_bytes)};
  // The rows of a part of a banked screen would lie every second or fourth row: a dump of
  // one is saved from its start into its last bank.
  if (!options.forced && l.banks > 1 &&
      (from != 0 || bytes <= static_cast<std::size_t>(l.banks - 1) * l.bank_bytes))
    return {false, saved + " do not reach from its start into the last of the screen's " +
                       std::to_string(l.banks) + " banks of rows, at " +
                       Hex(static_cast<std::uint16_t>((l.banks - 1) * l.bank_bytes))};
  std::string why = "segment " + Hex(file.segment);
  if (from != 0) why += ", offset " + Hex(file.offset);
  why += " and " + std::to_string(bytes) + " bytes";
  // The cases go from strict to loose, so their order matters. For rows ending at 16192 in a
  // 16384-byte screen with two banks, data from the start with 16384 bytes are the whole, 16192
  // hold every row, 16150 still touch the last row but are 234 short, and 16000 stop before it.
  if (from == 0 && bytes == l.screen_bytes)
    why += ": the whole screen";
  else if (from == 0 && bytes >= RowsEnd(l))
    why += ": every row of the " + std::to_string(l.screen_bytes) + "-byte screen";
  else if (held.first == 0 && held.last == l.height - 1)
    why += ", " + std::to_string(l.screen_bytes - bytes) + " short of the screen's " +
           std::to_string(l.screen_bytes);
  else
    why += ": " + RowsText(held.first, held.last) + " of the screen's " + std::to_string(l.height);
  return {true, why};
}

Result<Reading> ScreenKind::Read(const BsaveFile& file, const ReadOptions& options) const {
  const ScreenLayout& l = layout();
  const std::span<const std::uint8_t> data = file.data;
  const std::size_t from = DataFrom(l, file), to = from + data.size();
  const auto row_start = [&l](int y) { return RowStart(l, y); };
  RowsHeld held = HeldRows(from, data.size(), l.height, l.row_bytes, row_start);
  if (held.first < 0) return Error("no row of the screen in the data");
  // Saved from its start and into its last bank, a dump is the whole screen, however short:
  // the rows it lacks are lacking.
  const bool whole =
      (l.banks > 1 && from == 0 && to > static_cast<std::size_t>(l.banks - 1) * l.bank_bytes) ||
      (held.first == 0 && held.last == l.height - 1);
  // Counted afresh because HeldRows forgives a cut head or tail, which in a whole screen is a real
  // loss. If row 199 spans 16112 to 16192 and the data end at 16150, HeldRows reports nothing
  // lacking there, while this counts 42 bytes.
  if (whole) {
    held.first = 0;
    held.last = l.height - 1;
    held.lacking = 0;
    for (int y = 0; y < l.height; ++y) {
      const std::size_t start = RowStart(l, y), end = start + l.row_bytes;
      held.lacking += l.row_bytes - (std::clamp(to, start, end) - std::clamp(from, start, end));
    }
  }
  const int rows = held.last - held.first + 1;
  Reading reading;
  reading.palette = DefaultPalette(options.cga);
  reading.screen = screen();
  Image image{Picture(l.width, rows), 0, l.screen_bytes, held.lacking, 0, held.first};
  for (int y = 0; y < rows; ++y) {
    // The picture holds just the rows from held.first on, so its row 0 is that row of the screen.
    const std::size_t start = RowStart(l, held.first + y);
    for (int x = 0; x < l.width; ++x) image.picture.at(x, y) = PixelAt(l, data, from, start, x);
    // From here positions are offsets into the data, no longer screen addresses. A row the data do
    // not touch clamps to an empty span and is skipped.
    const std::size_t begin = std::clamp(start, from, to) - from;
    const std::size_t end = std::clamp(start + l.row_bytes, from, to) - from;
    if (begin == end) continue;
    // Rows that follow each other in the data merge into one span, as in a layout of one bank.
    // With several banks, neighbouring rows lie a bank apart and keep spans of their own.
    if (!reading.explained.empty() && reading.explained.back().end == begin)
      reading.explained.back().end = end;
    else
      reading.explained.push_back({begin, end});
  }
  reading.missing = held.lacking;
  std::size_t read = 0;
  for (const Span& span : reading.explained) read += span.end - span.begin;
  // A full screen may hold bytes that belong to no row: 200 rows of 80 bytes use 16000 of 16384.
  // Comparing with the bytes read alone would deny such a dump its exactness, hence the second
  // test.
  reading.exact = reading.missing == 0 &&
                  (read == data.size() || (whole && from == 0 && data.size() == l.screen_bytes));
  reading.images.push_back(std::move(image));

  // Both tests are needed: with one bank, a dump from offset 8 can touch the first and last rows
  // and so count as whole, yet lack the first 8 bytes.
  if (!whole || from != 0) {
    reading.brief = RowsText(held.first, held.last) + " of " + std::to_string(l.height);
    reading.report.push_back("part of the screen: " + RowsText(held.first, held.last) + " (" +
                             std::to_string(rows) + " of its " + std::to_string(l.height) + "), " +
                             std::to_string(colours()) +
                             " colours; topng draws those rows, with --whole-screen the "
                             "screen with the rest colour 0");
  } else {
    reading.report.push_back("screen: " + SizeText(l.width, l.height) + ", " +
                             std::to_string(colours()) + " colours");
  }
  if (reading.missing > 0) {
    reading.report.push_back("the data lack " + Bytes(reading.missing) +
                             " of the rows they reach: those show as colour 0");
    reading.warnings.push_back("the data lack " + Bytes(reading.missing) +
                               " of the screen's rows; they are drawn as colour 0");
  } else if (whole && from == 0) {
    // Nothing is missing at this point and the data begin at 0, so they reach at least the end of
    // the rows; a shorter length than the screen's can only lack the unused bytes after it.
    if (data.size() > l.screen_bytes)
      reading.report.push_back(Bytes(data.size() - l.screen_bytes) +
                               (data.size() - l.screen_bytes == 1 ? " follows " : " follow ") +
                               "the screen's " + std::to_string(l.screen_bytes));
    else if (data.size() < l.screen_bytes)
      reading.report.push_back("the data hold every row; the " +
                               std::to_string(l.screen_bytes - data.size()) +
                               " bytes they lack are past the rows' end");
    else
      reading.report.push_back("the length matches the screen");
  } else if (read < data.size()) {
    reading.report.push_back(Bytes(data.size() - read) +
                             (data.size() - read == 1 ? " follows " : " follow ") + "its rows");
  } else {
    reading.report.push_back("the length matches the rows");
  }
  return reading;
}

std::vector<std::string> ScreenKind::Uses(std::string_view file_name, const BsaveFile& file,
                                          const Reading&, const ReadOptions&) const {
  // The offset of a copy belongs to the segment it was kept in and means nothing on the screen, so
  // a copy is loaded at 0.
  const std::uint16_t at = file.segment == layout().segment ? file.offset : 0;
  return {"to load it: " + std::string(layout().statement) +
          ": DEF SEG = " + BasicHex(layout().segment) + ": BLOAD \"" + std::string(file_name) +
          "\", " + (at == 0 ? std::string("0") : BasicHex(at)) + ": DEF SEG"};
}

// The picture's size plays no part, because Write fills a buffer of the whole screen whatever it
// is given.
std::uint64_t ScreenKind::WrittenBytes(int, int) const {
  return layout().screen_bytes;
}

Result<Written> ScreenKind::Write(const Picture& picture, Font) const {
  const ScreenLayout& l = layout();
  // Starting from zeros leaves the gaps between banks and any rows below a shorter picture at
  // colour 0. Rows beyond the screen's height are dropped.
  Written written{l.segment, 0, std::vector<std::uint8_t>(l.screen_bytes, 0)};
  for (int y = 0; y < picture.height && y < l.height; ++y)
    PutRow(l, picture, y,
           std::span<std::uint8_t>(written.data).subspan(RowStart(l, y), l.row_bytes));
  return written;
}

std::vector<std::string> ScreenKind::BasicLines(std::string_view file, std::size_t,
                                                std::string_view) const {
  // The mode is set before BLOAD, as changing it afterwards would clear the picture. Offset 0
  // matches the data of Write, which begin with the screen's first byte, and the bare DEF SEG
  // returns BASIC to its own data segment.
  return {std::string(layout().statement), "DEF SEG = " + BasicHex(layout().segment),
          "BLOAD \"" + std::string(file) + "\", 0", "DEF SEG"};
}

}  // namespace korvanel::image
