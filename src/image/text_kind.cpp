/*
 * Recognises dumps of text screens, draws them as pictures with a font of 14 bytes a character,
 * and turns pictures back into character and attribute bytes. Identify and Read both take the
 * layout of pages from PagesOf and the rows present from PageRows, so they agree on where each
 * page lies. Read takes it that Identify has accepted the file: it tests no statistics itself and
 * needs at least one page with a row. Write goes the other way, searching the font cell by cell
 * through NearestCell for what DrawCell would have drawn. The only state a kind adds here is its
 * number of columns.
 */
#include "image/text_kind.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "image/block_kind.hpp"
#include "image/palettes.hpp"
#include "image/screen_kind.hpp"
#include "image/small_sort.hpp"

namespace korvanel::image {

namespace {

// Also the distance in bytes from one glyph of the font to the next; 25 rows of 14 lines give a
// picture 350 high.
constexpr int kCellHeight = 14;
constexpr std::uint16_t kColourText = 0xB800;
constexpr std::uint16_t kMonochromeText = 0xB000;
constexpr std::uint8_t kBlack = 0, kGrey = 7, kWhite = 15;

std::uint8_t GlyphRow(Font font, std::uint8_t character, int y) {
  return font[static_cast<std::size_t>(character) * kCellHeight + static_cast<std::size_t>(y)];
}

// The colours a monochrome display shows a cell in, and whether it is underlined.
struct MonochromeLook {
  std::uint8_t fg, bg;
  bool underline;
};
// The mask 0x77 leaves out the bright bit and bit 7, so 0x08 and 0x80 are as blank as 0x00, and
// 0xF8 is black on grey like 0x70. Whatever is neither case is on black: 0x09 comes out bright and
// underlined.
MonochromeLook Monochrome(std::uint8_t attribute) {
  const std::uint8_t bright = attribute & 0x08 ? kWhite : kGrey;
  switch (attribute & 0x77) {
    case 0x00:
      return {kBlack, kBlack, false};
    case 0x70:
      return {kBlack, kGrey, false};
    default:
      return {bright, kBlack, (attribute & 0x07) == 0x01};
  }
}

void DrawCell(Picture& picture, Font font, int column, int row, std::uint8_t character,
              std::uint8_t attribute, bool monochrome) {
  std::uint8_t fg = attribute & 0x0F;
  // Bit 7 is dropped, so 0x9F draws just as 0x1F does: colour 15 on colour 1.
  std::uint8_t bg = (attribute >> 4) & 0x07;
  bool underline = false;
  if (monochrome) {
    const MonochromeLook look = Monochrome(attribute);
    fg = look.fg;
    bg = look.bg;
    underline = look.underline;
  }
  for (int y = 0; y < kCellHeight; ++y) {
    const std::uint8_t bits = underline && y == 12 ? 0xFF : GlyphRow(font, character, y);
    for (int x = 0; x < 8; ++x)
      picture.at(column * 8 + x, row * kCellHeight + y) = bits & (0x80 >> x) ? fg : bg;
  }
}

// The character and attribute that draw a cell of the picture most nearly.
std::pair<std::uint8_t, std::uint8_t> NearestCell(const Picture& picture, Font font, int column,
                                                  int row) {
  // A cell has 112 pixels; the mask by 15 keeps each index inside the array.
  std::array<int, 16> count{};
  for (int y = 0; y < kCellHeight; ++y)
    for (int x = 0; x < 8; ++x) ++count[picture.at(column * 8 + x, row * kCellHeight + y) & 15];
  std::array<int, 16> order{};
  for (int i = 0; i < 16; ++i) order[static_cast<std::size_t>(i)] = i;
  // The order starts ascending, so that under a stable sort colours with equal counts stay lowest
  // first and the result does not vary.
  StableSortFew(order.begin(), order.end(), [&](int a, int b) {
    return count[static_cast<std::size_t>(a)] > count[static_cast<std::size_t>(b)];
  });
  // When the second colour has no pixels, b becomes a, which marks a cell of one colour.
  const int a = order[0], b = count[static_cast<std::size_t>(order[1])] > 0 ? order[1] : a;
  if (a == b) {
    // With foreground and background alike the glyph cannot be seen, so a cell all in colour 1
    // becomes a space with 0x11. From 8 up a colour does not fit the background's three bits.
    if (a < 8) return {' ', static_cast<std::uint8_t>(a << 4 | a)};
    return {0xDB, static_cast<std::uint8_t>(a)};  // the full block in the bright colour
  }
  // Foreground and background tried both ways round; the background is one of 0-7.
  struct Choice {
    int fg, bg;
  };
  std::array<Choice, 2> choices{{{a, b}, {b, a}}};
  // Higher than any real miss, which is at most 112, so it still stands after the loop only if
  // both choices were skipped.
  int best_miss = 1 << 30;
  std::pair<std::uint8_t, std::uint8_t> best{' ', 0x07};
  for (Choice choice : choices) {
    if (choice.bg >= 8) continue;
    // The glyph wished for, a bit set where the pixel has the foreground colour. Pixels of a third
    // colour therefore count as background.
    std::array<std::uint8_t, kCellHeight> want{};
    for (int y = 0; y < kCellHeight; ++y)
      for (int x = 0; x < 8; ++x)
        if (picture.at(column * 8 + x, row * kCellHeight + y) == choice.fg)
          want[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
    for (int character = 0; character < 256; ++character) {
      int miss = 0;
      // Counting stops once this character can no longer beat the best. After an exact match no
      // later one replaces it, so among equal glyphs the lowest code wins: the look is kept, not
      // necessarily the code the text had.
      for (int y = 0; y < kCellHeight && miss < best_miss; ++y)
        miss += std::popcount(
            static_cast<unsigned>(want[static_cast<std::size_t>(y)] ^
                                  GlyphRow(font, static_cast<std::uint8_t>(character), y)));
      if (miss < best_miss) {
        best_miss = miss;
        best = {static_cast<std::uint8_t>(character),
                static_cast<std::uint8_t>(choice.bg << 4 | choice.fg)};
      }
    }
  }
  // For colours 14 and 12, say, the cell becomes solid in the more common one and the other is
  // lost.
  if (best_miss == 1 << 30)  // neither colour can be a background
    return {0xDB, static_cast<std::uint8_t>(a)};
  return best;
}

}  // namespace

TextScreenKind::TextScreenKind(const TextRow& row)
    : Kind({row.name,
            row.title,
            {row.columns * 8, kRows * kCellHeight},
            8,
            16,
            false,
            ModeColours::kEga,
            false,
            0xB800}),
      columns_(row.columns) {}

namespace {

// Pages and parts of pages are text only where their attributes take at most this many
// values: text screens use a few colours, and the bytes of a picture many.
constexpr std::size_t kMostTextColours = 24;

bool IsTextSegment(std::uint16_t segment) {
  return segment == kColourText || segment == kMonochromeText;
}

// How a dump's pages lie: where the data begin in the display memory's pages and how far
// apart the pages are.
struct Pages {
  // A byte at place n of the display memory is data[n - from]. The stride is divided by, so it
  // must not be zero.
  std::size_t from = 0, stride = 0;
};

// Saved from a text screen's segment the data lie at their offset in its memory, its pages
// 4 KB apart (2 KB at 40 columns), unless they are whole pages one after another (8000
// bytes, say: two pages kept so, which the memory's pages would cut short). From elsewhere,
// a length of whole pages is no evidence (arrays of 4000 bytes are common), and only --mode
// reads them, as pages one after another or as the memory holds them.
std::optional<Pages> PagesOf(const TextScreenKind& kind, const BsaveFile& file, bool forced) {
  const std::size_t bytes = file.data.size(), page = kind.screen_bytes();
  const std::size_t stride = kind.page_stride();
  const bool screen = IsTextSegment(file.segment);
  if (!screen && !forced) return std::nullopt;
  const std::size_t from = screen ? file.offset : 0;
  // At 80 columns a page is 4000 bytes and the stride 4096: 8096 or 8192 bytes fit the memory's
  // layout and end the search, while 8000 gives pages 4000 apart. Data that begin at another
  // offset keep the memory's stride.
  for (std::size_t pages = 2; pages <= TextScreenKind::kMostPages && from == 0; ++pages) {
    if (bytes == (pages - 1) * stride + page || bytes == pages * stride) break;
    if (bytes == pages * page) return Pages{0, page};
  }
  return Pages{from, stride};
}

// The rows of page p that the data hold.
RowsHeld PageRows(const TextScreenKind& kind, const Pages& pages, std::size_t bytes,
                  std::size_t p) {
  const std::size_t row_bytes = static_cast<std::size_t>(kind.columns()) * 2;
  // The lambda counts places as pages.from does: with 80 columns and pages 4096 apart, row 3 of
  // page 1 starts at 4096 + 480 = 4576. Callers take a negative first row to mean that none is
  // held.
  return HeldRows(pages.from, bytes, TextScreenKind::kRows, row_bytes, [&](int y) {
    return p * pages.stride + static_cast<std::size_t>(y) * row_bytes;
  });
}

std::string RowsOf(int first, int last) {
  return first == last ? "row " + std::to_string(first)
                       : "rows " + std::to_string(first) + " to " + std::to_string(last);
}

}  // namespace

Identification TextScreenKind::Identify(const BsaveFile& file, const ReadOptions& options) const {
  const std::size_t bytes = file.data.size();
  if (options.font.size() < kFontBytes) return {false, "no font was given to draw its cells in"};
  const std::optional<Pages> pages = PagesOf(*this, file, options.forced);
  if (!pages)
    return {false, "a text screen is saved from 0xB800 or 0xB000, not " + Hex(file.segment)};
  const std::size_t row_bytes = static_cast<std::size_t>(columns()) * 2;
  const std::size_t first_page = pages->from / pages->stride;
  if (first_page >= kMostPages || PageRows(*this, *pages, bytes, first_page).first < 0 ||
      (!options.forced && bytes < row_bytes))
    return {false, std::to_string(bytes) + " bytes from offset " + Hex(file.offset) +
                       " hold no row of " + std::to_string(columns()) + " cells of a text page"};
  // The page of the last byte, not of the one after it: 4096 bytes from 0 end on page 0.
  const std::size_t last_page = (pages->from + bytes - 1) / pages->stride;
  // One page from the start is known by its length; pages and parts of one have only their
  // cells to show it: characters of many kinds in a few colours, where the bytes of a
  // picture, read as cells, take as many values in one as in the other.
  const bool one_page =
      pages->from == 0 && bytes >= screen_bytes() / 2 && bytes <= screen_bytes() + 192;
  // At 80 columns, 2000 to 4192 bytes from offset 0 skip this test. Otherwise one page that fails
  // it refuses the whole file.
  if (!options.forced && !one_page)
    for (std::size_t p = first_page; p <= std::min(last_page, kMostPages - 1); ++p) {
      // Index 0 is for characters, 1 for attributes, chosen by the place in the display memory and
      // not in the data. Pages start at even places, so the two stay apart even when the data
      // begin at an odd offset.
      std::array<std::array<bool, 256>, 2> seen{};
      std::array<std::size_t, 2> values{};
      const std::size_t begin = std::max(pages->from, p * pages->stride);
      // Only the page's cells count; the 96 bytes between 4000 and 4096 could hold anything and
      // would spoil the tally.
      const std::size_t end = std::min(pages->from + bytes, p * pages->stride + screen_bytes());
      for (std::size_t at = begin; at < end; ++at) {
        const std::uint8_t byte = file.data[at - pages->from];
        if (!seen[at & 1][byte]) {
          seen[at & 1][byte] = true;
          ++values[at & 1];
        }
      }
      // Ten attribute values need at least 15 character values: 14 fail, as 28 < 30. In whole
      // numbers this avoids rounding the half.
      if (values[1] > kMostTextColours || values[0] * 2 < values[1] * 3)
        return {false, "page " + std::to_string(p) + "'s characters take " +
                           std::to_string(values[0]) + " values and its attributes " +
                           std::to_string(values[1]) + ": a picture's bytes, not cells of text " +
                           "(whose attributes take at most " + std::to_string(kMostTextColours) +
                           ", and characters half as many again)"};
    }
  std::string why = "segment " + Hex(file.segment);
  if (pages->from != 0) why += ", offset " + Hex(file.offset);
  why += " and " + std::to_string(bytes) + " bytes: ";
  if (last_page > first_page) {
    why += std::to_string(std::min(last_page, kMostPages - 1) - first_page + 1) + " pages of ";
  } else if (!one_page) {
    const RowsHeld held = PageRows(*this, *pages, bytes, first_page);
    why += RowsOf(held.first, held.last) + " of ";
  }
  why += std::to_string(columns()) + "x25 cells of a character and an attribute";
  if (!IsTextSegment(file.segment)) why += ", kept elsewhere";
  if (file.segment == kMonochromeText) why += ", in the monochrome display's memory";
  return {true, why};
}

Result<Reading> TextScreenKind::Read(const BsaveFile& file, const ReadOptions& options) const {
  if (options.font.size() < kFontBytes) return Error("a text screen is read only with a font");
  const std::span<const std::uint8_t> data = file.data;
  // Passing true makes PagesOf return a layout whatever the segment, which the dereferences below
  // rely on.
  const std::optional<Pages> pages = PagesOf(*this, file, true);
  const bool monochrome = file.segment == kMonochromeText;
  const std::size_t row_bytes = static_cast<std::size_t>(columns()) * 2;
  const std::size_t from = pages->from, to = from + data.size();
  Reading reading;
  reading.palette = EgaDefaultColours();
  reading.screen = screen();
  const std::size_t first_page = from / pages->stride;
  // Data past the sixteenth page are not drawn; they show up below as bytes that follow.
  const std::size_t last_page = std::min((to - 1) / pages->stride, kMostPages - 1);
  std::size_t read = 0;
  bool part = false;
  for (std::size_t p = first_page; p <= last_page; ++p) {
    const std::size_t page_start = p * pages->stride;
    RowsHeld held = PageRows(*this, *pages, data.size(), p);
    if (held.first < 0) continue;
    // A page begun at its start and held to its middle at least is the whole page, cut short.
    if (from <= page_start && to >= page_start + screen_bytes() / 2) {
      // With 3840 bytes from 0 at 80 columns, all 25 rows are drawn and 160 bytes are lacking. The
      // inner minimum makes that 0 when the data run on past the page.
      held = {0, kRows - 1,
              page_start + screen_bytes() - std::min(to, page_start + screen_bytes())};
    }
    part = part || held.first > 0 || held.last < kRows - 1 || from > page_start;
    const int rows = held.last - held.first + 1;
    // The picture is only as high as the rows held, and its last field places it on the screen:
    // rows 5 to 8 give 56 lines with a top of 70.
    Image image{Picture(columns() * 8, rows * kCellHeight),
                page_start >= from ? page_start - from : 0,
                screen_bytes(),
                held.lacking,
                0,
                held.first * kCellHeight};
    Picture characters(columns(), rows), attributes(columns(), rows);
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < columns(); ++column) {
        const std::size_t at = page_start + static_cast<std::size_t>(held.first + row) * row_bytes +
                               static_cast<std::size_t>(column) * 2;
        // Both bytes of a cell must be there; half a cell counts as absent and is drawn as
        // character 0 in black on black. The test also guards the subtractions below, which would
        // wrap round for a place before from.
        const bool have = at >= from && at + 1 < to;
        const std::uint8_t character = have ? data[at - from] : 0;
        const std::uint8_t attribute = have ? data[at + 1 - from] : 0;
        characters.at(column, row) = character;
        attributes.at(column, row) = attribute;
        DrawCell(image.picture, options.font, column, row, character, attribute, monochrome);
      }
    // The part of the data that this page's cells cover, as a half-open range. Clamping handles
    // pages that begin before the data or end after them; bytes between two pages fall in no
    // range.
    const std::size_t begin = std::clamp(page_start, from, to) - from;
    const std::size_t end = std::clamp(page_start + screen_bytes(), from, to) - from;
    reading.explained.push_back({begin, end});
    read += end - begin;
    reading.missing += held.lacking;
    reading.images.push_back(std::move(image));
    // Two pictures a page, one pixel a cell: the characters of image n are at 2n and its
    // attributes at 2n + 1.
    reading.cells.push_back(std::move(characters));
    reading.cells.push_back(std::move(attributes));
  }
  reading.exact = reading.missing == 0 && read == data.size();

  // There is an image to take because Identify refuses a file whose first page holds no row.
  const Image& first = reading.images.front();
  const int first_row = first.top / kCellHeight;
  const int last_row = first_row + first.picture.height / kCellHeight - 1;
  std::string what = std::to_string(columns()) + "x25 cells";
  if (reading.images.size() > 1)
    what = std::to_string(reading.images.size()) + " pages of " + what + ", " +
           std::to_string(pages->stride) + " bytes apart" +
           (pages->stride == screen_bytes() ? " (pages kept one after another)"
                                            : " (as the display memory holds them)");
  else if (part)
    what = RowsOf(first_row, last_row) + " of " + what;
  reading.report.push_back(
      "text: " + what + ", drawn " + SizeText(first.picture.width, first.picture.height) +
      " in the 8x14 font" + (monochrome ? " as the monochrome display shows them" : "") +
      (part ? "; topng draws those rows, with --whole-screen the screen" : ""));
  if (reading.images.size() > 1)
    reading.brief = std::to_string(reading.images.size()) + " pages";
  else if (part)
    reading.brief = RowsOf(first_row, last_row) + " of 25";
  if (reading.missing > 0) {
    reading.report.push_back("the data end " + Bytes(reading.missing) +
                             " short of the screen: its last cells show as colour 0");
    reading.warnings.push_back("the data end " + Bytes(reading.missing) +
                               " short of the screen; its last cells are drawn as colour 0");
  } else if (read < data.size()) {
    reading.report.push_back(
        Bytes(data.size() - read) + (data.size() - read == 1 ? " follows" : " follow") + " the " +
        (reading.images.size() > 1 ? "pages' cells"
                                   : "screen's " + std::to_string(screen_bytes())));
  } else {
    reading.report.push_back(part ? "the length matches the rows"
                                  : "the length matches the screen");
  }
  return reading;
}

std::vector<std::string> TextScreenKind::Uses(std::string_view file_name, const BsaveFile& file,
                                              const Reading&, const ReadOptions&) const {
  // An offset from any other segment says nothing about a place on the screen, so such a file is
  // loaded at 0 of the colour memory.
  const std::uint16_t at = IsTextSegment(file.segment) ? file.offset : 0;
  std::string line =
      "to load it: SCREEN 0: WIDTH " + std::to_string(columns()) +
      ": DEF SEG = " + BasicHex(file.segment == kMonochromeText ? kMonochromeText : kColourText) +
      ": BLOAD \"" + std::string(file_name) + "\", " + (at == 0 ? std::string("0") : BasicHex(at)) +
      ": DEF SEG";
  return {line};
}

// The picture's size does not matter, as Write fills a whole page: 4000 bytes at 80 columns, 2000
// at 40.
std::uint64_t TextScreenKind::WrittenBytes(int, int) const {
  return screen_bytes();
}

Result<Written> TextScreenKind::Write(const Picture& picture, Font font) const {
  if (font.size() < kFontBytes) return Error("a text screen is written only with a font");
  // A larger picture is cut at the right and bottom; a smaller one leaves the rest as a new
  // Picture has it. NearestCell can then read any cell without checking bounds.
  Picture whole(columns() * 8, kRows * kCellHeight);
  for (int y = 0; y < picture.height && y < whole.height; ++y)
    for (int x = 0; x < picture.width && x < whole.width; ++x) whole.at(x, y) = picture.at(x, y);
  Written written{kColourText, 0, {}};
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < columns(); ++column) {
      const auto [character, attribute] = NearestCell(whole, font, column, row);
      // Character first, then attribute, row by row: the order in which Read takes them apart.
      written.data.push_back(character);
      written.data.push_back(attribute);
    }
  return written;
}

std::vector<std::string> TextScreenKind::BasicLines(std::string_view file, std::size_t,
                                                    std::string_view) const {
  // Segment and offset match what Write puts in its result. The last DEF SEG, without a value,
  // gives BASIC its own data segment back.
  return {"SCREEN 0", "WIDTH " + std::to_string(columns()), "DEF SEG = &HB800",
          "BLOAD \"" + std::string(file) + "\", 0", "DEF SEG"};
}

}  // namespace korvanel::image
