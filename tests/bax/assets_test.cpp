// The tutorial's five image files: each keeps to its buffer and its place, each is what
// `bax frompng` makes of its PNG source, and the sources are what their script draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "bax/bax_test_support.hpp"
#include "bax/bsave_file.hpp"
#include "bax/convert.hpp"

namespace korvanel::bax {
namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(KORVANEL_SOURCE_DIR) / "assets";

// Bytes of each buffer, and the largest picture that stays whole where it is put.
struct Limit {
  const char* file;
  std::size_t bytes;
  int width, height;
};
constexpr Limit kLimits[] = {
    {"KORVANEL.BAX", 2778, 170, 35},  // page 4 erases 170 x 35 at (82, 0)
    {"PNTCAN.BAX", 854, 185, 37},     // right of page 2's text, above row 14
    {"1PT.BAX", 1384, 535, 10},       // above row 19's line
    {"HOVRAT.BAX", 1852, 194, 18},    // in the gap of page 3's row 16
    {"P11.BAX", 2030, 35, 22},        // in page 6's five-space gap, above row 13
};

struct Source {
  std::string png, image;
};

std::vector<Source> Sources() {
  std::vector<Source> sources;
  std::ifstream in(kAssets / "pictures.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    Source source;
    words >> source.png >> source.image;
    sources.push_back(source);
  }
  return sources;
}

TEST(AssetsTest, EachImageFileKeepsToItsBufferAndPlace) {
  for (const Limit& limit : kLimits) {
    SCOPED_TRACE(limit.file);
    const BsaveFile file = ReadBsaveFile(kAssets / limit.file);
    EXPECT_EQ(file.trailing, 0u);
    EXPECT_LE(file.data.size(), limit.bytes);
    const std::vector<BlockPlace> blocks = FindBlocks(file.data, file.segment);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].bytes, file.data.size());
    EXPECT_LE(blocks[0].width, limit.width);
    EXPECT_LE(blocks[0].height, limit.height);
  }
}

TEST(AssetsTest, EachImageFileIsWhatFromPngMakesOfItsSource) {
  const std::vector<Source> sources = Sources();
  ASSERT_EQ(sources.size(), std::size(kLimits));
  for (const Source& source : sources) {
    SCOPED_TRACE(source.image);
    const Converted made = PictureFromPng(testing::ReadBytes(kAssets / source.png), {});
    EXPECT_EQ(ImageFileBytes(made.picture), testing::ReadBytes(kAssets / source.image));
  }
}

TEST(AssetsTest, TheSourcesAreWhatTheirScriptDraws) {
  if (std::system("python3 -c pass > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  testing::ScratchDir dir;
  const std::string command = "python3 '" + (kAssets / "src" / "draw_pictures.py").string() +
                              "' '" + (dir / "").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const Source& source : Sources()) {
    SCOPED_TRACE(source.png);
    const fs::path drawn = dir / fs::path(source.png).filename().string();
    EXPECT_EQ(PictureFromPng(testing::ReadBytes(drawn), {}).picture,
              PictureFromPng(testing::ReadBytes(kAssets / source.png), {}).picture);
  }
}

}  // namespace
}  // namespace korvanel::bax
