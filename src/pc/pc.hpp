// The emulated PC: EGA adapter, text screen, BIOS data and video services, keyboard, files
// and console, served by a Host.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pc/ega.hpp"
#include "pc/files.hpp"
#include "pc/graphics_text.hpp"
#include "pc/host.hpp"
#include "pc/keyboard.hpp"
#include "pc/text_screen.hpp"

namespace korvanel::pc {

enum class StartDisplay {
  kText80x25,  // 80x25 colour text, blank, cursor at (1, 1) and visible
  kText80x43,  // 80x43 colour text with the 8x8 font
};

struct PcConfig {
  AdapterKind adapter = AdapterKind::kEgaEnhanced;
  StartDisplay start = StartDisplay::kText80x25;
  std::string directory = ".";  // DOS's current directory
  FileOverlay file_overlay;     // host files standing in it under DOS names
  // Whether DOS's standard input and output are the console (not redirected).
  bool stdin_is_console = false;
  bool stdout_is_console = false;
};

enum class VideoMode {
  kText,      // colour text, 80 columns, 25 or 43 rows
  kGraphics,  // 640x350 with 16 colours (4 on a 64 KB EGA)
};

class Pc final : public HostLink {
 public:
  Pc(const PcConfig& config, Host& host);
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  const PcConfig& config() const { return config_; }
  Ega& ega() { return ega_; }
  const Ega& ega() const { return ega_; }
  TextScreen& text() { return text_; }
  const TextScreen& text() const { return text_; }
  Keyboard& keyboard() { return keyboard_; }
  Files& files() { return files_; }  // DOS file access in the current directory
  // What the graphics screen says as text: the mode set, the characters written and the
  // scrolls here keep it; the drawing routines and the block services tell it the rest.
  GraphicsText& graphics_text() { return graphics_text_; }
  Host& host() { return host_; }

  // BIOS data the drawing routines read: the character height (word at 0040:0085) and the
  // graphics font that interrupt vector 43h points to (256 glyphs of that height).
  std::uint16_t char_height() const { return char_height_; }
  std::span<const std::uint8_t> graphics_font() const { return graphics_font_; }

  // BIOS video services.
  VideoMode video_mode() const { return video_mode_; }
  int text_rows() const { return text_rows_; }
  // Sets the mode, which clears the display, resets the adapter's registers and palette and
  // homes the cursor. The rows (25 or 43) choose the 8x14 or the 8x8 font.
  void SetVideoMode(VideoMode mode, int rows);
  // Writes one character at a 0-based cell: in text mode the character and attribute; in
  // graphics mode the whole cell, glyph pixels in colour (attribute & 15), the rest colour 0.
  void WriteCharacter(int row, int column, std::uint8_t character, std::uint8_t attribute);
  // Scrolls rows first..last (0-based) up one text row, blanking the last in the fill
  // (an attribute in text mode, a colour in graphics mode).
  void ScrollUp(int first, int last, std::uint8_t fill);
  // Blanks the given text rows (0-based, inclusive) to the fill.
  void ClearRows(int first, int last, std::uint8_t fill);
  // The BIOS teletype: one character at the cursor, with bell, backspace, carriage return
  // and line feed, scrolling the whole screen at the bottom.
  void Teletype(std::uint8_t character);

  // DOS console output: the display's teletype when standard output is the console,
  // otherwise standard output itself. Everything written is also kept, so a frontend can
  // show it again on the real terminal once the program has ended.
  void ConsoleOut(std::uint8_t character);
  const std::string& console_transcript() const { return console_transcript_; }

  // Keyboard services on top of the BIOS buffer. An empty poll hands idle time to the host.
  bool KeyAvailable();
  std::uint16_t ReadKey() { return keyboard_.ReadKey(); }
  // Brackets a key wait: the host is told when it begins, and idle time in it is a wait.
  void BeginKeyWait();
  void EndKeyWait();
  // Sleeps until the next key-down, or until that many timer ticks (18.2 a second) have
  // passed when a limit is given, handing all of the time to the host.
  void SleepUntilKeyDown(std::optional<std::uint32_t> ticks = std::nullopt);
  void Ended(int exit_code) { host_.ProgramEnds(*this, exit_code); }

  // HostLink
  ScreenView Screen() const override;
  void Key(KeyEvent event) override { keyboard_.Event(event); }
  bool KeyBufferFull() const override { return keyboard_.Count() == Keyboard::kBufferSlots - 1; }
  void ReleaseKeys() override { keyboard_.ReleaseAll(); }
  std::optional<std::chrono::steady_clock::time_point> SleepDeadline() const override {
    return sleep_deadline_;
  }

 private:
  PcConfig config_;
  Host& host_;
  Ega ega_;
  TextScreen text_;
  GraphicsText graphics_text_;
  Keyboard keyboard_;
  Files files_;
  VideoMode video_mode_ = VideoMode::kText;
  int text_rows_ = 25;
  std::uint16_t char_height_ = 14;
  std::span<const std::uint8_t> graphics_font_;
  bool in_key_wait_ = false;
  std::optional<std::chrono::steady_clock::time_point> sleep_deadline_;
  std::string console_transcript_;
};

}  // namespace korvanel::pc
