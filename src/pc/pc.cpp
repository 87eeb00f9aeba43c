/*
 * Ties the emulated keyboard, display adapter and text screen to the host. Screen output branches
 * on the current video mode: text mode changes the cell grid, while graphics mode paints planar
 * memory and updates the readable text record alongside it. Console characters pass through the
 * teletype, which keeps its position in the text screen's cursor in both modes. Polls and sleeps
 * hand control to the host, which may feed keys back before returning, so key state is tested
 * again after each idle call.
 */
#include "pc/pc.hpp"

#include <chrono>
#include <cstdio>

#include "pc/fonts.hpp"
#include "pc/program_end.hpp"

namespace korvanel::pc {

Pc::Pc(const PcConfig& config, Host& host)
    : config_(config),
      host_(host),
      ega_(config.adapter),
      text_(25),
      files_(config.directory, config.file_overlay) {
  // The display as DOS leaves it: colour text, blank, the cursor at the top left and visible.
  text_rows_ = config.start == StartDisplay::kText80x43 ? 43 : 25;
  text_.SetRows(text_rows_);
  // Font and cell height must change together: glyphs are found at character * height, so 'A' (65)
  // in the 14-line font starts at byte 910.
  char_height_ = text_rows_ == 43 ? 8 : 14;
  graphics_font_ = text_rows_ == 43 ? std::span<const std::uint8_t>(kFont8x8)
                                    : std::span<const std::uint8_t>(kFont8x14);
  graphics_text_.Reset(char_height_);
}

void Pc::SetVideoMode(VideoMode mode, int rows) {
  video_mode_ = mode;
  text_rows_ = rows;
  char_height_ = rows == 43 ? 8 : 14;
  graphics_font_ = rows == 43 ? std::span<const std::uint8_t>(kFont8x8)
                              : std::span<const std::uint8_t>(kFont8x14);
  ega_.ClearMemory();
  ega_.ResetRegisters();
  text_.SetRows(rows);
  text_.SetCursor(0, 0);
  graphics_text_.Reset(char_height_);
}

void Pc::WriteCharacter(int row, int column, std::uint8_t character, std::uint8_t attribute) {
  if (row < 0 || row >= text_rows_ || column < 0 || column >= TextScreen::kColumns) return;
  if (video_mode_ == VideoMode::kText) {
    text_.Put(row, column, Cell{character, attribute});
    return;
  }
  // The cell's background is painted in colour 0, so a character in colour 0 is recorded as
  // illegible.
  graphics_text_.Write(row, column, character, (attribute & 0x0F) != 0);
  // The whole cell in write mode 2: first every pixel in colour 0, then the glyph's pixels.
  const int h = char_height_;
  const auto glyph =
      graphics_font_.subspan(static_cast<std::size_t>(character * h), static_cast<std::size_t>(h));
  // One address covers eight pixels: row 2, column 5 with 14-line cells gives 2 * 80 * 14 + 5 =
  // 2245.
  std::uint32_t offset = static_cast<std::uint32_t>(row * Ega::kBytesPerRow * h + column);
  ega_.SetMode(0x02);
  for (int y = 0; y < h; ++y, offset += Ega::kBytesPerRow) {
    ega_.SetBitMask(0xFF);
    ega_.Read(offset);
    ega_.Write(offset, 0);
    ega_.SetBitMask(glyph[static_cast<std::size_t>(y)]);
    // Reloads the latches with the pixels just cleared; those outside the glyph's mask are written
    // back from them, and stale latches would bring back the old picture.
    ega_.Read(offset);
    ega_.Write(offset, attribute & 0x0F);
  }
  ega_.SetBitMask(0xFF);
  ega_.SetMode(0x00);
}

void Pc::ScrollUp(int first, int last, std::uint8_t fill) {
  if (video_mode_ == VideoMode::kText) {
    text_.ScrollUp(first, last, fill);
    return;
  }
  if (first < 0 || last >= text_rows_ || first > last) return;
  graphics_text_.ScrollUp(first, last);
  // Moves whole plane bytes through the latches (write mode 1), as the BIOS does.
  const std::uint32_t row_bytes = static_cast<std::uint32_t>(Ega::kBytesPerRow * char_height_);
  ega_.SetMode(0x01);
  // Source and destination overlap, so the copy must run upwards from the lowest address. With
  // first == last nothing moves and the row is only blanked.
  for (std::uint32_t dst = static_cast<std::uint32_t>(first) * row_bytes;
       dst < static_cast<std::uint32_t>(last) * row_bytes; ++dst) {
    ega_.Read(dst + row_bytes);
    ega_.Write(dst, 0);
  }
  ega_.SetMode(0x00);
  ClearRows(last, last, fill);
}

void Pc::ClearRows(int first, int last, std::uint8_t fill) {
  if (video_mode_ == VideoMode::kText) {
    text_.Fill(first, last, fill);
    return;
  }
  // Rows off the screen are clamped here, whereas a graphics scroll with such rows is refused
  // whole.
  if (first < 0) first = 0;
  if (last >= text_rows_) last = text_rows_ - 1;
  if (first > last) return;
  graphics_text_.ClearRows(first, last);
  const std::uint32_t row_bytes = static_cast<std::uint32_t>(Ega::kBytesPerRow * char_height_);
  ega_.SetMode(0x02);
  ega_.WriteRun(static_cast<std::uint32_t>(first) * row_bytes,
                static_cast<std::uint32_t>(last - first + 1) * row_bytes, fill & 0x0F);
  ega_.SetMode(0x00);
}

void Pc::Teletype(std::uint8_t character) {
  int row = text_.cursor_row();
  int column = text_.cursor_column();
  switch (character) {
    case 7:  // bell: nothing to hear here
      return;
    case 8:
      if (column > 0) --column;
      break;
    case 10:
      ++row;
      break;
    case 13:
      column = 0;
      break;
    default: {
      // The teletype keeps a text cell's attribute; in graphics mode it draws in white.
      const std::uint8_t attribute =
          video_mode_ == VideoMode::kText ? text_.At(row, column).attribute : std::uint8_t{0x0F};
      WriteCharacter(row, column, character, attribute);
      if (++column == TextScreen::kColumns) {
        column = 0;
        ++row;
      }
      break;
    }
  }
  // Reached by a line feed or by wrapping after the last column; the cursor then stays on the
  // bottom row.
  if (row >= text_rows_) {
    ScrollUp(0, text_rows_ - 1, video_mode_ == VideoMode::kText ? 0x07 : 0);
    row = text_rows_ - 1;
  }
  text_.SetCursor(row, column);
}

void Pc::ConsoleOut(std::uint8_t character) {
  console_transcript_.push_back(static_cast<char>(character));
  if (config_.stdout_is_console) {
    Teletype(character);
  } else {
    std::fputc(character, stdout);
    std::fflush(stdout);
  }
}

bool Pc::KeyAvailable() {
  if (keyboard_.HasKey()) return true;
  host_.Idle(*this, in_key_wait_ ? IdleKind::kKeyWait : IdleKind::kPoll);
  return keyboard_.HasKey();
}

void Pc::BeginKeyWait() {
  in_key_wait_ = true;
  host_.KeyWaitBegins(*this);
}

void Pc::EndKeyWait() {
  in_key_wait_ = false;
}

void Pc::SleepUntilKeyDown(std::optional<std::uint32_t> ticks) {
  // Set before the host is called, so that a key-down given during that very call already ends the
  // sleep.
  keyboard_.SetSleeping(true);
  host_.KeyWaitBegins(*this);
  if (!ticks) {
    while (keyboard_.sleeping()) host_.Idle(*this, IdleKind::kSleep);
    return;
  }
  // The timer chip ticks 1193182 / 65536 times a second.
  const auto deadline =
      std::chrono::steady_clock::now() +
      std::chrono::microseconds(static_cast<std::int64_t>(*ticks) * 65536 * 1000000 / 1193182);
  sleep_deadline_ = deadline;
  while (keyboard_.sleeping() && std::chrono::steady_clock::now() < deadline)
    host_.Idle(*this, IdleKind::kSleep);
  sleep_deadline_.reset();
  keyboard_.SetSleeping(false);
}

ScreenView Pc::Screen() const {
  ScreenView view;
  view.graphics = video_mode_ == VideoMode::kGraphics;
  view.text = &text_;
  view.graphics_text = &graphics_text_;
  view.planes = ega_.memory();
  view.plane_mask = ega_.kind() == AdapterKind::kEga64K ? 0x03 : 0x0F;
  view.palette = ega_.registers().palette;
  view.border = ega_.registers().border;
  view.font = graphics_font_;
  view.font_height = char_height_;
  // The sum moves when either counter does, so one number serves both modes.
  view.generation = ega_.generation() + text_.generation();
  return view;
}

}  // namespace korvanel::pc
