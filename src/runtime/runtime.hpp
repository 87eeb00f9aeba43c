// The run-time services the tutorial's script calls: display modes and text output, the
// keyboard and the end of the program, image files and blocks, and the run-time error
// report. Every operation that can fail takes the script's call site, so that the report
// names the call that failed and not a place in here.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

#include "pc/error_numbers.hpp"
#include "pc/pc.hpp"
#include "runtime/image_buffer.hpp"

namespace korvanel::runtime {

// Where the script called an operation: file, line and column, taken as a default argument
// at the call. Where the standard library lacks std::source_location (clang with an older
// libstdc++), the compiler's own builtins give the same.
struct CallSite {
  const char* file = "";
  unsigned line_number = 0;
  unsigned column_number = 0;

#if defined(__cpp_lib_source_location)
  static constexpr CallSite current(std::source_location where = std::source_location::current()) {
    return {where.file_name(), where.line(), where.column()};
  }
#else
  static constexpr CallSite current(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE(),
                                    unsigned column = __builtin_COLUMN()) {
    return {file, line, column};
  }
#endif
  constexpr const char* file_name() const {
    return file;
  }
  constexpr unsigned line() const {
    return line_number;
  }
  constexpr unsigned column() const {
    return column_number;
  }
};

// The record of the display that lives for the whole run.
struct DisplayState {
  int mode = 0;  // 0 colour text, 9 640x350 graphics
  int rows = 25;
  int highest_colour = 15;
  int cursor_row = 1;     // 1-based
  int cursor_column = 1;  // 1-based; 81 means wrap pending
  std::uint8_t foreground = 0x07;
  std::uint8_t fill = 0x07;  // text mode: the attribute of blank cells; mode 9: colour 0
  // Block operations' clip rectangle and the last point referenced.
  int clip_x1 = 0, clip_y1 = 0, clip_x2 = 639, clip_y2 = 349;
  int graphics_x = 320, graphics_y = 175;
  // The display as it was found at start.
  int start_rows = 25;
  pc::CursorShape start_shape;
  bool display_used = false;
};

enum PutAction : std::int16_t {
  PutOr = 0,
  PutAnd = 1,
  PutPreset = 2,
  PutPset = 3,
  PutXor = 4,
};

// The report's text for an error raised at a call site, and the call site's location as
// four hex digits, a colon and four hex digits.
std::string RunTimeErrorReport(std::uint8_t number, const CallSite& site);
std::string RunTimeErrorLocation(const CallSite& site);

// An image file that could not be loaded, or whose block could not be put, as the user needs
// to hear of it: the report names only the error number.
struct FailedLoad {
  std::string name;        // as the script gave it
  std::string path;        // the host file the file service looked for
  std::string why;         // in plain words
  std::uint8_t error = 0;  // the run-time error raised
};

class Runtime {
 public:
  // Takes over the display as it was found and starts watching the keyboard.
  explicit Runtime(pc::Pc& pc);

  pc::Pc& pc() { return pc_; }
  const DisplayState& display() const { return display_; }

  // Display modes and text output.
  void SetMode(std::int16_t mode, CallSite site = CallSite::current());
  void ClearScreen();
  void Locate(std::int16_t row, std::int16_t column, CallSite site = CallSite::current());
  void SetColour(std::int16_t foreground, CallSite site = CallSite::current());
  void PrintText(std::string_view text, bool line_end);
  void RestoreDisplay();

  // Keyboard and program end.
  std::string PollKey();
  void WaitKey();
  void SleepUntilKey(std::int32_t seconds);
  static int CompareStrings(std::string_view a, std::string_view b);
  std::string CharString(std::int16_t code, CallSite site = CallSite::current());
  [[noreturn]] void EndProgram();
  [[noreturn]] void Terminate(int exit_code);

  // Image files and blocks.
  void LoadImageFile(std::string_view name, ImageBuffer& buffer,
                     CallSite site = CallSite::current());
  // The second corner is absolute, or with `relative` the offsets from the first corner.
  void GetBlock(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                ImageBuffer& buffer, bool relative = false, CallSite site = CallSite::current());
  void PutBlock(std::int16_t x, std::int16_t y, const ImageBuffer& buffer, std::int16_t action,
                CallSite site = CallSite::current());

  // The image file that ended the run, if one did: a load that failed, or a block loaded from
  // a file that PUT refused.
  const std::optional<FailedLoad>& failed_load() const { return failed_load_; }
  // Why PUT last refused its block, in plain words ("its 40x20 block does not fit on the
  // screen at 610,0"); empty while it has refused none.
  const std::string& block_refusal() const { return block_refusal_; }

  // The run-time error report; ends the program with exit code 255.
  [[noreturn]] void RaiseRunTimeError(std::uint8_t number, CallSite site);

 private:
  void ClosingWait();
  void ConsoleWrite(std::string_view text);  // DOS console output, one character at a time
  void LineEnd();
  void DrawCharacter(std::uint8_t character);
  void SyncCursor();

  pc::Pc& pc_;
  DisplayState display_;
  bool error_reported_ = false;
  // A block PUT refuses for what its words say; when the buffer holds an image file's bytes,
  // the file is the one to blame.
  [[noreturn]] void RefuseBlock(const ImageBuffer& buffer, std::string why, CallSite site);

  std::optional<FailedLoad> failed_load_;
  std::string block_refusal_;
  // The image file each buffer was last loaded from, while its words are that file's.
  struct LoadedFile {
    std::string name;
    std::string path;
    std::size_t length = 0;  // the data bytes it gave
  };
  std::map<const ImageBuffer*, LoadedFile> loaded_;
};

}  // namespace korvanel::runtime
