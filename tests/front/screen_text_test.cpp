// The screen's text: what the program wrote on the graphics screen and the pictures it put,
// followed through the drawing routines and the block services as they cover, move and take
// away what was there; and the text screen's cells.
#include "front/core/screen_text.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "draw/draw.hpp"
#include "pc/pc.hpp"
#include "runtime/runtime.hpp"
#include "support/null_host.hpp"
#include "support/scratch_dir.hpp"
#include "support/tiny_images.hpp"

namespace korvanel::front {
namespace {

using Lines = std::vector<std::string>;

// The 640x350 mode with the run-time services, and a 16x14 picture (one text row, two cells)
// in an image file named in lower case.
struct Machine {
  // The file is written as PIC.BAX but loaded as pic.bax, so the load has to find it under a name
  // in the other case.
  explicit Machine(const std::filesystem::path& dir) : pc(Config(dir), host), rt(pc) {
    const std::vector<char> file = testing::TinyImageFile(16, 14, 15);
    // The stream is a temporary, destroyed at the end of this statement; that flushes and closes
    // the file before LoadImageFile reads it.
    std::ofstream(dir / "PIC.BAX", std::ios::binary)
        .write(file.data(), static_cast<std::streamsize>(file.size()));
    rt.SetMode(9);
    rt.LoadImageFile("pic.bax", picture);
  }
  static pc::PcConfig Config(const std::filesystem::path& dir) {
    pc::PcConfig config;
    config.directory = dir;
    return config;
  }
  // Rows and columns count from 1 here: row 2, column 3 gives the second line with two spaces
  // before the text.
  void PrintAt(int row, int column, const char* text, draw::ColourWord colour = 0x0007) {
    draw::PrintAt(pc, static_cast<std::int16_t>(row), static_cast<std::int16_t>(column), text,
                  colour);
  }
  void Put(int x, int y, const runtime::ImageBuffer& block, std::int16_t action) {
    rt.PutBlock(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), block, action);
  }
  // Members are built in the order declared, and pc is given host and rt is given pc, so these
  // three must stay in this order.
  testing::NullHost host;
  pc::Pc pc;
  runtime::Runtime rt;
  runtime::ImageBuffer picture{64};
  runtime::ImageBuffer saved{256};
};

TEST(ScreenTextTest, TheGraphicsScreenSaysWhatWasWrittenAndPutThere) {
  struct Case {
    const char* what;
    std::function<void(Machine&)> steps;
    Lines lines;
  };
  const Case cases[] = {
      {"text at its cells, one in its background's colour unread",
       [](Machine& m) {
         m.PrintAt(2, 3, "Hello");
         // Both bytes of 0x0404 are the same colour, so the text goes unread, yet its row still
         // gives an empty line because row 4 below it has text.
         m.PrintAt(3, 1, "hidden", 0x0404);
         m.PrintAt(4, 1, "there", 0x0100);
       },
       {"", "  Hello", "", "there"}},
      {"a box in one colour takes the cells whose middles it covers; one by XOR none",
       [](Machine& m) {
         m.PrintAt(1, 1, "abcdef");
         m.PrintAt(2, 1, "abcdef");
         // Cells are 8 pixels wide. Pixels 12 to 27 reach the middles of b (12) and c (20) but
         // stop just short of d's, at 28, so d stays.
         draw::FillBox(m.pc, 12, 0, 27, 13, 0x0004);
         draw::FillBox(m.pc, 0, 14, 639, 27, 0x1804);
       },
       {"a  def", "abcdef"}},
      {"a picture by its file's DOS name, where its upper part begins",
       [](Machine& m) {
         m.PrintAt(2, 1, "Before");
         m.PrintAt(2, 20, "after");
         m.Put(64, 8, m.picture, runtime::PutPset);
       },
       {"", "Before  picture PIC.BAX           after"}},
      {"a copy covers the text and the pictures wholly under it",
       [](Machine& m) {
         m.PrintAt(1, 1, "XYZ");
         m.Put(0, 0, m.picture, runtime::PutPset);
         m.Put(0, 0, m.picture, runtime::PutPset);
         m.PrintAt(2, 1, "kept");
         // PutOr leaves "kept" readable, so the row tells both, with one space set between the
         // name and the text.
         m.Put(0, 14, m.picture, runtime::PutOr);
       },
       {"picture PIC.BAX  Z", "picture PIC.BAX kept"}},
      {"exclusive-or twice takes the picture away again",
       [](Machine& m) {
         m.Put(0, 0, m.picture, runtime::PutXor);
         m.Put(80, 0, m.picture, runtime::PutXor);
         m.Put(0, 0, m.picture, runtime::PutXor);
       },
       {"          picture PIC.BAX"}},
      {"a block taken from the screen brings its text and pictures where it is put",
       [](Machine& m) {
         m.PrintAt(1, 1, "Hi");
         m.Put(16, 0, m.picture, runtime::PutPset);
         // The corners are inclusive: 32 by 14 pixels, which is the two cells of "Hi" and the two
         // of the picture. Put at (80, 28), they land in row 3 from column 11.
         m.rt.GetBlock(0, 0, 31, 13, m.saved);
         m.Put(80, 28, m.saved, runtime::PutPset);
         // A blank piece put over the first wipes it.
         m.rt.GetBlock(0, 100, 31, 113, m.saved);
         m.Put(0, 0, m.saved, runtime::PutPset);
       },
       {"", "", "          Hi picture PIC.BAX"}},
      {"the text viewport's scroll moves text and pictures up with their rows",
       [](Machine& m) {
         m.PrintAt(1, 1, "gone");
         m.Put(0, 14 * 4, m.picture, runtime::PutPset);
         // The new line after "bottom" on row 24 scrolls everything by one row: "gone" leaves the
         // top, the picture goes from row 5 to row 4, and "next" is written on row 24 again.
         m.rt.Locate(24, 1);
         m.rt.PrintText("bottom", true);
         m.rt.PrintText("next", false);
       },
       {"", "", "",       "picture PIC.BAX",
        "", "", "",       "",
        "", "", "",       "",
        "", "", "",       "",
        "", "", "",       "",
        "", "", "bottom", "next"}},
      {"a cleared screen says nothing until written again",
       [](Machine& m) {
         m.PrintAt(5, 5, "before");
         m.Put(0, 0, m.picture, runtime::PutPset);
         m.rt.ClearScreen();
         m.PrintAt(1, 2, "after");
       },
       {" after"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchDir dir("screen-text");
    // Each case has its own folder and machine, so no text or picture is carried over from the
    // case before.
    Machine m(dir.path());
    c.steps(m);
    EXPECT_EQ(ScreenLines(m.pc.Screen()), c.lines);
  }
}

TEST(ScreenTextTest, TheTextScreenSaysItsLegibleCellsInUnicode) {
  testing::NullHost host;
  pc::Pc pc(pc::PcConfig{}, host);
  // Rows and columns count from 0 here, unlike Machine::PrintAt.
  const auto put = [&](int row, int column, std::string_view text, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i)
      pc.text().Put(row, column + static_cast<int>(i),
                    {static_cast<std::uint8_t>(text[i]), attribute});
  };
  put(0, 2, "\xC9\xCD\xBB \x01", 0x07);             // box corners and a face
  put(1, 0, "unseen", 0x11);                        // blue on blue
  put(1, 10, "blinking", 0x9F);                     // white on blue, blinking
  // The length is given because the zero byte would otherwise end the string before the x.
  put(2, 0, std::string_view("\xFF\0x", 3), 0x07);  // the blank glyphs
  EXPECT_EQ(ScreenLines(pc.Screen()),
            (Lines{"  \u2554\u2550\u2557 \u263A", "          blinking", "  x"}));
  // ScreenText ends each line with a newline, the last one too.
  EXPECT_EQ(ScreenText(pc.Screen()), "  ╔═╗ ☺\n          blinking\n  x\n");
}

}  // namespace
}  // namespace korvanel::front
