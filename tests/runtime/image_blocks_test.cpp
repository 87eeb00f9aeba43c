// GetBlock and PutBlock against a pixel-by-pixel model of the screen and the block layout.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pc/program_end.hpp"
#include "runtime/runtime.hpp"
#include "support/null_host.hpp"

namespace korvanel::runtime {
namespace {

// Keeps the screen as the program ends, before the display is restored.
class EndHost : public testing::NullHost {
 public:
  // Copies the planes out of the view into a vector of its own, so a test can still read them
  // after the program has ended.
  void ProgramEnds(pc::HostLink& pc, int) override {
    const auto planes = pc.Screen().planes;
    at_end.assign(planes.begin(), planes.end());
  }
  // Holds one 32-bit word per screen address, in the layout Memory() returns, so the two compare
  // directly. It stays empty while no program end has reached this host.
  std::vector<std::uint32_t> at_end;
};

// A PC in the 640x350 mode with the run-time services on it.
struct Machine {
  // The members are built in the order they are declared: the PC needs the host, and the run-time
  // needs the PC. Reordering the fields would hand out references to objects not yet built.
  Machine() : pc(Config(), host), rt(pc) { rt.SetMode(9); }
  static pc::PcConfig Config() {
    pc::PcConfig config;
    config.stdout_is_console = false;  // a report leaves the screen as it was
    return config;
  }
  // Returns a copy, so a picture taken before an operation does not change with it. Plane p of an
  // address lies in bits 8p to 8p+7 of its word, which is how Pixel() reads it.
  std::vector<std::uint32_t> Memory() const {
    return {pc.ega().memory().begin(), pc.ega().memory().end()};
  }
  // Fills all four planes of the screen with noise, through the adapter.
  void Scribble(unsigned seed) {
    // A fixed seed gives the same noise on every run, so a failing case can be repeated.
    std::mt19937 random(seed);
    pc::Ega& ega = pc.ega();
    for (int plane = 0; plane < 4; ++plane) {
      // The low byte picks the register and the high byte its value. For plane 2 the value is 1 <<
      // 2 = 4, so the writes below reach that plane alone and each plane gets noise of its own.
      ega.OutWord(pc::kSequencerIndex,
                  static_cast<std::uint16_t>((1 << plane) << 8 | pc::kMapMask));
      for (std::uint32_t a = 0; a < 80 * 350; ++a)
        ega.Write(a, static_cast<std::uint8_t>(random()));
    }
    // Turns writing to all four planes on again; the loop leaves only plane 3 enabled.
    ega.OutWord(pc::kSequencerIndex, 0x0F02);
  }
  // The run-time error an operation raised (0 if it returned), with the exit code checked.
  int ErrorOf(const std::function<void()>& operation) {
    ::testing::internal::CaptureStdout();
    // The capture has to be closed on both ways out, or the next CaptureStdout would find one
    // still running.
    try {
      operation();
      ::testing::internal::GetCapturedStdout();
    } catch (const pc::ProgramEnd& end) {
      ::testing::internal::GetCapturedStdout();
      EXPECT_EQ(end.exit_code, 255);
      const std::string& said = pc.console_transcript();
      const auto at = said.find("Error ");
      // From "Error 05 occurred" this takes the two characters after "Error " and gives 5. An
      // "Unprintable error" report has no capital "Error ", so it gives -1, which no test expects.
      return at == std::string::npos ? -1 : std::stoi(said.substr(at + 6, 2));
    }
    return 0;
  }
  EndHost host;
  pc::Pc pc;
  Runtime rt;
};

// A byte covers eight pixels with the leftmost in bit 7, and plane p supplies bit p of the colour.
// Pixel 10,2 is at address 2 * 80 + 1 = 161, bit 5 of each plane's byte.
int Pixel(const std::vector<std::uint32_t>& memory, int x, int y) {
  const std::uint32_t word = memory[static_cast<std::size_t>(y * 80 + x / 8)];
  int colour = 0;
  for (int p = 0; p < 4; ++p) colour |= ((word >> (8 * p + 7 - x % 8)) & 1) << p;
  return colour;
}

// Four header bytes, then for each row four plane rows padded to whole bytes. A 9x3 block takes 2
// bytes per plane row: 4 + 3 * 4 * 2 = 28.
std::size_t BlockBytes(int width, int height) {
  return 4 + static_cast<std::size_t>(height) * 4 * static_cast<std::size_t>((width + 7) / 8);
}

// Finds the pixel from the width in the block's own header, so a wrong header shifts everything
// read here. In a 16-wide block, pixel 9,1 in plane 2 is in byte 4 + (1 * 4 + 2) * 2 + 1 = 17, bit
// 6.
int BlockPixel(const ImageBuffer& block, int x, int y) {
  const int plane_row = (block.word(0) + 7) / 8;
  int colour = 0;
  for (int p = 0; p < 4; ++p) {
    const auto at = static_cast<std::size_t>(4 + (y * 4 + p) * plane_row + x / 8);
    colour |= ((block.bytes()[at] >> (7 - x % 8)) & 1) << p;
  }
  return colour;
}

// A block of noise; with `noisy_pad` the bits beyond the width are noise too.
ImageBuffer NoiseBlock(int width, int height, unsigned seed, bool noisy_pad) {
  ImageBuffer block((BlockBytes(width, height) + 1) / 2);
  std::mt19937 random(seed);
  auto bytes = block.bytes();
  // Width and height are 16-bit words with the low byte first, as word(0) and word(1) read them
  // back.
  bytes[0] = static_cast<std::uint8_t>(width);
  bytes[1] = static_cast<std::uint8_t>(width >> 8);
  bytes[2] = static_cast<std::uint8_t>(height);
  bytes[3] = static_cast<std::uint8_t>(height >> 8);
  const int plane_row = (width + 7) / 8;
  // With a width or height of 0 the block is just its header and the body never runs, so the
  // remainder by a zero plane_row is never taken.
  for (std::size_t i = 4; i < BlockBytes(width, height); ++i) {
    auto byte = static_cast<std::uint8_t>(random());
    const bool last =
        (i - 4) % static_cast<std::size_t>(plane_row) == static_cast<std::size_t>(plane_row - 1);
    // Clears the bits beyond the width in the last byte of a plane row. For width 13 five bits are
    // used, and 0xFF << 3 keeps the mask 0xF8.
    if (last && width % 8 && !noisy_pad) byte &= static_cast<std::uint8_t>(0xFF << (8 - width % 8));
    bytes[i] = byte;
  }
  return block;
}

// The expected colour of one pixel, worked out on all four colour bits at once. PutPreset inverts
// the block's colour, so 5 becomes 15 - 5 = 10; the default case stands for PutXor.
int Combine(std::int16_t action, int screen, int block) {
  switch (action) {
    case PutOr:
      return screen | block;
    case PutAnd:
      return screen & block;
    case PutPreset:
      return 15 - block;
    case PutPset:
      return block;
    default:
      return screen ^ block;
  }
}

// The noise is drawn once, and each case takes whatever the one before it left on the screen as
// its starting picture.
TEST(ImageBlocksTest, PutChangesExactlyTheBlocksPixelsForEveryActionAndShift) {
  Machine m;
  m.Scribble(1);
  unsigned seed = 10;
  for (const std::int16_t action : {PutOr, PutAnd, PutPreset, PutPset, PutXor}) {
    for (const int width : {1, 7, 8, 9, 16, 23, 170}) {
      // 200 is a multiple of 8, so these eight positions give every bit shift from 0 to 7.
      for (int x = 200; x < 208; ++x) {
        SCOPED_TRACE("action " + std::to_string(action) + " width " + std::to_string(width) +
                     " x " + std::to_string(x));
        const int y = 100, height = 3;
        // The pad bits are noise on purpose: if PutBlock drew them, pixels just right of the block
        // would change and be counted as wrong.
        const ImageBuffer block = NoiseBlock(width, height, ++seed, /*noisy_pad=*/true);
        const std::vector<std::uint8_t> block_before(block.bytes().begin(), block.bytes().end());
        const auto before = m.Memory();
        // Makes writes() count this one PutBlock only. Width 9 at x 207 touches (7 + 9 + 7) / 8 =
        // 2 bytes per row, so 3 rows in 4 planes must take 24 writes.
        m.pc.ega().ResetCounters();
        m.rt.PutBlock(static_cast<std::int16_t>(x), y, block, action);
        const auto after = m.Memory();
        int wrong = 0;
        // Compares whole screen lines, with one more above and below the block, so drawing outside
        // it shows up too.
        for (int py = y - 1; py <= y + height; ++py)
          for (int px = 0; px < 640; ++px) {
            const bool inside = px >= x && px < x + width && py >= y && py < y + height;
            const int want =
                inside ? Combine(action, Pixel(before, px, py), BlockPixel(block, px - x, py - y))
                       : Pixel(before, px, py);
            // The counter moves only on a mismatch, and only the first three are reported, to keep
            // a broken case readable.
            if (Pixel(after, px, py) != want && ++wrong <= 3)
              ADD_FAILURE() << "pixel " << px << "," << py;
          }
        // Whole plane bytes: one write per screen byte the row touches, in each plane.
        EXPECT_EQ(m.pc.ega().writes(),
                  static_cast<std::uint64_t>(height * 4 * ((x % 8 + width + 7) / 8)));
        EXPECT_TRUE(m.pc.ega().InDefaultState());
        EXPECT_EQ(m.pc.ega().registers().read_map_select, 0);
        EXPECT_EQ(std::vector<std::uint8_t>(block.bytes().begin(), block.bytes().end()),
                  block_before);
        // PutBlock leaves the graphics position at the corner it was given, not at the block's far
        // end.
        EXPECT_EQ(m.rt.display().graphics_x, x);
        EXPECT_EQ(m.rt.display().graphics_y, y);
        // Applying the same XOR again cancels the first, since (s ^ b) ^ b is s, so the whole
        // screen must be back as it was.
        if (action == PutXor) {
          m.rt.PutBlock(static_cast<std::int16_t>(x), y, block, PutXor);
          EXPECT_EQ(m.Memory(), before) << "XOR twice";
        }
      }
    }
  }
}

TEST(ImageBlocksTest, GetCapturesThePixelsAtEveryShiftWithZeroPadBits) {
  Machine m;
  m.Scribble(2);
  const auto screen = m.Memory();
  struct Case {
    int left, top, width, height;
  };
  std::vector<Case> cases;
  for (const int width : {1, 6, 8, 9, 17, 170})
    for (int left = 8; left < 16; ++left) cases.push_back({left, 20, width, 3});
  // This block takes 4 + 350 * 4 * 80 = 112004 bytes, so its offsets do not fit in 16 bits.
  cases.push_back({0, 0, 640, 350});  // the whole screen
  cases.push_back({633, 347, 7, 3});  // the last pixel, unaligned
  cases.push_back({639, 349, 1, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + " " +
                 std::to_string(c.width) + "x" + std::to_string(c.height));
    // The buffer is sized in 16-bit words. BlockBytes() is a multiple of 4, so halving it loses
    // nothing.
    ImageBuffer block(BlockBytes(c.width, c.height) / 2);
    m.rt.GetBlock(static_cast<std::int16_t>(c.left), static_cast<std::int16_t>(c.top),
                  static_cast<std::int16_t>(c.left + c.width - 1),
                  static_cast<std::int16_t>(c.top + c.height - 1), block);
    // These stop the test on failure, because BlockPixel() and the pad check below rely on the
    // header for their offsets.
    ASSERT_EQ(block.word(0), c.width);
    ASSERT_EQ(block.word(1), c.height);
    int wrong = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        if (BlockPixel(block, x, y) != Pixel(screen, c.left + x, c.top + y) && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y;
    if (c.width % 8) {
      const int plane_row = (c.width + 7) / 8;
      // The mask covers the unused low bits: width 9 uses one bit of its last byte, and 0xFF >> 1
      // = 0x7F covers the other seven.
      const auto pad = static_cast<std::uint8_t>(0xFF >> (c.width % 8));
      for (int r = 0; r < c.height * 4; ++r)
        EXPECT_EQ(block.bytes()[static_cast<std::size_t>(4 + r * plane_row + plane_row - 1)] & pad,
                  0);
    }
    EXPECT_TRUE(m.pc.ega().InDefaultState());
    EXPECT_EQ(m.pc.ega().registers().read_map_select, 0);
  }
  // Checked once after all the captures: none of them may have changed the screen.
  EXPECT_EQ(m.Memory(), screen);
}

TEST(ImageBlocksTest, PutThenGetGivesBackTheSameBytes) {
  Machine m;
  m.Scribble(3);
  unsigned seed = 100;
  for (const int width : {1, 5, 8, 13, 170})
    for (int x = 300; x < 308; ++x) {
      SCOPED_TRACE("width " + std::to_string(width) + " x " + std::to_string(x));
      // The pad bits must be zero here, because GetBlock clears them and the comparison below is
      // byte for byte.
      const ImageBuffer block = NoiseBlock(width, 4, ++seed, /*noisy_pad=*/false);
      m.rt.PutBlock(static_cast<std::int16_t>(x), 50, block, PutPset);
      ImageBuffer again(block.words());
      m.rt.GetBlock(static_cast<std::int16_t>(x), 50, static_cast<std::int16_t>(x + width - 1), 53,
                    again);
      EXPECT_TRUE(std::equal(block.bytes().begin(), block.bytes().end(), again.bytes().begin()));
    }
}

TEST(ImageBlocksTest, CornersInAnyOrderGiveTheSameBlock) {
  Machine m;
  m.Scribble(4);
  struct Case {
    std::int16_t x1, y1, x2, y2;
  };
  // The four ways to name opposite corners of one rectangle, 13 to 51 across and 7 to 30 down,
  // both ends included: 39 by 24 pixels.
  const Case cases[] = {{13, 7, 51, 30}, {51, 7, 13, 30}, {13, 30, 51, 7}, {51, 30, 13, 7}};
  std::vector<std::uint8_t> first;
  for (const Case& c : cases) {
    ImageBuffer block(BlockBytes(39, 24) / 2);
    m.rt.GetBlock(c.x1, c.y1, c.x2, c.y2, block);
    const std::vector<std::uint8_t> bytes(block.bytes().begin(), block.bytes().end());
    if (first.empty()) first = bytes;
    EXPECT_EQ(bytes, first) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
    // The graphics position ends at the second corner as passed, even when that is not the lower
    // right one. The second case ends at 13,30.
    EXPECT_EQ(m.rt.display().graphics_x, c.x2);
    EXPECT_EQ(m.rt.display().graphics_y, c.y2);
  }
  EXPECT_EQ(first[0], 39);
  EXPECT_EQ(first[2], 24);
}

TEST(ImageBlocksTest, TheRelativeCaptureOfTheDescriptionPage) {
  Machine m;
  m.Scribble(5);
  ImageBuffer saved(1546);  // 3092 bytes
  // Marks the buffer, so that bytes beyond the block can be seen to be untouched.
  std::fill(saved.bytes().begin(), saved.bytes().end(), std::uint8_t{0xA5});
  // With `relative` the second pair is an offset from the first corner: 282 + 169 = 451 across and
  // 0 + 34 = 34 down, so the block is 170 by 35 pixels.
  m.rt.GetBlock(282, 0, 169, 34, saved, /*relative=*/true);
  EXPECT_EQ(saved.word(0), 170);
  EXPECT_EQ(saved.word(1), 35);
  // 4 + 35 x 88 = 3084 bytes written; the rest of the buffer untouched.
  for (std::size_t i = 3084; i < saved.capacity(); ++i) EXPECT_EQ(saved.bytes()[i], 0xA5) << i;
  EXPECT_EQ(saved.bytes()[3083] & 0x3F, 0);  // the last byte's pad bits
  EXPECT_EQ(m.rt.display().graphics_x, 451);
  EXPECT_EQ(m.rt.display().graphics_y, 34);
}

TEST(ImageBlocksTest, ABlockEndingOnTheLastPixelFits) {
  Machine m;
  const ImageBuffer block = NoiseBlock(21, 9, 6, false);
  // 619 + 21 - 1 = 639 and 341 + 9 - 1 = 349, the last pixel of the 640x350 screen.
  m.rt.PutBlock(619, 341, block, PutPset);
  EXPECT_EQ(Pixel(m.Memory(), 639, 349), BlockPixel(block, 20, 8));
  EXPECT_EQ(Pixel(m.Memory(), 619, 341), BlockPixel(block, 0, 0));
}

TEST(ImageBlocksTest, RefusedPutsRaiseErrorFiveAndDrawNothing) {
  struct Case {
    const char* name;
    int x, y, width, height;
    std::size_t words;  // 0: as many as the block needs
    std::int16_t action;
    bool text_mode;
  };
  // The first two cases miss the fit above by a single pixel. The 16x8 block needs 4 + 8 * 4 * 2 =
  // 68 bytes where 30 words hold 60, and one word is only half a header.
  const Case cases[] = {
      {"one beyond the right edge", 620, 341, 21, 9, 0, PutPset, false},
      {"one beyond the bottom edge", 619, 342, 21, 9, 0, PutPset, false},
      {"x = -1", -1, 0, 8, 8, 0, PutPset, false},
      {"y = -1", 0, -1, 8, 8, 0, PutPset, false},
      {"width 0", 10, 10, 0, 5, 0, PutPset, false},
      {"height 0", 10, 10, 5, 0, 0, PutPset, false},
      {"width beyond any screen", 0, 0, 65535, 1, 0, PutPset, false},
      {"a header promising more rows than the buffer holds", 10, 10, 16, 8, 30, PutPset, false},
      {"a buffer too small for a header", 10, 10, 0, 0, 1, PutPset, false},
      {"action 5", 10, 10, 8, 8, 0, 5, false},
      {"action -1", 10, 10, 8, 8, 0, -1, false},
      {"text mode", 10, 10, 8, 8, 0, PutPset, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own machine, since the error ends the program running on it.
    Machine m;
    m.Scribble(7);
    const ImageBuffer full = NoiseBlock(c.width, c.height, 8, false);
    ImageBuffer block(c.words ? c.words : full.words());
    // Copies no more than the smaller buffer holds, so a short one gets only the start of the
    // block, its header first.
    std::copy_n(full.bytes().begin(), std::min(block.capacity(), full.capacity()),
                block.bytes().begin());
    const auto before = m.Memory();
    if (c.text_mode) m.rt.SetMode(0);
    EXPECT_EQ(m.ErrorOf([&] {
      m.rt.PutBlock(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), block,
                    c.action);
    }),
              5);
    // `before` was taken in graphics mode, so it is compared only when the mode was not changed
    // after it.
    if (!c.text_mode) {
      EXPECT_EQ(m.host.at_end, before);
    }
  }
}

TEST(ImageBlocksTest, RefusedGetsWriteNothing) {
  struct Case {
    const char* name;
    std::int16_t x1, y1, x2, y2;
    bool relative;
    std::size_t words;
    bool text_mode;
    int error;
  };
  // Relative corners past the 16-bit range raise error 6: 32767 + 1 = 32768 and -32768 - 1 =
  // -32769. Refused areas, buffers and modes raise error 5. The short buffer lacks one of the 42
  // words that a 16x10 block needs.
  const Case cases[] = {
      {"relative x overflows", 32767, 0, 1, 0, true, 100, false, 6},
      {"relative y overflows", 0, -32768, 0, -1, true, 100, false, 6},
      {"a buffer one word short", 0, 0, 15, 9, false, (4 + 10 * 8) / 2 - 1, false, 5},
      {"off the right edge", 630, 0, 640, 0, false, 100, false, 5},
      {"a negative corner", -1, 0, 5, 0, false, 100, false, 5},
      {"text mode", 0, 0, 7, 7, false, 100, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.Scribble(9);
    if (c.text_mode) m.rt.SetMode(0);
    ImageBuffer block(c.words);
    std::fill(block.bytes().begin(), block.bytes().end(), std::uint8_t{0x5A});
    EXPECT_EQ(m.ErrorOf([&] { m.rt.GetBlock(c.x1, c.y1, c.x2, c.y2, block, c.relative); }),
              c.error);
    // Stops at the first changed byte; one is enough to show that the refusal came too late.
    for (const std::uint8_t byte : block.bytes()) ASSERT_EQ(byte, 0x5A);
  }
}

}  // namespace
}  // namespace korvanel::runtime
