// The tutorial's five image files: each keeps to its buffer and its place, each is what
// `bax frompng` makes of its PNG source, and the sources are what their script draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "image/bsave_file.hpp"
#include "image/convert.hpp"
#include "image/image_test_support.hpp"
#include "script/pictures.hpp"

namespace korvanel::image {
namespace {

namespace fs = std::filesystem;

// Checks the tutorial's picture files three ways: against the limits in script::kPictures, against
// a fresh conversion of their PNG sources, and by running the drawing script again. The list in
// pictures.txt pairs each PNG with its image file, and Sources() reads it anew for the two tests
// that need the pairs. Nothing under assets is written; the script draws into a scratch directory.
const fs::path kAssets = fs::path(KORVANEL_SOURCE_DIR) / "assets";

struct Source {
  std::string png, image;
};

// Splits each line at white space into PNG and image name, both relative to kAssets, so neither
// name can hold a space.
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
  // Each picture within its buffer and no larger than stays whole where it is put.
  for (const script::TutorialPicture& limit : script::kPictures) {
    SCOPED_TRACE(limit.file);
    const BsaveFile file = ReadBsaveFile(kAssets / limit.file).value();
    EXPECT_EQ(file.trailing, 0u);
    // The limit counts 16-bit words, the data bytes.
    EXPECT_LE(file.data.size(), limit.words * 2);
    const std::vector<BlockPlace> blocks = FindBlocks(file.data, file.segment).value();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].bytes, file.data.size());
    EXPECT_LE(blocks[0].width, limit.whole_width);
    EXPECT_LE(blocks[0].height, limit.whole_height);
  }
}

TEST(AssetsTest, EachImageFileIsWhatFromPngMakesOfItsSource) {
  const std::vector<Source> sources = Sources();
  // Without this, a list that is short or unreadable would pass with fewer comparisons.
  ASSERT_EQ(sources.size(), script::kPictures.size());
  for (const Source& source : sources) {
    SCOPED_TRACE(source.image);
    const Converted made = PictureFromPng(testing::ReadBytes(kAssets / source.png), {}).value();
    EXPECT_EQ(ImageFileBytes(made.picture).value(), testing::ReadBytes(kAssets / source.image));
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
    // The script writes bare file names, so the source's folder is dropped.
    const fs::path drawn = dir / fs::path(source.png).filename().string();
    // Pictures are compared, not PNG bytes, which may differ with the compression.
    EXPECT_EQ(PictureFromPng(testing::ReadBytes(drawn), {}).value().picture,
              PictureFromPng(testing::ReadBytes(kAssets / source.png), {}).value().picture);
  }
}

}  // namespace
}  // namespace korvanel::image
