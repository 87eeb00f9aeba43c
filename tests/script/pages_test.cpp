// The eight screens of a full run, checked as each key wait begins: where the pictures land
// and what is drawn over what. The frame and headline, the pictures among the lines written
// after them, the headline move, the listing's highlights and the callouts that pile up over
// it, the picture combined by exclusive-or with the line under it, and the cleared screen at
// the end. What the texts say is the golden screens' to hold (screens_test.cpp); here a text
// is where it stands and in its colours. The run is made with the test pictures and, once
// they exist, with the tutorial's own.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "script/screen_checks.hpp"
#include "support/scratch_dir.hpp"
#include "support/tiny_images.hpp"

namespace korvanel {
namespace {

using testing::Cells;
using testing::Filled;
using testing::Outlined;
using testing::Picture;
using testing::Rect;
using testing::SameAs;
using testing::Screen;
using testing::ShowsCharacters;
using testing::ShowsFrame;
using testing::ShowsPicture;
using testing::ShowsText;

constexpr int kGrey = 7, kRed = 4, kWhite = 15;

// Text a page writes: where it stands and in which colours.
struct Written {
  int row, column, length;
  int foreground, background = 0;
  Rect cells() const { return Cells(row, column, length); }
};

std::vector<Rect> CellsOf(const std::vector<Written>& texts) {
  std::vector<Rect> rects;
  for (const Written& t : texts) rects.push_back(t.cells());
  return rects;
}

void ExpectWritten(const Screen& s, const std::vector<Written>& texts,
                   std::span<const Rect> skip = {}) {
  for (const Written& t : texts)
    EXPECT_TRUE(ShowsCharacters(s, t.row, t.column, t.length, t.foreground, t.background, skip));
}

const Written kPrompt22{22, 14, 13, kRed};
const Written kPrompt23{23, 14, 13, kRed};

class Pages : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "assets" && !testing::AssetsExist())
      GTEST_SKIP() << "no pictures in assets/ yet";
  }
  std::filesystem::path dir() const {
    return GetParam() == "assets" ? testing::AssetDir() : testing::FixtureDir();
  }
  Picture picture(std::string_view name) const { return testing::ReadPicture(dir(), name); }
  // One full run per picture set, shared by the tests.
  const testing::CapturedRun& run() const {
    return Cached(GetParam(), [&] { return testing::RunTutorial(dir(), testing::kThirteenKeys); });
  }
  // A run with the picture `name` a single black pixel: the pages as they are where that
  // picture does not change them, since an exclusive-or with black changes nothing.
  const testing::CapturedRun& run_without(const std::string& name) const {
    return Cached(GetParam() + " without " + name, [&] {
      const testing::ScratchDir scratch("pages");
      for (const auto& entry : std::filesystem::directory_iterator(dir()))
        if (entry.path().extension() == ".BAX")
          std::filesystem::copy_file(entry.path(), scratch / entry.path().filename().string());
      const auto black = testing::TinyImageFile(1, 1, 0);
      std::ofstream(scratch / name, std::ios::binary | std::ios::trunc)
          .write(black.data(), static_cast<std::streamsize>(black.size()));
      return testing::RunTutorial(scratch.path(), testing::kThirteenKeys);
    });
  }
  const Screen& wait(int number) const {
    EXPECT_EQ(run().waits.size(), 13u);
    return run().Wait(number);
  }

 private:
  template <typename Run>
  static const testing::CapturedRun& Cached(const std::string& key, Run make) {
    static std::map<std::string, testing::CapturedRun> runs;
    auto it = runs.find(key);
    if (it == runs.end()) it = runs.emplace(key, make()).first;
    return it->second;
  }
};

TEST_P(Pages, ARunTakesThirteenWaitsAndEndsOnAClearedScreen) {
  EXPECT_EQ(run().exit_code, 0);
  ASSERT_EQ(run().waits.size(), 13u);
  EXPECT_FALSE(run().Wait(1).graphics);
  for (int w = 2; w <= 13; ++w) EXPECT_TRUE(run().Wait(w).graphics) << w;
  EXPECT_TRUE(run().end.graphics);
  EXPECT_TRUE(Filled(run().end, {0, 0, 639, 349}, 0));
}

TEST_P(Pages, TitlePageHasTheHeadlineUnderItsTitleAndNoFrame) {
  const Screen& s = wait(2);
  EXPECT_TRUE(ShowsCharacters(s, 7, 53, 22, kGrey, 0));
  EXPECT_TRUE(ShowsPicture(s, 416, 102, picture("KORVANEL.BAX")));
  // The credit and the address lines, the project's own, stop well before column 80.
  for (int row : {18, 19, 20}) {
    EXPECT_FALSE(Filled(s, Cells(row, 53, 1), 0)) << row;
    EXPECT_TRUE(Filled(s, Cells(row, 78, 3), 0)) << row;
  }
  // No frame and no headline at the top of the page.
  EXPECT_TRUE(Filled(s, {0, 0, 415, 41}, 0));
  EXPECT_TRUE(Filled(s, {0, 27, 639, 27}, 0));
  EXPECT_TRUE(Filled(s, {0, 27, 0, 349}, 0));
  EXPECT_TRUE(Filled(s, {639, 27, 639, 349}, 0));
  EXPECT_TRUE(Filled(s, {0, 349, 639, 349}, 0));
}

TEST_P(Pages, FirstIntroductionPageSetsItsPicturesAmongItsLines) {
  const Screen& s = wait(3);
  const Picture can = picture("PNTCAN.BAX"), one = picture("1PT.BAX");
  const std::vector<Rect> pictures{can.PlacedAt(455, 145), one.PlacedAt(105, 242)};
  EXPECT_TRUE(ShowsFrame(s, picture("KORVANEL.BAX"), pictures));
  // The marks are written over the inner spaces beside the two words.
  EXPECT_TRUE(
      ShowsText(s, 6, 14, "display graphic images, yet \"Painted Graphics\" are", kGrey, 0));
  // Written after the pictures, these lines lie on top of them.
  const std::vector<Written> later{
      {14, 14, 50, kGrey}, {15, 14, 51, kGrey}, {16, 14, 50, kGrey},
      {17, 14, 48, kGrey}, {19, 20, 40, kGrey}, kPrompt22,
  };
  ExpectWritten(s, later);
  EXPECT_TRUE(ShowsPicture(s, 455, 145, can, CellsOf(later)));
  EXPECT_TRUE(ShowsPicture(s, 105, 242, one, CellsOf(later)));
}

TEST_P(Pages, SecondIntroductionPageSetsTheClipBetweenItsTwoTexts) {
  const Screen& s = wait(4);
  const Picture clip = picture("HOVRAT.BAX");
  const Rect placed = clip.PlacedAt(230, 206);
  EXPECT_TRUE(ShowsFrame(s, picture("KORVANEL.BAX"), std::vector<Rect>{placed}));
  // The two texts either side of the gap in row 16, and the lines below, written after it.
  const std::vector<Written> later{
      {16, 14, 15, kGrey}, {16, 54, 15, kGrey}, {17, 14, 55, kGrey}, {18, 14, 44, kGrey}, kPrompt22,
  };
  ExpectWritten(s, later);
  EXPECT_TRUE(ShowsPicture(s, 230, 206, clip, CellsOf(later)));
  // Around the clip the gap of rows 15 and 16 is black.
  EXPECT_TRUE(Filled(s, {224, 196, 423, 223}, 0, std::vector<Rect>{placed}));
}

TEST_P(Pages, DescriptionPageMovesTheHeadlineIntoTheBox) {
  const Picture headline = picture("KORVANEL.BAX");
  const Rect box{377, 242, 550, 280}, dot{375, 240, 379, 244}, moved = headline.PlacedAt(380, 245);
  const Rect strip{82, 0, 251, 34};
  const Written in_box{19, 52, 13, kRed};

  const Screen& before = wait(5);
  EXPECT_TRUE(ShowsFrame(before, headline));
  // Built at the cursor in the print colour, quotation marks and all.
  EXPECT_TRUE(ShowsText(before, 5, 14, "The image will be \"PUT\" on screen.", kGrey, 0));
  ExpectWritten(before, {in_box});
  EXPECT_TRUE(Outlined(before, box, kRed, std::vector<Rect>{dot}));
  EXPECT_TRUE(Filled(before, dot, kWhite));

  const Screen& after = wait(6);
  // The captured strip wipes the headline: black but for the frame's top edge, which runs
  // unbroken across the whole screen.
  EXPECT_TRUE(Filled(after, strip, 0, std::vector<Rect>{{0, 27, 639, 27}}));
  EXPECT_TRUE(Outlined(after, {0, 27, 639, 349}, kRed));
  // The headline lands in the box, over the box's prompt; the rest of the page, the box and
  // its dot too, is as it was but for the new prompt.
  EXPECT_TRUE(ShowsPicture(after, 380, 245, headline));
  EXPECT_TRUE(
      SameAs(after, before, {0, 0, 639, 349}, std::vector<Rect>{strip, moved, kPrompt22.cells()}));
  ExpectWritten(after, {kPrompt22});
}

struct Callout {
  Rect box;
  int fill;  // -1: an outline only
  std::vector<Written> texts;
};

const std::vector<Callout> kCallouts{
    {{270, 100, 570, 180},
     kRed,
     {{9, 37, 31, kGrey, kRed},
      {10, 37, 28, kGrey, kRed},
      {11, 37, 30, kGrey, kRed},
      {12, 37, 34, kGrey, kRed}}},
    {{236, 131, 475, 177}, 3, {{11, 33, 27, 0, 3}, {12, 33, 26, 0, 3}}},
    {{252, 148, 467, 185}, 2, {{12, 35, 22, 0, 2}, {13, 35, 17, 0, 2}}},
    {{211, 231, 549, 270}, -1, {{18, 30, 37, kGrey}, {19, 30, 38, kGrey}}},
};

// Where a callout and its texts cover what lies under them.
std::vector<Rect> Covered(const Callout& c) {
  std::vector<Rect> rects = CellsOf(c.texts);
  if (c.fill >= 0) rects.push_back(c.box);
  return rects;
}

// A highlighted piece of the listing.
struct Piece {
  int row, column, length, colour;
};

// The listing's part of the page: inside the frame, below the headline.
constexpr Rect kListing{8, 42, 631, 335};

// Whether the listing shows as first written, its pieces' light grey in their colour (the
// same characters written again), outside `covered`.
::testing::AssertionResult ShowsListing(const Screen& s, const Screen& first,
                                        const std::vector<Piece>& pieces,
                                        std::span<const Rect> covered) {
  for (int y = kListing.y1; y <= kListing.y2; ++y)
    for (int x = kListing.x1; x <= kListing.x2; ++x) {
      if (testing::InAny(covered, x, y)) continue;
      int wanted = first.At(x, y);
      for (const Piece& p : pieces)
        if (wanted == kGrey && Cells(p.row, p.column, p.length).Contains(x, y)) wanted = p.colour;
      if (s.At(x, y) != wanted)
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << s.At(x, y) << ", wanted " << wanted;
    }
  return ::testing::AssertionSuccess();
}

TEST_P(Pages, ListingPageHighlightsAndRestoresItsPiecesWhileTheCalloutsPileUp) {
  const Picture headline = picture("KORVANEL.BAX");
  const Screen& first = wait(7);
  EXPECT_TRUE(ShowsFrame(first, headline));
  // The listing, light grey on black, with the prompt written over the start of its last row.
  for (int row = 4; row <= 24; ++row)
    EXPECT_TRUE(ShowsCharacters(first, row, 2, 78, kGrey, 0, std::vector<Rect>{kPrompt23.cells()}))
        << row;
  ExpectWritten(first, {kPrompt23});
  EXPECT_FALSE(Filled(first, Cells(23, 27, 53), 0));
  // The load line holds quotation marks and is built at the cursor.
  EXPECT_TRUE(ShowsText(first, 16, 15, "BLOAD \"KORVANEL.BAX\", VARPTR(KRV%(0))", kGrey, 0));

  const std::vector<Piece> names{{9, 19, 4, 12}, {15, 32, 4, 12}, {16, 44, 4, 12}, {21, 26, 4, 12}};
  struct Step {
    int wait;
    std::vector<Piece> highlighted;
  };
  const Step steps[] = {
      {8, names},
      {9, {{9, 23, 6, 11}}},
      // The file name with both its quotation marks.
      {10, {{16, 21, 14, 10}}},
      {11, {{21, 15, 10, kWhite}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE("wait " + std::to_string(step.wait));
    const Screen& s = wait(step.wait);
    const int callouts = step.wait - 7;
    EXPECT_TRUE(ShowsFrame(s, headline));
    // Each callout's box, an outline only or not, covers the listing.
    std::vector<Rect> boxes;
    for (int c = 0; c < callouts; ++c) boxes.push_back(kCallouts[static_cast<std::size_t>(c)].box);
    EXPECT_TRUE(ShowsListing(s, first, step.highlighted, boxes));
    // Each callout drawn so far shows wherever a later one does not cover it.
    for (int c = 0; c < callouts; ++c) {
      const Callout& callout = kCallouts[static_cast<std::size_t>(c)];
      std::vector<Rect> above;
      for (int later = c + 1; later < callouts; ++later)
        for (const Rect& r : Covered(kCallouts[static_cast<std::size_t>(later)]))
          above.push_back(r);
      EXPECT_TRUE(Outlined(s, callout.box, kWhite, above)) << "callout " << c + 1;
      if (callout.fill >= 0) {
        const Rect inside{callout.box.x1 + 1, callout.box.y1 + 1, callout.box.x2 - 1,
                          callout.box.y2 - 1};
        std::vector<Rect> skip = above;
        for (const Rect& r : CellsOf(callout.texts)) skip.push_back(r);
        EXPECT_TRUE(Filled(s, inside, callout.fill, skip)) << "callout " << c + 1;
      }
      ExpectWritten(s, callout.texts, above);
    }
  }
  // The last callout is a double outline.
  EXPECT_TRUE(Outlined(wait(11), {212, 232, 548, 269}, kWhite));
}

TEST_P(Pages, FurtherImagesPageCombinesItsPictureWithTheGapByExclusiveOr) {
  const Screen& s = wait(12);
  const Picture p11 = picture("P11.BAX");
  const Rect placed = p11.PlacedAt(349, 146);
  EXPECT_TRUE(ShowsFrame(s, picture("KORVANEL.BAX"), std::vector<Rect>{placed}));
  // What lay under the picture when it was put, the line with the gap and the black around
  // it, is the page of a run whose picture changes nothing; the picture is combined with it.
  const Screen& under = run_without("P11.BAX").Wait(12);
  EXPECT_FALSE(Filled(under, Cells(11, 14, 66), 0));
  EXPECT_TRUE(ShowsPicture(s, 349, 146, p11, {}, &under));
  EXPECT_TRUE(SameAs(s, under, {0, 0, 639, 349}, std::vector<Rect>{placed}));
}

TEST_P(Pages, ClosingPageListsTheProgramsInTwoColumns) {
  const Screen& s = wait(13);
  EXPECT_TRUE(ShowsFrame(s, picture("KORVANEL.BAX")));
  // The names in white in ten cells from column 19, what each is in grey from column 29.
  for (int row = 13; row <= 18; ++row) {
    EXPECT_TRUE(ShowsCharacters(s, row, 19, 10, kWhite, 0)) << row;
    EXPECT_TRUE(ShowsCharacters(s, row, 29, 51, kGrey, 0)) << row;
    EXPECT_FALSE(Filled(s, Cells(row, 29, 1), 0)) << row;
  }
  // The short names leave the rest of their column black.
  EXPECT_TRUE(Filled(s, Cells(16, 22, 7), 0));
  EXPECT_TRUE(Filled(s, Cells(18, 23, 6), 0));
}

INSTANTIATE_TEST_SUITE_P(, Pages, ::testing::Values("fixtures", "assets"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace
}  // namespace korvanel
