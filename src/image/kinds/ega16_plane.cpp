// One bit plane of the 16-colour screen in a file of its own (planes.hpp): rows of 80 bytes,
// 640 one-bit pixels each, saved from A000 while the plane was chosen; at most 819 rows,
// as many as a plane's 64 KB holds.
#include <algorithm>

#include "image/block_kind.hpp"
#include "image/kinds/kinds.hpp"
#include "image/packed_block.hpp"
#include "image/planes.hpp"
#include "image/screen_kind.hpp"

namespace korvanel::image {

namespace {

constexpr std::uint16_t kPlaneSegment = 0xA000;
constexpr std::size_t kRowBytes = 80;
// 819 * 80 = 65520 bytes; one more row would need 65600, past the 65536 of a plane.
constexpr int kMostRows = 819;

// Treats the file as a run of 80-byte rows within one plane. From gives the run's start, Rows
// turns start and length into first and last row, and Identify, Read and Uses all build on these
// two, so they agree on where the data lie.
class Ega16Plane final : public Kind {
 public:
  Ega16Plane()
      : Kind({"ega16-plane", "a bit plane of the 640-pixel 16-colour screen (A000, 80 bytes a row)",
              kEgaScreen, 1, 2, false, ModeColours::kCgaTwo, false, kPlaneSegment}) {}

  Identification Identify(const BsaveFile& file, const ReadOptions& options) const override {
    const std::size_t bytes = file.data.size();
    // Forcing the kind skips the tests of segment, alignment and length, but the row range below
    // is still checked.
    if (!options.forced) {
      if (file.segment != kPlaneSegment)
        return {false,
                "a plane is saved from " + Hex(kPlaneSegment) + ", not " + Hex(file.segment)};
      // Offset 1440 is 18 * 80 and passes as the start of row 18; 1450 is refused.
      if (file.offset % kRowBytes != 0)
        return {false, "saved from offset " + Hex(file.offset) +
                           ", not the start of a plane's row of 80 bytes"};
      if (bytes < kRowBytes)
        return {false, std::to_string(bytes) + " bytes are less than a plane's row of 80"};
    }
    const RowsHeld held = Rows(file);
    if (held.first < 0 || held.last >= kMostRows)
      return {false, std::to_string(bytes) + " bytes from offset " + Hex(file.offset) +
                         " reach past the 819 rows of 80 bytes that a plane holds"};
    return {true, "segment " + Hex(file.segment) + " and " + std::to_string(bytes) + " bytes: " +
                      RowsText(held) + " of 80 bytes, one bit plane of the " + "640-wide screen"};
  }

  Result<Reading> Read(const BsaveFile& file, const ReadOptions&) const override {
    const std::span<const std::uint8_t> data = file.data;
    const RowsHeld held = Rows(file);
    if (held.first < 0) return Error("no row of a plane in the data");
    const std::size_t from = From(file);
    // Both ends count, hence the + 1; the last row is held to 818 even if the data reach further.
    const int rows = std::min(held.last, kMostRows - 1) - held.first + 1;
    Reading reading;
    reading.palette = DefaultPalette({});
    // Rows that end below the EGA screen's height can only be from the taller 640x480 mode.
    reading.screen = held.first + rows > kEgaScreen.height ? ScreenShape{640, 480} : kEgaScreen;
    Image image{Picture(640, rows), 0, data.size(), 0, 0, held.first};
    // The rows as a block's: a first row begun before the data starts with its pixels of 0.
    const std::size_t first_row = static_cast<std::size_t>(held.first) * kRowBytes;
    std::vector<std::uint8_t> rows_bytes(static_cast<std::size_t>(rows) * kRowBytes, 0);
    // Shifts the data to their place in the first row: with held.first 18 and from 1450, first_row
    // is 1440 and data[0] lands at index 10. The second condition drops whatever lies beyond the
    // last row.
    for (std::size_t i = 0; i < data.size() && from + i - first_row < rows_bytes.size(); ++i)
      rows_bytes[from + i - first_row] = data[i];
    UnpackRows(rows_bytes, 0, kRowBytes, 1, image.picture);
    // Counts the data bytes that found a place: the end of the last row less the start of the
    // data. Any beyond that make the reading inexact and are reported below.
    const std::size_t read = std::min(data.size(), first_row + rows_bytes.size() - from);
    reading.explained.push_back({0, read});
    reading.exact = read == data.size();
    reading.images.push_back(std::move(image));
    reading.report.push_back(
        "plane: 640x" + std::to_string(rows) + (held.first > 0 ? " from " : "") +
        (held.first > 0 ? RowsText(held) : std::string()) +
        ", a bit a pixel, drawn in two colours; topng and view join the four planes' files, " +
        "NAME.BP0 to NAME.BP3, given together, into the 16-colour picture");
    reading.brief = "one plane";
    if (read < data.size())
      reading.report.push_back(Bytes(data.size() - read) + " follow the plane's rows");
    return reading;
  }

  // Builds one BASIC line that sets the screen mode, selects the plane through the sequencer's map
  // mask and then loads the file. The OUTs must come before BLOAD, because the mask decides which
  // planes the memory writes reach.
  std::vector<std::string> Uses(std::string_view file_name, const BsaveFile& file,
                                const Reading& reading, const ReadOptions&) const override {
    const int plane = PlaneOfName(file_name);
    const bool tall = reading.screen.height > kEgaScreen.height;
    return {
        "to load it: " + std::string(tall ? "SCREEN 12" : "SCREEN 9") +
        ": OUT &H3C4, 2: OUT &H3C5, " +
        (plane < 0 ? std::string("1 (the map mask: 1, 2, 4 or 8 for plane 0 to 3)")
                   : std::to_string(1 << plane) + " (the map mask of plane " +
                         std::to_string(plane) + ")") +
        ": DEF SEG = &HA000: BLOAD \"" + std::string(file_name) + "\", " +
        (From(file) == 0 ? std::string("0") : BasicHex(static_cast<std::uint16_t>(From(file)))) +
        ": DEF SEG"};
  }
  std::uint64_t WrittenBytes(int, int) const override { return 0; }
  Result<Written> Write(const Picture&, Font) const override { return NotMadeFromPictures(); }
  std::vector<std::string> BasicLines(std::string_view, std::size_t,
                                      std::string_view) const override {
    return {};
  }

 private:
  // An offset counts as a place in the plane only together with the plane's segment. A forced file
  // from another segment is laid out from row 0.
  static std::size_t From(const BsaveFile& file) {
    return file.segment == kPlaneSegment ? file.offset : 0;
  }
  // Offers one row more than a plane holds, so that data running too far can show up as row 819,
  // which Identify refuses.
  static RowsHeld Rows(const BsaveFile& file) {
    return HeldRows(From(file), file.data.size(), kMostRows + 1, kRowBytes,
                    [](int y) { return static_cast<std::size_t>(y) * kRowBytes; });
  }
  // Both ends are included: 0 to 99 reads "100 rows", while 18 to 79 reads "rows 18 to 79".
  static std::string RowsText(const RowsHeld& held) {
    const int rows = held.last - held.first + 1;
    return held.first == 0
               ? std::to_string(rows) + " rows"
               : "rows " + std::to_string(held.first) + " to " + std::to_string(held.last);
  }
};

}  // namespace

const Kind& Ega16PlaneKind() {
  static const Ega16Plane kind;
  return kind;
}

}  // namespace korvanel::image
