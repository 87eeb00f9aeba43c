// Display modes and text output.
#include <algorithm>

#include "runtime/runtime.hpp"

namespace korvanel::runtime {

namespace {
constexpr bool OutsideByte(int value) {
  return value < 0 || value > 255;
}
}  // namespace

Runtime::Runtime(pc::Pc& pc) : pc_(pc) {
  // The display as the operating system left it becomes the current one and the start copy.
  display_.rows = display_.start_rows = pc.text_rows();
  display_.start_shape = pc.text().cursor_shape();
  display_.cursor_row = pc.text().cursor_row() + 1;
  display_.cursor_column = pc.text().cursor_column() + 1;
}

void Runtime::SyncCursor() {
  // The hardware cursor follows the text cursor and stays switched off while the script runs.
  pc_.text().SetCursor(display_.cursor_row - 1, std::min(display_.cursor_column, 80) - 1);
  pc::CursorShape shape = pc_.text().cursor_shape();
  shape.start |= 0x20;
  pc_.text().SetCursorShape(shape);
}

void Runtime::SetMode(std::int16_t mode, CallSite site) {
  if (OutsideByte(mode)) RaiseRunTimeError(pc::error::kIllegalFunctionCall, site);
  if (mode == display_.mode) return;
  if (mode == 9) {
    // 640x350 needs an EGA on an enhanced colour display (or better).
    if (!pc_.ega().HasEnhancedGraphics()) RaiseRunTimeError(pc::error::kIllegalFunctionCall, site);
    display_.rows = display_.start_rows == 43 ? 43 : 25;
    pc_.SetVideoMode(pc::VideoMode::kGraphics, display_.rows);
    display_.highest_colour = pc_.ega().GraphicsColours() - 1;
    display_.foreground = 15;
    display_.fill = 0;
  } else if (mode == 0) {
    display_.rows = display_.start_rows;
    pc_.SetVideoMode(pc::VideoMode::kText, display_.rows);
    display_.highest_colour = 15;
    display_.foreground = 0x07;
    display_.fill = 0x07;
  } else {
    RaiseRunTimeError(pc::error::kIllegalFunctionCall,
                      site);  // modes this display service does not offer
  }
  display_.mode = mode;
  display_.display_used = true;
  display_.cursor_row = display_.cursor_column = 1;
  display_.clip_x1 = display_.clip_y1 = 0;
  display_.clip_x2 = 639;
  display_.clip_y2 = 349;
  display_.graphics_x = 320;
  display_.graphics_y = 175;
  SyncCursor();
}

void Runtime::ClearScreen() {
  display_.display_used = true;
  if (display_.mode == 9) {
    // All 640x350 pixels, whatever the number of text rows.
    pc::Ega& ega = pc_.ega();
    ega.SetMode(0x02);
    ega.WriteRun(0, pc::Ega::kBytesPerRow * pc::Ega::kHeight, 0);
    ega.SetMode(0x00);
    pc_.graphics_text().Clear();
    display_.graphics_x = 320;
    display_.graphics_y = 175;
  } else {
    pc_.ClearRows(0, display_.rows - 2, 0x07);
  }
  display_.cursor_row = display_.cursor_column = 1;
  SyncCursor();
}

void Runtime::Locate(std::int16_t row, std::int16_t column, CallSite site) {
  if (OutsideByte(row) || OutsideByte(column))
    RaiseRunTimeError(pc::error::kIllegalFunctionCall, site);
  if (row < 1 || row > display_.rows || column < 1 || column > 80)
    RaiseRunTimeError(pc::error::kIllegalFunctionCall, site);
  display_.display_used = true;
  display_.cursor_row = row;
  display_.cursor_column = column;
  SyncCursor();
}

void Runtime::SetColour(std::int16_t foreground, CallSite site) {
  if (OutsideByte(foreground)) RaiseRunTimeError(pc::error::kIllegalFunctionCall, site);
  // Mode 9 has a highest colour; text mode has none, and the value is the cells' attribute.
  if (display_.mode == 9 && foreground > display_.highest_colour)
    RaiseRunTimeError(pc::error::kIllegalFunctionCall, site);
  display_.foreground = static_cast<std::uint8_t>(foreground);
  display_.display_used = true;
}

void Runtime::LineEnd() {
  // Rows 1 to rows-1 are the text viewport; the last row never scrolls.
  const int last = display_.rows - 1;
  display_.cursor_column = 1;
  if (display_.cursor_row < last) {
    ++display_.cursor_row;
  } else {
    display_.cursor_row = last;
    pc_.ScrollUp(0, last - 1, display_.fill);
  }
}

void Runtime::DrawCharacter(std::uint8_t character) {
  if (display_.cursor_column > 80) LineEnd();  // wrap pending
  pc_.WriteCharacter(display_.cursor_row - 1, display_.cursor_column - 1, character,
                     display_.foreground);
  ++display_.cursor_column;
}

void Runtime::PrintText(std::string_view text, bool line_end) {
  display_.display_used = true;
  // Fit test: a text that does not fit the rest of the row starts on the next one.
  if ((text.size() >= 256 || static_cast<int>(text.size()) > 81 - display_.cursor_column) &&
      display_.cursor_column != 1) {
    LineEnd();
  }
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    switch (byte) {
      case 7:  // bell: there is no speaker
        break;
      case 9:  // tab: spaces up to the next column of the form 8k + 1
        do DrawCharacter(' ');
        while (display_.cursor_column <= 80 && (display_.cursor_column - 1) % 8 != 0);
        break;
      case 10:
      case 13:
        LineEnd();
        break;
      case 11:  // home
        display_.cursor_row = display_.cursor_column = 1;
        break;
      case 12:  // clear the text viewport and home
        ClearScreen();
        break;
      case 28:
        display_.cursor_column = std::min(display_.cursor_column + 1, 80);
        break;
      case 29:
        display_.cursor_column = std::max(std::min(display_.cursor_column, 80) - 1, 1);
        break;
      case 30:
        display_.cursor_row = std::max(display_.cursor_row - 1, 1);
        break;
      case 31:
        display_.cursor_row = std::min(display_.cursor_row + 1, display_.rows - 1);
        break;
      default:
        DrawCharacter(byte);
        break;
    }
  }
  if (line_end) LineEnd();
  SyncCursor();
}

void Runtime::RestoreDisplay() {
  if (display_.mode != 0) {
    // Setting the start text mode again clears the display.
    display_.rows = display_.start_rows;
    pc_.SetVideoMode(pc::VideoMode::kText, display_.rows);
    display_.mode = 0;
    display_.cursor_row = display_.cursor_column = 1;
  }
  pc_.text().SetCursor(display_.cursor_row - 1, std::min(display_.cursor_column, 80) - 1);
  pc_.text().SetCursorShape(display_.start_shape);
}

}  // namespace korvanel::runtime
