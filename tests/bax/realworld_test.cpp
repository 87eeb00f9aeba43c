// Every file of the collection of image files that real programs saved, through info and
// topng, against what its manifest says about it. Skips when the collection is not there.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "bax/bax_test_support.hpp"
#include "bax/image_block.hpp"
#include "bax/png_io.hpp"

namespace korvanel::bax {
namespace {

namespace fs = std::filesystem;

struct Row {
  std::string file, seg_off, size, match;
};

std::string Trim(const std::string& s) {
  const auto begin = s.find_first_not_of(' ');
  const auto end = s.find_last_not_of(' ');
  return begin == std::string::npos ? "" : s.substr(begin, end - begin + 1);
}

std::vector<Row> ManifestRows(const fs::path& manifest) {
  std::vector<Row> rows;
  std::ifstream in(manifest);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::stringstream split(line);
    for (std::string cell; std::getline(split, cell, '|');) cells.push_back(Trim(cell));
    // | File | Source | Licence | SCREEN | seg:off | length | w x h | formula | match | use |
    if (cells.size() < 10 || cells[1].find('/') == std::string::npos || cells[1] == "File")
      continue;
    rows.push_back({cells[1], cells[5], cells[7], cells[9]});
  }
  return rows;
}

TEST(RealWorldTest, EveryFileIsDescribedAndDrawnAsItsManifestSays) {
  const fs::path collection = fs::path(KORVANEL_SOURCE_DIR) / ".." / "shared" / "realworld-bsave";
  if (!fs::exists(collection / "MANIFEST.md")) GTEST_SKIP() << "no " << collection;
  const std::vector<Row> rows = ManifestRows(collection / "MANIFEST.md");
  ASSERT_GE(rows.size(), 100u);
  testing::ScratchDir dir;
  const std::regex size_pattern(R"((\(?)(\d+)x(\d+)\)?)");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string path = (collection / row.file).string();
    const auto info = testing::RunTool({"info", path});
    const auto drawn = testing::RunTool({"topng", path, (dir / "out.png").string()});
    std::smatch size;
    if (!std::regex_match(row.size, size, size_pattern)) {
      // A dump of the text screen.
      EXPECT_EQ(info.status, 1);
      EXPECT_NE(info.err.find("text-screen dump"), std::string::npos) << info.err;
      EXPECT_EQ(drawn.status, 1);
      continue;
    }
    const int width = std::stoi(size[2]);
    const int height = std::stoi(size[3]);
    if (size[1] == "(" && WhyNotABlock(width, height)) {
      // Not an image, and its header says so.
      EXPECT_EQ(info.status, 1);
      EXPECT_NE(info.err.find("not an image block"), std::string::npos) << info.err;
      EXPECT_EQ(drawn.status, 1);
      EXPECT_FALSE(fs::exists(dir / "out.png"));
      continue;
    }
    ASSERT_EQ(info.status, 0) << info.err;
    const std::string segment =
        "segment 0x" + row.seg_off.substr(0, 4) + ", offset 0x" + row.seg_off.substr(5, 4);
    EXPECT_NE(info.out.find(segment), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(": " + std::to_string(width) + "x" + std::to_string(height) + ", "),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("DIM "), std::string::npos);
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const bool truncated = row.match.find("TRUNCATED") != std::string::npos;
    EXPECT_EQ(drawn.err.find("warning") != std::string::npos, truncated) << drawn.err;
    const RgbaImage image = DecodePng(testing::ReadBytes(dir / "out.png"), 640, 480);
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    fs::remove(dir / "out.png");
  }
}

}  // namespace
}  // namespace korvanel::bax
