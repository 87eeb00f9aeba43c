#include "image/screen_kind.hpp"

#include <algorithm>
#include <cstdio>

#include "image/block_kind.hpp"
#include "image/packed_block.hpp"

namespace korvanel::image {

std::size_t RowStart(const ScreenLayout& layout, int y) {
  return static_cast<std::size_t>(y % layout.banks) * layout.bank_bytes +
         static_cast<std::size_t>(y / layout.banks) * layout.row_bytes;
}

std::size_t RowsEnd(const ScreenLayout& layout) {
  std::size_t end = 0;
  for (int bank = 0; bank < layout.banks && bank < layout.height; ++bank)
    end = std::max(
        end, RowStart(layout, bank + (layout.height - 1 - bank) / layout.banks * layout.banks) +
                 layout.row_bytes);
  return end;
}

std::string BasicHex(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "&H%04X", value);
  return text;
}

ScreenKind::ScreenKind(const ScreenRow& row)
    : Kind({row.name,
            row.title,
            {row.layout.width, row.layout.height},
            row.layout.bits,
            1 << row.layout.bits,
            false,
            row.palette}),
      layout_(row.layout) {}

Identification ScreenKind::Identify(const BsaveFile& file, const ReadOptions& options) const {
  const ScreenLayout& l = layout();
  const std::size_t bytes = file.data.size();
  if (!options.forced) {
    if (file.segment != l.segment)
      return {false, "a dump of this screen is saved from " + Hex(l.segment) + ", not " +
                         Hex(file.segment)};
    if (file.offset != 0)
      return {false, "saved from offset " + Hex(file.offset) + ", not the start of the screen"};
    if (bytes < l.screen_bytes / 2)
      return {false, std::to_string(bytes) + " bytes are less than half the screen's " +
                         std::to_string(l.screen_bytes)};
  }
  std::string why = "segment " + Hex(file.segment) + " and " + std::to_string(bytes) + " bytes";
  if (bytes == l.screen_bytes)
    why += ": the whole screen";
  else if (bytes >= RowsEnd(l))
    why += ": every row of the " + std::to_string(l.screen_bytes) + "-byte screen";
  else
    why += ", " + std::to_string(l.screen_bytes - bytes) + " short of the screen's " +
           std::to_string(l.screen_bytes);
  return {true, why};
}

Reading ScreenKind::Read(const BsaveFile& file, const ReadOptions& options) const {
  const ScreenLayout& l = layout();
  const std::span<const std::uint8_t> data = file.data;
  Reading reading;
  reading.palette = DefaultPalette(options.cga);
  Image image{Picture(l.width, l.height), 0, l.screen_bytes, 0};
  Picture row(l.width, 1);
  for (int y = 0; y < l.height; ++y) {
    std::fill(row.pixels.begin(), row.pixels.end(), 0);
    UnpackRows(data, RowStart(l, y), l.row_bytes, l.bits, row);
    std::copy(row.pixels.begin(), row.pixels.end(),
              image.picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * l.width);
  }
  const std::size_t rows_per_bank = static_cast<std::size_t>((l.height + l.banks - 1) / l.banks);
  for (int bank = 0; bank < l.banks; ++bank) {
    const std::size_t begin = static_cast<std::size_t>(bank) * l.bank_bytes;
    const std::size_t end = begin + rows_per_bank * l.row_bytes;
    reading.explained.push_back({std::min(begin, data.size()), std::min(end, data.size())});
    reading.missing += end - std::clamp(data.size(), begin, end);
  }
  image.short_by = reading.missing;
  reading.images.push_back(std::move(image));

  reading.report.push_back("screen: " + SizeText(l.width, l.height) + ", " +
                           std::to_string(colours()) + " colours");
  if (reading.missing > 0) {
    reading.report.push_back("the data end " + Bytes(reading.missing) +
                             " short of the screen's rows: they show as colour 0");
    reading.warnings.push_back("the data end " + Bytes(reading.missing) +
                               " short of the screen's rows; they are drawn as colour 0");
  } else if (data.size() > l.screen_bytes) {
    reading.report.push_back(Bytes(data.size() - l.screen_bytes) +
                             (data.size() - l.screen_bytes == 1 ? " follows " : " follow ") +
                             "the screen's " + std::to_string(l.screen_bytes));
  } else if (data.size() < l.screen_bytes) {
    reading.report.push_back("the data hold every row; the " +
                             std::to_string(l.screen_bytes - data.size()) +
                             " bytes they lack are past the rows' end");
  } else {
    reading.report.push_back("the length matches the screen");
  }
  return reading;
}

std::vector<std::string> ScreenKind::Uses(std::string_view file_name, const BsaveFile&,
                                          const Reading&, const ReadOptions&) const {
  std::string line = "to load it: ";
  for (const std::string& part : BasicLines(file_name, layout().screen_bytes))
    line += (line.ends_with(": ") ? "" : ": ") + part;
  return {line};
}

std::uint64_t ScreenKind::WrittenBytes(int, int) const {
  return layout().screen_bytes;
}

std::optional<Written> ScreenKind::Write(const Picture& picture, Font) const {
  const ScreenLayout& l = layout();
  Written written{l.segment, 0, std::vector<std::uint8_t>(l.screen_bytes, 0)};
  for (int y = 0; y < picture.height && y < l.height; ++y)
    PackRow(picture, y, l.bits,
            std::span<std::uint8_t>(written.data).subspan(RowStart(l, y), l.row_bytes));
  return written;
}

std::vector<std::string> ScreenKind::BasicLines(std::string_view file, std::size_t) const {
  return {std::string(layout().statement), "DEF SEG = " + BasicHex(layout().segment),
          "BLOAD \"" + std::string(file) + "\", 0", "DEF SEG"};
}

}  // namespace korvanel::image
