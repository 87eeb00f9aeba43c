// Every file of the collection of image files that real programs saved for the 16-colour
// modes, through info and topng, against what its manifest says about it. Skips when the
// collection is not there.
#include <gtest/gtest.h>

#include <regex>

#include "bax/bax_test_support.hpp"
#include "image/image_block.hpp"
#include "image/png_io.hpp"

namespace korvanel::bax {
namespace {

using namespace image;

namespace fs = std::filesystem;

TEST(RealWorldTest, EveryFileIsDescribedAndDrawnAsItsManifestSays) {
  const fs::path collection = testing::SharedCollection("realworld-bsave");
  if (!fs::exists(collection / "MANIFEST.md"))
    GTEST_SKIP() << testing::NoSharedCollection(collection);
  // | File | Source | Licence | SCREEN | seg:off | length | w x h | formula | match | use |
  const auto rows = testing::ManifestRows(collection / "MANIFEST.md");
  ASSERT_GE(rows.size(), 100u);
  testing::ScratchDir dir;
  const std::regex size_pattern(R"((\(?)(\d+)x(\d+)\)?)");
  for (const auto& row : rows) {
    ASSERT_GE(row.size(), 9u);
    const std::string& file = row[0];
    const std::string& seg_off = row[4];
    const std::string& size_cell = row[6];
    const std::string& match = row[8];
    SCOPED_TRACE(file);
    const std::string path = (collection / file).string();
    const auto info = testing::RunTool({"info", path});
    const auto drawn = testing::RunTool({"topng", path, (dir / "out.png").string()});
    std::smatch size;
    int width = 0, height = 0;
    if (!std::regex_match(size_cell, size, size_pattern)) {
      // A dump of the text screen: 80x25 cells drawn in the 8x14 font.
      ASSERT_EQ(info.status, 0) << info.err;
      EXPECT_TRUE(testing::NamesKind(info.out, "text80")) << info.out;
      width = 640;
      height = 350;
    } else {
      width = std::stoi(size[2]);
      height = std::stoi(size[3]);
      if (size[1] == "(" && WhyNotABlock(width, height)) {
        // Not an image, and its header says so.
        EXPECT_EQ(info.status, 1);
        EXPECT_NE(info.err.find("not a picture"), std::string::npos) << info.err;
        EXPECT_EQ(drawn.status, 1);
        EXPECT_FALSE(fs::exists(dir / "out.png"));
        continue;
      }
      ASSERT_EQ(info.status, 0) << info.err;
      EXPECT_TRUE(testing::NamesKind(info.out, "ega16")) << info.out;
      EXPECT_NE(info.out.find(": " + std::to_string(width) + "x" + std::to_string(height) + ", "),
                std::string::npos)
          << info.out;
      EXPECT_NE(info.out.find("DIM "), std::string::npos);
    }
    const std::string segment =
        "segment 0x" + seg_off.substr(0, 4) + ", offset 0x" + seg_off.substr(5, 4);
    EXPECT_NE(info.out.find(segment), std::string::npos) << info.out;
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const bool truncated = match.find("TRUNCATED") != std::string::npos;
    EXPECT_EQ(drawn.err.find("warning") != std::string::npos, truncated) << drawn.err;
    const RgbaImage image = DecodePng(testing::ReadBytes(dir / "out.png"), 640, 480).value();
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    fs::remove(dir / "out.png");
  }
}

}  // namespace
}  // namespace korvanel::bax
