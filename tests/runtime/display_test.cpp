// Display modes and text output.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "pc/program_end.hpp"
#include "runtime/runtime.hpp"
#include "support/null_host.hpp"
#include "support/scripted_host.hpp"

namespace korvanel::runtime {
namespace {

using testing::PixelColour;
using testing::TextRow;

class DisplayTest : public ::testing::Test {
 protected:
  static pc::PcConfig Config(pc::AdapterKind adapter = pc::AdapterKind::kEgaEnhanced) {
    pc::PcConfig config;
    config.adapter = adapter;
    config.stdout_is_console = true;  // a report goes to the display, not to the test's output
    return config;
  }
  // Runs an operation that must fail, and gives the run-time error number it reported.
  template <typename F>
  int ErrorOf(Runtime& rt, F operation) {
    try {
      operation();
    } catch (const pc::ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 255);
      const std::string& said = rt.pc().console_transcript();
      const auto at = said.find("Error ");
      return at == std::string::npos ? -1 : std::stoi(said.substr(at + 6, 2));
    }
    ADD_FAILURE() << "no run-time error";
    return 0;
  }
  testing::NullHost host;
};

TEST_F(DisplayTest, RefusalsRaiseErrorFiveAndChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(Runtime&)> call;
  };
  const Case cases[] = {
      {"Locate 0, 1", [](Runtime& rt) { rt.Locate(0, 1); }},
      {"Locate 26, 1", [](Runtime& rt) { rt.Locate(26, 1); }},
      {"Locate 1, 0", [](Runtime& rt) { rt.Locate(1, 0); }},
      {"Locate 1, 81", [](Runtime& rt) { rt.Locate(1, 81); }},
      {"Locate 256, 1", [](Runtime& rt) { rt.Locate(256, 1); }},
      {"SetColour 16 in mode 9",
       [](Runtime& rt) {
         rt.SetMode(9);
         rt.SetColour(16);
       }},
      {"SetColour -1", [](Runtime& rt) { rt.SetColour(-1); }},
      {"SetMode 256", [](Runtime& rt) { rt.SetMode(256); }},
      {"SetMode 1", [](Runtime& rt) { rt.SetMode(1); }},
      {"CharString 256", [](Runtime& rt) { rt.CharString(256); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::Pc machine(Config(), host);
    Runtime rt(machine);
    rt.Locate(3, 4);
    const DisplayState before = rt.display();
    EXPECT_EQ(ErrorOf(rt, [&] { c.call(rt); }), 5);
    if (std::string_view(c.name).substr(0, 9) != "SetColour") {
      EXPECT_EQ(rt.display().foreground, before.foreground);
      EXPECT_EQ(rt.display().mode, before.mode);
      // The cursor stands under the report (which began at the cursor left by Locate 3, 4),
      // not where a refused Locate would have put it.
      EXPECT_EQ(machine.text().cursor_row(), 4);
      EXPECT_EQ(machine.text().cursor_column(), 0);
    }
  }
}

TEST_F(DisplayTest, GraphicsModeNeedsAnEnhancedEga) {
  for (const auto kind : {pc::AdapterKind::kCga, pc::AdapterKind::kMonochrome}) {
    pc::Pc machine(Config(kind), host);
    Runtime rt(machine);
    rt.Locate(7, 22);
    rt.PrintText("notice", true);
    EXPECT_EQ(ErrorOf(rt, [&] { rt.SetMode(9); }), 5);
    // The refusal left the text mode; the report is written under the notice.
    EXPECT_EQ(machine.video_mode(), pc::VideoMode::kText);
    EXPECT_EQ(TextRow(machine.text(), 7).substr(21, 6), "notice");
  }
}

TEST_F(DisplayTest, SixtyFourKilobytesGiveFourColours) {
  pc::Pc machine(Config(pc::AdapterKind::kEga64K), host);
  Runtime rt(machine);
  rt.SetMode(9);
  EXPECT_EQ(rt.display().highest_colour, 3);
  rt.SetColour(3);
  EXPECT_EQ(ErrorOf(rt, [&] { rt.SetColour(7); }), 5);
}

TEST_F(DisplayTest, TextModeColourIsTheAttributeOfPrintedCells) {
  // Text mode has no highest colour: any value 0 to 255 becomes the attribute as it is.
  for (const std::int16_t value : {0x04, 0x1E, 0x9F, 255}) {
    SCOPED_TRACE(value);
    pc::Pc machine(Config(), host);
    Runtime rt(machine);
    rt.SetColour(value);
    rt.Locate(3, 1);
    rt.PrintText("x", false);
    EXPECT_EQ(machine.text().At(2, 0), (pc::Cell{'x', static_cast<std::uint8_t>(value)}));
  }
}

TEST_F(DisplayTest, SetModeDefaults) {
  pc::Pc machine(Config(), host);
  Runtime rt(machine);
  rt.SetMode(0);  // the mode already in force: nothing happens
  EXPECT_FALSE(rt.display().display_used);
  machine.ega().OutWord(pc::kGraphicsIndex, 0x0205);
  rt.SetMode(9);
  EXPECT_TRUE(machine.ega().InDefaultState());
  EXPECT_EQ(rt.display().foreground, 15);
  EXPECT_EQ(rt.display().graphics_x, 320);
  EXPECT_EQ(rt.display().graphics_y, 175);
  EXPECT_EQ(machine.char_height(), 14);
}

TEST_F(DisplayTest, TextModeClearKeepsRowTwentyFive) {
  pc::Pc machine(Config(), host);
  machine.text().Put(24, 0, {'Z', 0x07});
  machine.text().Put(23, 0, {'Y', 0x07});
  Runtime rt(machine);
  rt.ClearScreen();
  EXPECT_EQ(machine.text().At(24, 0).character, 'Z');
  EXPECT_EQ(machine.text().At(23, 0).character, ' ');
  EXPECT_FALSE(machine.text().cursor_shape().visible());
}

TEST_F(DisplayTest, PrintTextFitWrapAndLineEnd) {
  pc::Pc machine(Config(), host);
  Runtime rt(machine);
  rt.ClearScreen();
  // A text that fills the row to column 80 and ends with a line end moves down one row.
  rt.Locate(2, 71);
  rt.PrintText("0123456789", true);
  EXPECT_EQ(rt.display().cursor_row, 3);
  EXPECT_EQ(rt.display().cursor_column, 1);
  // Ending in column 80 without a line end leaves the wrap pending.
  rt.Locate(4, 79);
  rt.PrintText("ab", false);
  EXPECT_EQ(rt.display().cursor_column, 81);
  rt.PrintText("c", false);
  EXPECT_EQ(TextRow(machine.text(), 5)[0], 'c');
  // Fit test: a text longer than the rest of its row starts on the next one.
  rt.Locate(6, 75);
  rt.PrintText("0123456789", false);
  EXPECT_EQ(TextRow(machine.text(), 6).substr(74), "      ");
  EXPECT_EQ(TextRow(machine.text(), 7).substr(0, 10), "0123456789");
  // A text too long for any row wraps from column 1 without losing a character.
  rt.Locate(8, 1);
  rt.PrintText(std::string(85, 'x'), false);
  EXPECT_EQ(TextRow(machine.text(), 9).substr(0, 6), "xxxxx ");
  // An empty text with a line end only moves to the next row.
  rt.Locate(10, 5);
  rt.PrintText("", true);
  EXPECT_EQ(rt.display().cursor_row, 11);
}

TEST_F(DisplayTest, ScrollingMovesRowsOneToTwentyFourOnly) {
  pc::Pc machine(Config(), host);
  Runtime rt(machine);
  rt.ClearScreen();
  rt.Locate(1, 1);
  rt.PrintText("top", true);
  rt.Locate(2, 1);
  rt.PrintText("second", true);
  rt.Locate(25, 1);
  rt.PrintText("bottom", false);
  rt.Locate(24, 1);
  rt.PrintText("last", true);  // on row 24: rows 1-24 scroll, the cursor stays on 24
  EXPECT_EQ(TextRow(machine.text(), 1).substr(0, 6), "second");
  EXPECT_EQ(TextRow(machine.text(), 23).substr(0, 4), "last");
  EXPECT_EQ(TextRow(machine.text(), 24).substr(0, 4), "    ");
  EXPECT_EQ(TextRow(machine.text(), 25).substr(0, 6), "bottom");
  EXPECT_EQ(rt.display().cursor_row, 24);
  rt.Locate(25, 1);
  rt.PrintText("", true);  // a line end on row 25 goes to row 24 and scrolls
  EXPECT_EQ(rt.display().cursor_row, 24);
  EXPECT_EQ(TextRow(machine.text(), 25).substr(0, 6), "bottom");
  EXPECT_EQ(TextRow(machine.text(), 22).substr(0, 4), "last");
}

TEST_F(DisplayTest, GraphicsTextPaintsWholeCellsInTheForeground) {
  pc::Pc machine(Config(), host);
  Runtime rt(machine);
  rt.SetMode(9);
  rt.ClearScreen();
  rt.SetColour(7);
  rt.Locate(2, 3);
  rt.PrintText("\xDB", false);  // the full block: every pixel of the cell is a glyph pixel
  const auto view = machine.Screen();
  EXPECT_EQ(PixelColour(view, 16, 14), 7);
  EXPECT_EQ(PixelColour(view, 23, 27), 7);
  EXPECT_EQ(PixelColour(view, 24, 14), 0);
  rt.SetColour(12);
  rt.Locate(2, 3);
  rt.PrintText(" ", false);  // the same cell again: only colour 0 is left
  const auto again = machine.Screen();
  EXPECT_EQ(PixelColour(again, 16, 14), 0);
  EXPECT_TRUE(machine.ega().InDefaultState());
  // The text cursor is home after a clear, so printing starts in the top left cell.
  rt.ClearScreen();
  rt.PrintText("\xDB", false);
  EXPECT_EQ(PixelColour(machine.Screen(), 0, 0), 12);
}

// The graphics clear is a write of colour 0 to every byte of the page in write mode 2: the
// same memory, registers (latches included) and counts as that loop, over a page that held
// a pattern in every plane.
TEST_F(DisplayTest, GraphicsClearIsAWriteOfEveryByte) {
  pc::Pc cleared(Config(), host), looped(Config(), host);
  Runtime rt(cleared), rt_looped(looped);
  rt.SetMode(9);
  rt_looped.SetMode(9);
  for (pc::Pc* machine : {&cleared, &looped}) {
    pc::Ega& ega = machine->ega();
    for (int p = 0; p < 4; ++p) {
      ega.SetMapMask(static_cast<std::uint8_t>(1 << p));
      for (std::uint32_t a = 0; a < pc::Ega::kPlaneSize; ++a) {
        ega.Write(a, static_cast<std::uint8_t>(a * 53 + p * 19));
      }
    }
    ega.SetMapMask(0x0F);
    ega.Read(4321);
    ega.ResetCounters();
  }
  rt.ClearScreen();
  pc::Ega& loop = looped.ega();
  loop.SetMode(0x02);
  for (std::uint32_t a = 0; a < 80 * 350; ++a) loop.Write(a, 0);
  loop.SetMode(0x00);
  const pc::Ega& clear = cleared.ega();
  EXPECT_TRUE(std::equal(clear.memory().begin(), clear.memory().end(), loop.memory().begin()));
  EXPECT_EQ(clear.registers(), loop.registers());
  EXPECT_EQ(clear.reads(), loop.reads());
  EXPECT_EQ(clear.writes(), loop.writes());
  EXPECT_NE(clear.memory()[28000], 0u);  // below the page is left as it was
}

TEST_F(DisplayTest, RestoreDisplayAfterGraphicsGivesABlankTextScreen) {
  pc::Pc machine(Config(), host);
  const pc::CursorShape start = machine.text().cursor_shape();
  Runtime rt(machine);
  rt.ClearScreen();
  rt.Locate(5, 5);
  rt.PrintText("gone", false);
  rt.SetMode(9);
  rt.RestoreDisplay();
  EXPECT_EQ(machine.video_mode(), pc::VideoMode::kText);
  EXPECT_EQ(TextRow(machine.text(), 5), std::string(80, ' '));
  EXPECT_EQ(machine.text().cursor_row(), 0);
  EXPECT_EQ(machine.text().cursor_column(), 0);
  EXPECT_EQ(machine.text().cursor_shape(), start);
}

TEST_F(DisplayTest, FortyThreeRowStartGivesTheEightPixelFont) {
  pc::PcConfig config = Config();
  config.start = pc::StartDisplay::kText80x43;
  pc::Pc machine(config, host);
  Runtime rt(machine);
  rt.SetMode(9);
  EXPECT_EQ(machine.char_height(), 8);
  rt.Locate(43, 1);
}

}  // namespace
}  // namespace korvanel::runtime

namespace korvanel::runtime {
namespace {

CallSite Here(CallSite site = CallSite::current()) {
  return site;
}

TEST(CallSiteTest, NamesTheCallerAndTellsCallSitesApart) {
  const CallSite first = Here();
  const CallSite second = Here();
  EXPECT_EQ(first.line() + 1, second.line());
  EXPECT_NE(std::string(first.file_name()).find("display_test.cpp"), std::string::npos);
  EXPECT_NE(RunTimeErrorLocation(first), RunTimeErrorLocation(second));
  EXPECT_EQ(RunTimeErrorLocation(first), RunTimeErrorLocation(first));
}

}  // namespace
}  // namespace korvanel::runtime
