// --shots-aspect 4:3: each shot 640x480, every row one of the screen's 350 rows unblended,
// the rows in order, each repeated once or twice and the repeats spread evenly.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "front/core/frame.hpp"
#include "front/core/shots.hpp"
#include "pc/host.hpp"

namespace korvanel::front {
namespace {

namespace fs = std::filesystem;

struct Decoded {
  unsigned width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// Failures are reported without stopping the test, and an image that cannot be opened comes back
// with width 0, which a caller can assert on before it touches the pixels.
Decoded Read(const fs::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  Decoded d;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    ADD_FAILURE() << png.message;
    return d;
  }
  // The format must be set after the header is read, which fills it in, and before PNG_IMAGE_SIZE,
  // which counts bytes by it: three a pixel here.
  png.format = PNG_FORMAT_RGB;
  d.width = png.width;
  d.height = png.height;
  d.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, d.rgb.data(), 0, nullptr)) ADD_FAILURE() << png.message;
  return d;
}

TEST(ShotShapeTest, FourThreeRepeatsEachRowWholeAndEvenly) {
  // Every row of the screen its own: row y in colour y % 16 from x = y % 640 on.
  std::vector<std::uint32_t> planes(80 * kFrameHeight, 0);
  // Each word holds eight pixels, one byte for each plane, the leftmost pixel in the top bit.
  // Pixel (5, 5) has colour 5, so it sets 0x04 in the bytes of planes 0 and 2 of word 400.
  // Neighbouring rows differ in colour, so a row taken from next door fails the comparison.
  for (int y = 0; y < kFrameHeight; ++y)
    for (int x = y % kFrameWidth; x < kFrameWidth; ++x)
      for (int p = 0; p < 4; ++p)
        if ((y % 16) & (1 << p))
          planes[static_cast<std::size_t>(y * 80 + x / 8)] |= (0x80u >> (x % 8)) << (8 * p);

  // The process number keeps test processes that run at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("korvanel-shape-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  pc::ScreenView view;
  view.graphics = true;
  view.planes = planes;
  // All sixteen entries differ, so two colour numbers cannot look alike once decoded.
  view.palette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                  0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  ASSERT_EQ(WriteScreenPng(view, dir / "square.png"), "");
  ASSERT_EQ(WriteScreenPng(view, dir / "tall.png", ShotShape::kFourThree), "");
  const Decoded square = Read(dir / "square.png");
  const Decoded tall = Read(dir / "tall.png");
  // The pixels are in memory by now, so the folder can go before the assertions below, any of
  // which may end the test early.
  fs::remove_all(dir);
  ASSERT_EQ(square.width, 640u);
  ASSERT_EQ(square.height, 350u);
  ASSERT_EQ(tall.width, 640u);
  ASSERT_EQ(tall.height, 480u);

  constexpr std::size_t kRowBytes = kFrameWidth * 3;
  std::vector<int> repeats(kFrameHeight, 0);
  // Starting at -1 lets the first row pass the step check below only if its source is no later
  // than row 0.
  int previous = -1;
  for (int y = 0; y < kFourThreeHeight; ++y) {
    const int source = FourThreeSourceRow(y);
    ASSERT_GE(source, previous);      // in order
    ASSERT_LE(source, previous + 1);  // none left out
    previous = source;
    ++repeats[static_cast<std::size_t>(source)];
    ASSERT_TRUE(std::equal(tall.rgb.begin() + static_cast<long>(y * kRowBytes),
                           tall.rgb.begin() + static_cast<long>((y + 1) * kRowBytes),
                           square.rgb.begin() + static_cast<long>(source * kRowBytes)))
        << "row " << y;
  }
  // Steps of at most one that end on row 349 mean that the picture runs to the last row with none
  // skipped.
  EXPECT_EQ(previous, kFrameHeight - 1);
  // 480 rows from 350: 130 doubled, never two doubled rows side by side.
  int doubled = 0;
  for (std::size_t y = 0; y < repeats.size(); ++y) {
    ASSERT_TRUE(repeats[y] == 1 || repeats[y] == 2) << y;
    if (repeats[y] == 2) {
      ++doubled;
      if (y > 0) {
        EXPECT_EQ(repeats[y - 1], 1) << y;
      }
    }
  }
  // This follows from the counts: 350 rows shown at least once and 480 in all leave 130 to be
  // shown twice.
  EXPECT_EQ(doubled, kFourThreeHeight - kFrameHeight);
}

TEST(ShotShapeTest, TheReadmesFourThreeScreensAreTheGoldenOnes) {
  // docs/screens/4x3/ holds the README's pictures: the reference screens at the monitor's
  // shape. Each must be its 640x350 reference with the rows repeated.
  const fs::path screens = fs::path(KORVANEL_SOURCE_DIR) / "docs" / "screens";
  if (!fs::exists(screens / "4x3")) GTEST_SKIP() << "no docs/screens/4x3 yet";
  int compared = 0;
  // The iterator does not go into subfolders, so the pictures in 4x3 are not taken for references
  // themselves.
  for (const auto& entry : fs::directory_iterator(screens)) {
    if (entry.path().extension() != ".png" ||
        entry.path().filename().string().find(".actual") != std::string::npos)
      continue;
    SCOPED_TRACE(entry.path().filename().string());
    const Decoded square = Read(entry.path());
    const Decoded tall = Read(screens / "4x3" / entry.path().filename());
    // The size is checked first because the comparison below indexes the pixels, and a picture
    // that could not be read has none.
    ASSERT_EQ(tall.width, 640u) << "make it with --shots-aspect 4:3 (docs/screens/README.md)";
    ASSERT_EQ(tall.height, 480u);
    constexpr std::size_t kRowBytes = kFrameWidth * 3;
    for (int y = 0; y < kFourThreeHeight; ++y)
      ASSERT_TRUE(
          std::equal(tall.rgb.begin() + static_cast<long>(y * kRowBytes),
                     tall.rgb.begin() + static_cast<long>((y + 1) * kRowBytes),
                     square.rgb.begin() + static_cast<long>(FourThreeSourceRow(y) * kRowBytes)))
          << "row " << y << "; make the 4:3 screens anew (docs/screens/README.md)";
    ++compared;
  }
  // Without a fixed count the test would pass on a folder where the loop found nothing to compare.
  EXPECT_EQ(compared, 14);
}

}  // namespace
}  // namespace korvanel::front
