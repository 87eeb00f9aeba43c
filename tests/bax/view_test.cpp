// The frame bax view hands the frontend for a picture of a mode the EGA has not: the whole
// 640 x 350 frame, in the picture's own colours.
#include "bax/view.hpp"

#include <gtest/gtest.h>

#include "front/core/frame.hpp"

namespace korvanel::bax {
namespace {

TEST(ViewTest, APictureOfAnotherModeFillsTheFrameInItsOwnColours) {
  // A 320 x 200 picture: colour 1 (a red-orange, no EGA colour) at its left edge on colour
  // 0, and an index past the palette in its bottom right corner.
  image::Picture picture(320, 200);
  for (int y = 0; y < 200; ++y) picture.at(0, y) = 1;
  picture.at(319, 199) = 7;
  const image::Palette palette{{0, 0, 0x40}, {0xFF, 0x64, 0x28}};
  const std::vector<std::uint8_t> frame = PictureFrame(picture, palette);
  ASSERT_EQ(frame.size(), front::kFramePixels * 3);
  // Each picture pixel two frame pixels wide, 1.75 rows tall.
  struct Pixel {
    int x, y;
    image::Rgb colour;
  };
  const Pixel pixels[] = {{0, 0, {0xFF, 0x64, 0x28}},
                          {1, 349, {0xFF, 0x64, 0x28}},
                          {2, 100, {0, 0, 0x40}},
                          {639, 349, {0, 0, 0x40}}};
  for (const Pixel& p : pixels) {
    const std::size_t i = static_cast<std::size_t>(p.y * 640 + p.x) * 3;
    EXPECT_EQ((image::Rgb{frame[i], frame[i + 1], frame[i + 2]}), p.colour) << p.x << "," << p.y;
  }
}

}  // namespace
}  // namespace korvanel::bax
