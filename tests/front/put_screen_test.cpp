// The composition the page and bax put share, with what bax never hands it: arrays that are
// no block, actions outside the five, backgrounds with stray bits and their own palette.
#include "front/core/put_screen.hpp"

#include <gtest/gtest.h>

#include "image/image_block.hpp"
#include "script/screen_checks.hpp"

namespace korvanel::front {
namespace {

// Makes a sound block of a single colour, so that a test can tell from one pixel whether it was
// drawn.
std::vector<std::uint8_t> Block(int width, int height, std::uint8_t colour) {
  return image::EncodeBlock(image::Picture(width, height, colour));
}

TEST(PutScreenTest, ArraysThatAreNoBlockAreRefusedAsThePcRefusesThem) {
  const std::vector<std::uint8_t> header_only{16, 0, 2, 0};  // a 16x2 block's header, no rows
  struct Case {
    const char* name;
    std::vector<std::uint8_t> array;
    int action;
    const char* why;
  };
  // Each row breaks one rule and is otherwise plain. The header is the width and the height, two
  // bytes each with the low byte first. A 16x2 block needs those 4 bytes and, for each of 2 rows,
  // 2 bytes in each of 4 planes: 4 + 2 * 2 * 4 = 20.
  const std::vector<Case> cases{
      {"two bytes", {8, 0}, runtime::PutPset, "its array holds 2 bytes, fewer than the 4"},
      {"no width", {0, 0, 5, 0}, runtime::PutPset, "its block is 0x5 pixels"},
      {"rows missing", header_only, runtime::PutPset,
       "its header gives a 16x2 block of 20 bytes, more than the 4 of the array"},
      {"no action of PUT's", Block(8, 1, 3), 5, "action 5 is none of PUT's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A good put goes first, so the refusal must name index 1 and the screen must still show what
    // was drawn before it.
    const std::vector<BlockPut> puts{{Block(16, 4, 9), 100, 100, runtime::PutPset},
                                     {c.array, 0, 0, static_cast<runtime::PutAction>(c.action)}};
    const PutResult result = PutBlocks(PutScreen{}, puts);
    ASSERT_TRUE(result.refused);
    EXPECT_EQ(result.refused->index, 1u);
    EXPECT_TRUE(result.refused->report.starts_with("Error 05 occurred in module KORVANEL at "))
        << result.refused->report;
    EXPECT_NE(result.refused->why.find(c.why), std::string::npos) << result.refused->why;
    // The screen as the first put left it.
    EXPECT_EQ(result.screen.pixels, PutBlocks(PutScreen{}, {puts.data(), 1}).screen.pixels);
    EXPECT_EQ(result.screen.pixels[100 * kFrameWidth + 100], 9);
  }
}

TEST(PutScreenTest, TheBackgroundKeepsItsPaletteAndItsLowFourBits) {
  PutScreen background;
  // As 13 is odd, these values run through all 256 bytes, so the upper four bits are often set and
  // must be gone from the result.
  for (std::size_t i = 0; i < background.pixels.size(); ++i)
    background.pixels[i] = static_cast<std::uint8_t>(i * 13 % 256);
  background.palette[4] = 0x2A;
  const PutResult nothing = PutBlocks(background, {});
  ASSERT_FALSE(nothing.refused);
  EXPECT_EQ(nothing.screen.palette, background.palette);
  for (std::size_t i = 0; i < background.pixels.size(); ++i)
    ASSERT_EQ(nothing.screen.pixels[i], background.pixels[i] & 0x0F) << i;
  // The first put refused: the background again, as it is shown.
  const std::vector<BlockPut> off{{Block(8, 1, 1), 633, 0, runtime::PutPset}};
  const PutResult refused = PutBlocks(background, off);
  ASSERT_TRUE(refused.refused);
  EXPECT_EQ(refused.refused->index, 0u);
  EXPECT_EQ(refused.screen.pixels, nothing.screen.pixels);
}

TEST(PutScreenTest, ATutorialScreenIsTakenOnlyAtAWaitTheRunReaches) {
  pc::PcConfig config;
  config.directory = testing::FixtureDir();
  const TutorialScreen last = TutorialScreenAt(config, kLastWait);
  ASSERT_TRUE(last.screen);
  // The run ends normally before this wait comes, so there is no screen, but the exit code is 0.
  const TutorialScreen beyond = TutorialScreenAt(config, kLastWait + 1);
  EXPECT_FALSE(beyond.screen);
  EXPECT_EQ(beyond.end.exit_code, 0);

  // With no folder to load from, the run stops before its second wait. The result then says which
  // picture failed and with what error, and the console text must show the same number.
  config.directory = testing::FixtureDir() / "none";
  const TutorialScreen missing = TutorialScreenAt(config, 2);
  EXPECT_FALSE(missing.screen);
  EXPECT_EQ(missing.end.exit_code, 255);
  // Stops the test here if no failed load was reported, because the lines below read its fields.
  ASSERT_TRUE(missing.end.failed_load);
  EXPECT_EQ(missing.end.failed_load->name, "KORVANEL.BAX");
  EXPECT_NE(missing.end.console.find("Error " + std::to_string(missing.end.failed_load->error) +
                                     " occurred"),
            std::string::npos)
      << missing.end.console;
}

}  // namespace
}  // namespace korvanel::front
