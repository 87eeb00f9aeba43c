/*
 * Checks straight lines, box outlines and filled boxes against pixel sets worked out in plain
 * screen coordinates. Trace and Span build the expected set, the routine under test draws on the
 * emulated EGA, and PixelsNotIn reads back what differs from the background. The EGA's read and
 * write counters show how display memory was reached, and InDefaultState that the registers were
 * put back. Many cases draw in XOR, where a second visit to a pixel undoes the first and so shows
 * up. Cases in one test share a PC, so those that compare pixels start from a mode set or a fill.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "draw/draw.hpp"
#include "draw_test_support.hpp"

namespace korvanel::draw {
namespace {

using testing::DrawTest;
using Pixels = std::set<std::pair<int, int>>;

// The pixels of a line as the classification and Bresenham's method choose them, traced
// from (x1, y1), without regard to bytes or planes.
std::vector<std::pair<int, int>> Trace(int x1, int y1, int x2, int y2) {
  // The pixels stay in drawing order, from the first point to the second. A single point has major
  // 0, so the loop does not run and the list holds just that point.
  std::vector<std::pair<int, int>> pixels;
  const int dx = x2 - x1, dy = y2 - y1;
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const int major = std::max(std::abs(dx), std::abs(dy));
  const int minor = std::min(std::abs(dx), std::abs(dy));
  const bool x_major = std::abs(dx) >= std::abs(dy);
  // The sign of `error` tells whether the next step also moves along the minor axis. For (10, 20)
  // to (30, 25), major is 20 and minor 5: error starts at -10, one straight step brings it to 0,
  // and the next step is diagonal, to (12, 21).
  int x = x1, y = y1, error = 2 * minor - major;
  pixels.push_back({x, y});
  for (int i = 0; i < major; ++i) {
    // A tie (error 0) steps diagonally, so a line and its reverse can differ: (0, 0) to (2, 1)
    // passes through (1, 1), but (2, 1) to (0, 0) through (1, 0). With minor 0 the error stays at
    // -major, and a horizontal or vertical line takes straight steps only.
    if (error >= 0 && minor > 0) {
      x += sx;
      y += sy;
      error += 2 * (minor - major);
    } else {
      (x_major ? x : y) += x_major ? sx : sy;
      error += 2 * minor;
    }
    pixels.push_back({x, y});
  }
  return pixels;
}

// Both ends are included, and x0 must not be greater than x1: a reversed pair gives an empty set,
// so callers pass the left end first.
Pixels Span(int x0, int x1, int y) {
  Pixels pixels;
  for (int x = x0; x <= x1; ++x) pixels.insert({x, y});
  return pixels;
}

// GoogleTest builds a new fixture for each test, so every test begins with its own PC, a cleared
// screen and zeroed counters.
class LineTest : public DrawTest {};

TEST_F(LineTest, DrawsThePixelsOfTheWorkedExamples) {
  struct Case {
    const char* name;
    std::int16_t x1, y1, x2, y2;
    Pixels want;
  };
  // Joins the row spans of a sloping line into one set, since the pixels read back carry no
  // drawing order.
  auto merge = [](std::vector<Pixels> parts) {
    Pixels all;
    for (const Pixels& p : parts) all.insert(p.begin(), p.end());
    return all;
  };
  const std::vector<Case> cases = {
      {"single point", 5, 5, 5, 5, {{5, 5}}},
      {"shallow", 10, 20, 30, 25,
       merge({Span(10, 11, 20), Span(12, 15, 21), Span(16, 19, 22), Span(20, 23, 23),
              Span(24, 27, 24), Span(28, 30, 25)})},
      {"shallow reversed: ties step the other way", 30, 25, 10, 20,
       merge({Span(29, 30, 25), Span(25, 28, 24), Span(21, 24, 23), Span(17, 20, 22),
              Span(13, 16, 21), Span(10, 12, 20)})},
      {"steep",
       100,
       100,
       102,
       106,
       {{100, 100}, {100, 101}, {101, 102}, {101, 103}, {101, 104}, {102, 105}, {102, 106}}},
      {"45 degrees", 10, 10, 14, 14, {{10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}}},
      {"tie forward", 0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
      {"tie reversed", 2, 1, 0, 0, {{2, 1}, {1, 0}, {0, 0}}},
      {"horizontal", 7, 3, 300, 3, Span(7, 300, 3)},
      {"horizontal right to left", 300, 3, 7, 3, Span(7, 300, 3)},
      {"horizontal within one byte", 9, 8, 14, 8, Span(9, 14, 8)},
      {"full width", 0, 5, 639, 5, Span(0, 639, 5)},
      {"vertical up", 7, 40, 7, 30, {}},
  };
  // Taken by value because an empty `want` is filled in below: the vertical case leaves its pixels
  // to the loop over rows 30 to 40.
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    if (c.want.empty())
      for (int y = 30; y <= 40; ++y) c.want.insert({7, y});
    SetRows(25);
    DrawLine(pc_, c.x1, c.y1, c.x2, c.y2, 0x000E);
    EXPECT_EQ(PixelsNotIn(0), c.want);
    for (const auto& [x, y] : c.want) EXPECT_EQ(Pixel(x, y), 14);
    EXPECT_TRUE(pc_.ega().InDefaultState());
  }
}

// Every direction and slope, against the traced pixels; one read-modify-write for each
// byte of a row that the line touches (x-major lines and the horizontal loop batch their
// pixels, y-major and vertical lines touch one pixel per row anyway).
TEST_F(LineTest, AllDirectionsMatchTheTraceAtOneAccessPerByteOfARow) {
  // The starts put the first pixel at different places in its byte: x = 320 is the leftmost bit
  // and x = 7 the rightmost. Two of them lie near opposite corners, so that short lines also run
  // close to the screen edges.
  const std::vector<std::pair<int, int>> starts = {{320, 175}, {3, 4}, {636, 346}, {7, 300}};
  const std::vector<int> offsets = {-300, -37, -16, -9, -1, 0, 1, 8, 23, 40, 333};
  for (const auto& [x1, y1] : starts) {
    for (int ox : offsets) {
      for (int oy : offsets) {
        const int x2 = x1 + ox, y2 = y1 + oy;
        // A line with an end off the screen is refused whole, so the trace would have nothing to
        // match.
        if (x2 < 0 || x2 > 639 || y2 < 0 || y2 > 349) continue;
        SCOPED_TRACE(::testing::Message()
                     << "(" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")");
        // The mode set clears display memory and SetRows zeroes the counters; both the pixel set
        // and the access counts below rely on that.
        SetRows(25);
        DrawLine(pc_, static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
                 static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2), 0x1809);
        Pixels want;
        // One entry for each row and byte column touched. Pixels that share a byte fall together
        // here, which makes the size of the set the expected number of reads and of writes.
        std::set<std::pair<int, int>> bytes;
        for (const auto& [x, y] : Trace(x1, y1, x2, y2)) {
          EXPECT_TRUE(want.insert({x, y}).second) << "traced twice";
          bytes.insert({y, x / 8});
        }
        // XOR: a pixel drawn twice would be back at 0.
        ASSERT_EQ(PixelsNotIn(0), want);
        EXPECT_EQ(pc_.ega().writes(), bytes.size());
        EXPECT_EQ(pc_.ega().reads(), bytes.size());
        EXPECT_TRUE(pc_.ega().InDefaultState());
      }
    }
  }
}

TEST_F(LineTest, AccessCounts) {
  struct Case {
    const char* name;
    std::int16_t x1, y1, x2, y2;
    std::uint64_t accesses;
  };
  // The counts follow from the bytes covered: 640 / 8 = 80 for the full width, and bytes 0 to 12,
  // so 13, for x from 3 to 100. The shallow line has six rows, and the pixels of each lie within
  // one byte.
  const std::vector<Case> cases = {
      {"full-width horizontal", 0, 5, 639, 5, 80},
      {"horizontal, partial bytes at both ends", 3, 9, 100, 9, 13},
      {"shallow, one byte per row", 10, 20, 30, 25, 6},
      {"vertical", 4, 0, 4, 349, 350},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier lines stay in display memory; only the counters need to start again, as no pixels
    // are compared.
    pc_.ega().ResetCounters();
    DrawLine(pc_, c.x1, c.y1, c.x2, c.y2, 0x0004);
    EXPECT_EQ(pc_.ega().writes(), c.accesses);
    EXPECT_EQ(pc_.ega().reads(), c.accesses);
  }
}

TEST_F(LineTest, HighByteSelectsTheFunction) {
  struct Case {
    std::uint8_t high;
    int want;  // old colour 5 (0101) with colour 3 (0011)
  };
  // Bits 3 and 4 of the high byte choose the function: 0x00 replaces, 0x08 is AND (5 & 3 = 1),
  // 0x10 is OR (5 | 3 = 7) and 0x18 is XOR (5 ^ 3 = 6). The last three cases set other bits as
  // well and must give the same results as without them.
  const std::vector<Case> cases = {
      {0x00, 3}, {0x08, 1}, {0x10, 7}, {0x18, 6}, {0x07, 3}, {0xE0, 3}, {0x1F, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "high byte " << int{c.high});
    SetRows(25);
    FillScreen(5);
    const auto colour = static_cast<LineColour>(c.high << 8 | 0x03);
    // A horizontal, a shallow and a steep line, placed so that they share no pixel; an overlap
    // would apply the function twice and spoil the expected colour.
    DrawLine(pc_, 3, 10, 50, 10, colour);
    DrawLine(pc_, 3, 20, 50, 40, colour);
    DrawLine(pc_, 60, 20, 70, 60, colour);
    Pixels want = Span(3, 50, 10);
    for (const auto& p : Trace(3, 20, 50, 40)) want.insert(p);
    for (const auto& p : Trace(60, 20, 70, 60)) want.insert(p);
    // PixelsNotIn(5) cannot see a pixel that ends up in the old colour, so the set is compared
    // only when the result differs from 5.
    if (c.want != 5) {
      EXPECT_EQ(PixelsNotIn(5), want);
    }
    for (const auto& [x, y] : want) EXPECT_EQ(Pixel(x, y), c.want);
    EXPECT_TRUE(pc_.ega().InDefaultState());
  }
}

TEST_F(LineTest, XorBoxKeepsItsCornersAndUndoesItself) {
  FillScreen(5);
  DrawBox(pc_, 30, 40, 10, 20, 0x180A);
  // The corners are left out because they must still show 5, as a pixel does after being XORed
  // twice. The sides become 5 ^ 10 = 15, and the second box turns them back to 5.
  Pixels sides;
  for (int x = 11; x <= 29; ++x) sides.insert({{x, 20}, {x, 40}});
  for (int y = 21; y <= 39; ++y) sides.insert({{10, y}, {30, y}});
  EXPECT_EQ(PixelsNotIn(5), sides);
  for (const auto& [x, y] : sides) EXPECT_EQ(Pixel(x, y), 15);
  EXPECT_TRUE(pc_.ega().InDefaultState());
  DrawBox(pc_, 30, 40, 10, 20, 0x180A);
  EXPECT_TRUE(PixelsNotIn(5).empty());
}

TEST_F(LineTest, BoxOutlineAlongTheScreenEdges) {
  // This colour replaces what is there, so unlike in the XOR box the corners belong to the
  // outline. Row 349 is the last visible one, and a write past it would show in
  // NothingBelowScreen.
  DrawBox(pc_, 0, 27, 639, 349, 0x0004);
  Pixels want = Span(0, 639, 27);
  want.merge(Span(0, 639, 349));
  for (int y = 27; y <= 349; ++y) want.insert({{0, y}, {639, y}});
  EXPECT_EQ(PixelsNotIn(0), want);
  EXPECT_TRUE(NothingBelowScreen());
}

TEST_F(LineTest, FillBoxDrawsEachPixelOnceWhateverTheCornerOrder) {
  struct Case {
    const char* name;
    std::int16_t x1, y1, x2, y2;
    int left, top, right, bottom;
  };
  const std::vector<Case> cases = {
      {"in order", 375, 240, 379, 244, 375, 240, 379, 244},
      {"y swapped", 375, 244, 379, 240, 375, 240, 379, 244},
      {"both swapped", 379, 244, 375, 240, 375, 240, 379, 244},
      {"one row", 100, 7, 20, 7, 20, 7, 100, 7},
      {"one pixel", 9, 9, 9, 9, 9, 9, 9, 9},
      {"whole screen", 0, 349, 639, 0, 0, 0, 639, 349},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRows(25);
    FillScreen(5);
    // 5 ^ 3 = 6, while a second XOR would bring back 5 and drop the pixel from the set.
    FillBox(pc_, c.x1, c.y1, c.x2, c.y2, 0x1803);  // XOR: a pixel drawn twice would show
    Pixels want;
    for (int y = c.top; y <= c.bottom; ++y) want.merge(Span(c.left, c.right, y));
    EXPECT_EQ(PixelsNotIn(5), want);
    for (const auto& [x, y] : want) EXPECT_EQ(Pixel(x, y), 6);
    EXPECT_TRUE(pc_.ega().InDefaultState());
  }
  SetRows(25);
  FillBox(pc_, 0, 0, 639, 349, 0x0002);
  EXPECT_EQ(pc_.ega().writes(), 350u * 80u);
  EXPECT_TRUE(PixelsNotIn(2).empty());
}

// Display memory with a pattern in every plane and the latches loaded from it, so that a
// function or a mask that lets the old pixels through shows.
void SeedPlanes(pc::Ega& ega) {
  // The term in `p` makes the four planes hold different bytes at every address (0, 77, 154 and
  // 231 at address 0), so data that lands in the wrong plane is noticed.
  for (int p = 0; p < 4; ++p) {
    ega.SetMapMask(static_cast<std::uint8_t>(1 << p));
    for (std::uint32_t a = 0; a < pc::Ega::kPlaneSize; ++a) {
      ega.Write(a, static_cast<std::uint8_t>(a * 29 + p * 77 + a / 80));
    }
  }
  // Writing must reach all four planes again before anything is drawn. The read then loads the
  // latches from a fixed address, so two PCs seeded this way start out equal, and the counters are
  // zeroed last to leave the seeding out.
  ega.SetMapMask(0x0F);
  ega.Read(12345);
  ega.ResetCounters();
}

// A box of whole bytes is drawn as the runs its rows' lines would make: the same memory,
// registers (latches included) and counts as a DrawLine per row, whatever the function.
// Boxes that are not whole bytes are in the table too.
TEST_F(LineTest, BoxesAreTheLinesOfTheirRows) {
  struct Case {
    const char* name;
    std::int16_t x1, y1, x2, y2;
  };
  const Case cases[] = {
      {"whole screen", 0, 0, 639, 349},
      {"whole screen, corners swapped", 639, 349, 0, 0},
      {"full-width band", 0, 100, 639, 120},
      {"whole bytes inside", 64, 30, 207, 90},
      {"one byte wide", 8, 5, 15, 40},
      {"one row of whole bytes", 16, 7, 631, 7},
      {"one whole byte", 8, 8, 15, 8},
      {"left edge inside a byte", 3, 10, 103, 20},
      {"right edge inside a byte", 8, 10, 100, 20},
  };
  // Replace, XOR, AND and OR, then replace again with the low three bits of the high byte set,
  // which do not select a function.
  const LineColour colours[] = {0x0002, 0x1803, 0x080C, 0x100A, 0x070F};
  for (const Case& c : cases) {
    for (const LineColour colour : colours) {
      SCOPED_TRACE(::testing::Message() << c.name << ", colour " << std::hex << colour);
      pc::Pc rows(pc::PcConfig{}, host_);
      rows.SetVideoMode(pc::VideoMode::kGraphics, 25);
      SetRows(25);
      SeedPlanes(pc_.ega());
      SeedPlanes(rows.ega());
      FillBox(pc_, c.x1, c.y1, c.x2, c.y2, colour);
      // Rows go from top to bottom whichever corner came first. The order matters because the
      // latches keep the last byte read and are compared below.
      for (int y = std::min(c.y1, c.y2); y <= std::max(c.y1, c.y2); ++y) {
        DrawLine(rows, c.x1, static_cast<std::int16_t>(y), c.x2, static_cast<std::int16_t>(y),
                 colour);
      }
      const pc::Ega& box = pc_.ega();
      const pc::Ega& lines = rows.ega();
      EXPECT_TRUE(std::equal(box.memory().begin(), box.memory().end(), lines.memory().begin()));
      EXPECT_EQ(box.registers(), lines.registers());
      EXPECT_EQ(box.reads(), lines.reads());
      EXPECT_EQ(box.writes(), lines.writes());
    }
  }
}

// Off-screen points are refused: the call draws nothing and touches no register.
TEST_F(LineTest, PointsOffTheScreenAreRefused) {
  struct Case {
    std::int16_t x1, y1, x2, y2;
  };
  // One coordinate just outside is enough to refuse the call, even when the rest of the shape
  // would be visible. The extreme case spans 65535 in each direction, more than 16 signed bits can
  // hold.
  const std::vector<Case> cases = {
      {-1, 0, 10, 10},
      {0, 0, 640, 0},
      {0, 350, 0, 0},
      {5, 5, 5, -1},
      {-32768, -32768, 32767, 32767},
  };
  using Routine =
      void (*)(pc::Pc&, std::int16_t, std::int16_t, std::int16_t, std::int16_t, LineColour);
  // The three routines share a signature, so one table serves them all. Nothing may be drawn in
  // any case, so the blank screen from SetUp carries over and only the counters are reset.
  for (Routine routine : {&DrawLine, &DrawBox, &FillBox}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2);
      pc_.ega().ResetCounters();
      routine(pc_, c.x1, c.y1, c.x2, c.y2, 0x000F);
      EXPECT_EQ(pc_.ega().writes(), 0u);
      EXPECT_TRUE(PixelsNotIn(0).empty());
      EXPECT_TRUE(NothingBelowScreen());
      EXPECT_TRUE(pc_.ega().InDefaultState());
    }
  }
}

}  // namespace
}  // namespace korvanel::draw
