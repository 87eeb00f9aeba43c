// The window's own scaling: every window pixel shows the frame pixel under its centre, the
// bars are black, nothing outside the output is written, and drawing only the changed parts
// leaves the same pixels as drawing the whole new frame.
#include "front/window/window_picture.hpp"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace korvanel::front {
namespace {

constexpr std::uint32_t kGuard = 0xDEADBEEF;

// Output pixels with a margin of guard words on every side, the rows further apart than the
// output is wide.
class Canvas {
 public:
  Canvas(int width, int height, PixelPacking packing = {})
      : width_(width),
        height_(height),
        stride_(width + 2 * kMargin + 3),
        words_(static_cast<std::size_t>(stride_) * (height + 2 * kMargin), kGuard),
        packing_(packing) {}

  PictureOutput Output() {
    return {reinterpret_cast<std::byte*>(&words_[Index(0, 0)]), width_, height_,
            static_cast<std::ptrdiff_t>(stride_ * sizeof(std::uint32_t)), packing_};
  }
  std::uint32_t At(int x, int y) const { return words_[Index(x, y)]; }

  // Whether every word outside the output still holds the guard.
  bool GuardsIntact() const {
    for (int y = -kMargin; y < height_ + kMargin; ++y)
      for (int x = -kMargin; x < stride_ - kMargin; ++x)
        if ((x < 0 || x >= width_ || y < 0 || y >= height_) && At(x, y) != kGuard) return false;
    return true;
  }

  bool operator==(const Canvas& other) const { return words_ == other.words_; }

 private:
  static constexpr int kMargin = 4;
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>((y + kMargin) * stride_ + x + kMargin);
  }
  int width_, height_, stride_;
  std::vector<std::uint32_t> words_;
  PixelPacking packing_;
};

// Each pixel numbered from 1, so that a window pixel tells which frame pixel it shows and
// black (0) is none of them.
std::vector<std::uint32_t> NumberedFrame() {
  std::vector<std::uint32_t> frame(kFramePixels);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint32_t>(i + 1);
  return frame;
}

ConstXrgbFrame View(const std::vector<std::uint32_t>& frame) {
  return ConstXrgbFrame(frame.data(), frame.size());
}

struct Size {
  int width, height;
  Aspect aspect;
};

TEST(WindowPictureTest, EveryWindowPixelShowsTheFramePixelUnderItsCentre) {
  const Size sizes[] = {
      {640, 350, Aspect::kSquare},       // 1x
      {1280, 700, Aspect::kSquare},      // 2x
      {640, 480, Aspect::kFourThree},    // 350 rows over 480
      {1000, 500, Aspect::kFourThree},   // bars left and right
      {1000, 1000, Aspect::kFourThree},  // bars above and below
      {1920, 1080, Aspect::kSquare},    {1001, 333, Aspect::kStretch},
      {160, 87, Aspect::kFourThree},  // smaller than the frame
      {3, 2, Aspect::kFourThree},       {1, 1, Aspect::kSquare},
      {7, 1000, Aspect::kFourThree},
  };
  const std::vector<std::uint32_t> frame = NumberedFrame();
  for (const Size& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
    Canvas canvas(s.width, s.height);
    const PictureRect fit = FitPicture(s.width, s.height, s.aspect);
    // An area larger than the output: it is clipped.
    DrawPicture(View(frame), fit, {-5, -5, s.width + 10, s.height + 10}, canvas.Output());
    EXPECT_TRUE(canvas.GuardsIntact());
    std::set<int> columns, rows;
    int wrong = 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        const std::uint32_t p = canvas.At(x, y);
        const bool in_picture = x >= fit.x && x < fit.x + fit.w && y >= fit.y && y < fit.y + fit.h;
        if (!in_picture) {
          wrong += p != 0;
          continue;
        }
        const int fx = static_cast<int>((p - 1) % kFrameWidth);
        const int fy = static_cast<int>((p - 1) / kFrameWidth);
        const double cx = (x - fit.x + 0.5) * kFrameWidth / fit.w;
        const double cy = (y - fit.y + 0.5) * kFrameHeight / fit.h;
        wrong += p == 0 || fx > cx || cx >= fx + 1 || fy > cy || cy >= fy + 1;
        columns.insert(fx);
        rows.insert(fy);
      }
    EXPECT_EQ(wrong, 0);
    // At the frame's size or larger no frame row or column is left out.
    if (fit.w >= kFrameWidth && fit.h >= kFrameHeight) {
      EXPECT_EQ(columns.size(), static_cast<std::size_t>(kFrameWidth));
      EXPECT_EQ(rows.size(), static_cast<std::size_t>(kFrameHeight));
    }
  }
}

TEST(WindowPictureTest, PacksTheChannelsAsTheOutputHasThem) {
  std::vector<std::uint32_t> frame(kFramePixels, 0x123456);
  frame[0] = 0xFF0080;
  const PixelPacking abgr{0, 8, 16, 0xFF000000};
  Canvas canvas(700, 350, abgr);
  DrawPicture(View(frame), FitPicture(700, 350, Aspect::kSquare), {0, 0, 700, 350},
              canvas.Output());
  EXPECT_EQ(canvas.At(0, 0), 0xFF000000u);  // a bar: black, opaque
  EXPECT_EQ(canvas.At(30, 0), 0xFF8000FFu);
  EXPECT_EQ(canvas.At(300, 200), 0xFF563412u);
  EXPECT_TRUE(canvas.GuardsIntact());
}

// The frame with the pixels at `points` changed.
std::vector<std::uint32_t> Changed(std::vector<std::uint32_t> frame,
                                   const std::vector<std::pair<int, int>>& points) {
  for (const auto& [x, y] : points)
    frame[static_cast<std::size_t>(y * kFrameWidth + x)] ^= 0x00FFFFFF;
  return frame;
}

std::vector<std::pair<int, int>> Block(int x, int y, int w, int h) {
  std::vector<std::pair<int, int>> points;
  for (int r = y; r < y + h; ++r)
    for (int c = x; c < x + w; ++c) points.emplace_back(c, r);
  return points;
}

TEST(WindowPictureTest, DrawingTheChangedPartsGivesTheWholeNewPicture) {
  const Size sizes[] = {
      {640, 350, Aspect::kSquare},      {640, 480, Aspect::kFourThree},
      {1280, 960, Aspect::kFourThree},  {1000, 500, Aspect::kFourThree},
      {1000, 1000, Aspect::kFourThree}, {1001, 333, Aspect::kStretch},
      {160, 87, Aspect::kFourThree},    {1, 1, Aspect::kSquare},
  };
  std::vector<std::pair<int, int>> scattered, two_bands = Block(80, 100, 120, 14);
  for (int y = 3; y < kFrameHeight; y += 20) scattered.emplace_back((y * 37) % kFrameWidth, y);
  for (const auto& point : Block(500, 300, 30, 2)) two_bands.push_back(point);
  const std::vector<std::vector<std::pair<int, int>>> changes = {
      {{0, 0}},  {{639, 349}}, Block(80, 100, 120, 14),  // a line of text
      two_bands, scattered,    Block(0, 0, kFrameWidth, kFrameHeight),
  };
  const std::vector<std::uint32_t> before = NumberedFrame();
  for (const Size& s : sizes) {
    const PictureRect fit = FitPicture(s.width, s.height, s.aspect);
    for (std::size_t c = 0; c < changes.size(); ++c) {
      SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << ", change " << c);
      const std::vector<std::uint32_t> after = Changed(before, changes[c]);
      Canvas updated(s.width, s.height), whole(s.width, s.height);
      DrawPicture(View(before), fit, {0, 0, s.width, s.height}, updated.Output());
      for (const PictureRect& part : ChangedParts(View(before), View(after)))
        DrawPicture(View(after), fit, ShownArea(part, fit), updated.Output());
      DrawPicture(View(after), fit, {0, 0, s.width, s.height}, whole.Output());
      EXPECT_TRUE(updated == whole);
      EXPECT_TRUE(updated.GuardsIntact());
    }
  }
}

TEST(WindowPictureTest, ChangedPartsAreTheChangedRowsAsWideAsTheirChanges) {
  struct Row {
    std::vector<std::pair<int, int>> points;
    std::vector<PictureRect> want;
  };
  const Row rows[] = {
      {{}, {}},
      {{{5, 7}}, {{5, 7, 1, 1}}},
      {{{639, 0}}, {{639, 0, 1, 1}}},
      {{{31, 50}, {32, 50}, {95, 50}}, {{31, 50, 65, 1}}},
      {{{10, 5}, {20, 9}}, {{10, 5, 11, 5}}},                    // a few rows apart: one part
      {{{10, 5}, {20, 100}}, {{10, 5, 1, 1}, {20, 100, 1, 1}}},  // far apart: two
      {Block(0, 0, kFrameWidth, kFrameHeight), {{0, 0, kFrameWidth, kFrameHeight}}},
  };
  const std::vector<std::uint32_t> before = NumberedFrame();
  for (const Row& r : rows)
    EXPECT_EQ(ChangedParts(View(before), View(Changed(before, r.points))), r.want)
        << r.points.size() << " points";
}

TEST(WindowPictureTest, TheShownAreaIsEmptyWhereNoWindowPixelShowsThePart) {
  // A 1x1 picture shows the frame pixel under its centre, (320, 175), and no other.
  const PictureRect dot{4, 4, 1, 1};
  EXPECT_EQ(ShownArea({320, 175, 1, 1}, dot), (PictureRect{4, 4, 1, 1}));
  const PictureRect none = ShownArea({0, 0, 300, 100}, dot);
  EXPECT_TRUE(none.w == 0 || none.h == 0);
  // Twice the size: each frame pixel is two by two window pixels.
  EXPECT_EQ(ShownArea({10, 20, 3, 1}, {0, 0, 1280, 700}), (PictureRect{20, 40, 6, 2}));
}

}  // namespace
}  // namespace korvanel::front
