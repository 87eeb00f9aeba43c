#include "front/core/screen_text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "front/core/cp437.hpp"
#include "pc/graphics_text.hpp"
#include "pc/text_screen.hpp"

namespace korvanel::front {

namespace {

constexpr int kColumns = pc::TextScreen::kColumns;
constexpr int kCellWidth = 8;

struct Named {
  int row, column;
  const std::string* file;
  bool operator<(const Named& other) const {
    return row != other.row ? row < other.row : column < other.column;
  }
};

bool Blank(std::uint8_t character) {
  return character == 0 || character == ' ' || character == 0xFF;
}

// A text cell's character, or a space where it cannot be read: the foreground is the
// background (bits 4-6; bit 7 blinks).
std::uint8_t Legible(pc::Cell cell) {
  const bool hidden = (cell.attribute & 0x0F) == (cell.attribute >> 4 & 0x07);
  return hidden || Blank(cell.character) ? std::uint8_t{' '} : cell.character;
}

// Appends a row's characters, with the pictures that begin on it set in at their columns (a
// space between a name and the text on either side), and its line end; blanks at its end are
// left out.
void AppendRow(std::string& text, const std::array<std::uint8_t, kColumns>& cells,
               std::span<const Named> named) {
  const std::size_t start = text.size();
  auto picture = named.begin();
  bool space_after = false;
  for (int column = 0; column <= kColumns; ++column) {
    for (; picture != named.end() && picture->column == column; ++picture) {
      if (text.size() > start && text.back() != ' ') text += ' ';
      text += "picture ";
      text += *picture->file;
      space_after = true;
    }
    if (column == kColumns) break;
    const std::uint8_t c = cells[static_cast<std::size_t>(column)];
    if (space_after && c != ' ') text += ' ';
    space_after = false;
    AppendUtf8(text, Cp437ToUnicode(c));
  }
  text.erase(std::max(start, text.find_last_not_of(' ') + 1));
  text += '\n';
}

}  // namespace

std::string ScreenText(const pc::ScreenView& view) {
  std::string text;
  std::array<std::uint8_t, kColumns> cells{};
  if (!view.graphics && view.text != nullptr) {
    const pc::TextScreen& screen = *view.text;
    for (int row = 0; row < screen.rows(); ++row) {
      for (int column = 0; column < kColumns; ++column)
        cells[static_cast<std::size_t>(column)] = Legible(screen.At(row, column));
      AppendRow(text, cells, {});
    }
  } else if (view.graphics && view.graphics_text != nullptr) {
    const pc::GraphicsText& written = *view.graphics_text;
    const int h = written.cell_height();
    // By row and column; pictures at the same place in the order they were put. There are
    // few, so each goes straight to its place.
    std::vector<Named> named;
    for (const pc::PlacedPicture& p : written.pictures()) {
      named.push_back({std::clamp((p.y + h / 2) / h, 0, written.rows() - 1),
                       std::clamp(p.x / kCellWidth, 0, kColumns), &p.file});
      for (std::size_t i = named.size() - 1; i > 0 && named[i] < named[i - 1]; --i)
        std::swap(named[i], named[i - 1]);
    }
    std::size_t first = 0;
    for (int row = 0; row < written.rows(); ++row) {
      for (int column = 0; column < kColumns; ++column)
        cells[static_cast<std::size_t>(column)] = written.At(row, column);
      std::size_t last = first;
      while (last < named.size() && named[last].row == row) ++last;
      AppendRow(text, cells, std::span<const Named>(named.data() + first, last - first));
      first = last;
    }
  }
  // Down to the last row that holds anything.
  while (!text.empty() && text.back() == '\n' &&
         (text.size() == 1 || text[text.size() - 2] == '\n'))
    text.pop_back();
  return text;
}

std::vector<std::string> ScreenLines(const pc::ScreenView& view) {
  std::vector<std::string> lines;
  const std::string text = ScreenText(view);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

}  // namespace korvanel::front
