// The tutorial: eight screens in one straight sequence. Each page is one function that reads
// like the page's table, in drawing order; the calls below forward to the run-time services
// and the drawing routines and carry the script's call site for the error report.
#pragma once

#include <cstdint>
#include <string_view>

#include "draw/draw.hpp"
#include "runtime/runtime.hpp"
#include "script/pictures.hpp"

namespace korvanel::script {

using runtime::CallSite;
using runtime::ImageBuffer;
using runtime::PutAnd;
using runtime::PutOr;
using runtime::PutPreset;
using runtime::PutPset;
using runtime::PutXor;

// ColourWord values: foreground in the low byte, background in the high byte.
inline constexpr draw::ColourWord GreyOnBlack = 0x0007;
inline constexpr draw::ColourWord RedOnBlack = 0x0004;
inline constexpr draw::ColourWord GreyOnRed = 0x0407;
inline constexpr draw::ColourWord WhiteOnBlack = 0x000F;
inline constexpr draw::ColourWord LightRedOnBlack = 0x000C;
inline constexpr draw::ColourWord LightCyanOnBlack = 0x000B;
inline constexpr draw::ColourWord BlackOnCyan = 0x0300;
inline constexpr draw::ColourWord BlackOnGreen = 0x0200;
// LineColour values: the colour with the replace function.
inline constexpr draw::LineColour Green = 0x0002;
inline constexpr draw::LineColour Cyan = 0x0003;
inline constexpr draw::LineColour Red = 0x0004;
inline constexpr draw::LineColour White = 0x000F;

class Tutorial {
 public:
  explicit Tutorial(runtime::Runtime& rt);
  // Runs from the adapter notice to the end; leaves by throwing pc::ProgramEnd.
  [[noreturn]] void Run();

 private:
  // The flow.
  void AdapterNotice();
  void StartLoads();
  void TypeAheadSkip();
  void NewPage();
  void PageSixOpening();
  void DrawPageFrame();
  // The pages.
  void TitlePage();
  void PageTwo();
  void PageThree();
  void PageFour();
  void PageFive();
  void PageSix();
  void PageSeven();

  // The services as the script calls them.
  void SetMode(std::int16_t mode, CallSite site = CallSite::current()) { rt_.SetMode(mode, site); }
  void ClearScreen() { rt_.ClearScreen(); }
  void Locate(std::int16_t row, std::int16_t column, CallSite site = CallSite::current()) {
    rt_.Locate(row, column, site);
  }
  void SetColour(std::int16_t colour, CallSite site = CallSite::current()) {
    rt_.SetColour(colour, site);
  }
  void PrintText(std::string_view text, bool line_end = true) { rt_.PrintText(text, line_end); }
  std::string PollKey() { return rt_.PollKey(); }
  void WaitKey() { rt_.WaitKey(); }
  void SleepUntilKey(std::int32_t seconds) { rt_.SleepUntilKey(seconds); }
  static int CompareStrings(std::string_view a, std::string_view b) {
    return runtime::Runtime::CompareStrings(a, b);
  }
  std::string CharString(std::int16_t code, CallSite site = CallSite::current()) {
    return rt_.CharString(code, site);
  }
  [[noreturn]] void EndProgram() { rt_.EndProgram(); }
  void LoadImageFile(std::string_view name, ImageBuffer& buffer,
                     CallSite site = CallSite::current()) {
    rt_.LoadImageFile(name, buffer, site);
  }
  void GetBlock(std::int16_t x1, std::int16_t y1, std::int16_t dx, std::int16_t dy,
                ImageBuffer& buffer, CallSite site = CallSite::current()) {
    rt_.GetBlock(x1, y1, dx, dy, buffer, /*relative=*/true, site);
  }
  void PutBlock(std::int16_t x, std::int16_t y, const ImageBuffer& buffer, std::int16_t action,
                CallSite site = CallSite::current()) {
    rt_.PutBlock(x, y, buffer, action, site);
  }
  void PrintAt(std::int16_t row, std::int16_t column, std::string_view text,
               draw::ColourWord colour) {
    draw::PrintAt(rt_.pc(), row, column, text, colour);
  }
  void DrawBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
               draw::LineColour colour) {
    draw::DrawBox(rt_.pc(), x1, y1, x2, y2, colour);
  }
  void FillBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
               draw::LineColour colour) {
    draw::FillBox(rt_.pc(), x1, y1, x2, y2, colour);
  }

  runtime::Runtime& rt_;

  // The left margin of body text and prompts, set once on entering the graphics mode.
  std::int16_t LeftCol = 0;

  // The six image buffers, sized for their files, for the whole run.
  ImageBuffer HeadlineBlock{PictureFor("HeadlineBlock").words};
  ImageBuffer PaintCanBlock{PictureFor("PaintCanBlock").words};
  ImageBuffer OnePtBlock{PictureFor("OnePtBlock").words};
  ImageBuffer WordClipBlock{PictureFor("WordClipBlock").words};
  ImageBuffer SavedAreaBlock{kSavedAreaWords};
  ImageBuffer P11Block{PictureFor("P11Block").words};
};

}  // namespace korvanel::script
