#include "front/core/screen_text.hpp"

#include <algorithm>
#include <cstdint>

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

void DropBlanksAtEnd(std::string& line) {
  line.erase(line.find_last_not_of(' ') + 1);
}

// A row's characters with the pictures that begin on it set in at their columns, a space
// between a name and the text on either side.
template <typename CellAt>
std::string Line(int row, const CellAt& cell_at, const std::vector<Named>& named) {
  std::string line;
  auto picture = std::find_if(named.begin(), named.end(), [&](const Named& n) { return n.row == row; });
  bool space_after = false;
  for (int column = 0; column <= kColumns; ++column) {
    for (; picture != named.end() && picture->row == row && picture->column == column; ++picture) {
      if (!line.empty() && line.back() != ' ') line += ' ';
      line += "picture " + *picture->file;
      space_after = true;
    }
    if (column == kColumns) break;
    const std::uint8_t c = cell_at(row, column);
    if (space_after && c != ' ') line += ' ';
    space_after = false;
    AppendUtf8(line, Cp437ToUnicode(c));
  }
  DropBlanksAtEnd(line);
  return line;
}

}  // namespace

std::vector<std::string> ScreenLines(const pc::ScreenView& view) {
  std::vector<std::string> lines;
  if (!view.graphics && view.text != nullptr) {
    const pc::TextScreen& text = *view.text;
    for (int row = 0; row < text.rows(); ++row)
      lines.push_back(Line(row, [&](int r, int c) { return Legible(text.At(r, c)); }, {}));
  } else if (view.graphics && view.graphics_text != nullptr) {
    const pc::GraphicsText& written = *view.graphics_text;
    const int h = written.cell_height();
    std::vector<Named> named;
    for (const pc::PlacedPicture& p : written.pictures()) {
      const int row = std::clamp((p.y + h / 2) / h, 0, written.rows() - 1);
      const int column = std::clamp(p.x / kCellWidth, 0, kColumns);
      named.push_back({row, column, &p.file});
    }
    std::stable_sort(named.begin(), named.end(), [](const Named& a, const Named& b) {
      return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    for (int row = 0; row < written.rows(); ++row)
      lines.push_back(Line(row, [&](int r, int c) { return written.At(r, c); }, named));
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string ScreenText(const pc::ScreenView& view) {
  std::string text;
  for (const std::string& line : ScreenLines(view)) text += line + "\n";
  return text;
}

}  // namespace korvanel::front
