// The eight screens of a full run, checked as each key wait begins: the frame and headline,
// the texts at their places and in their colours, the pictures where the pages put them, the
// headline move, the listing's highlights and callouts, and the cleared screen at the end.
// The run is made with the test pictures and, once they exist, with the tutorial's own.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "script/screen_checks.hpp"

namespace korvanel {
namespace {

using testing::Cells;
using testing::Filled;
using testing::Outlined;
using testing::Picture;
using testing::Rect;
using testing::Screen;
using testing::ShowsFrame;
using testing::ShowsPicture;
using testing::ShowsText;

constexpr int kGrey = 7, kRed = 4, kWhite = 15;

struct Text {
  int row, column;
  std::string text;
  int foreground, background = 0;
  Rect cells() const { return Cells(row, column, static_cast<int>(text.size())); }
};

std::vector<Rect> CellsOf(const std::vector<Text>& texts) {
  std::vector<Rect> rects;
  for (const Text& t : texts) rects.push_back(t.cells());
  return rects;
}

void ExpectTexts(const Screen& s, const std::vector<Text>& texts, std::span<const Rect> skip = {}) {
  for (const Text& t : texts)
    EXPECT_TRUE(ShowsText(s, t.row, t.column, t.text, t.foreground, t.background, skip));
}

const Text kPrompt22{22, 14, "Press any key", kRed};
const Text kPrompt23{23, 14, "Press any key", kRed};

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
    static std::map<std::string, testing::CapturedRun> runs;
    auto it = runs.find(GetParam());
    if (it == runs.end())
      it = runs.emplace(GetParam(), testing::RunTutorial(dir(), testing::kThirteenKeys)).first;
    return it->second;
  }
  const Screen& wait(int number) const {
    EXPECT_EQ(run().waits.size(), 13u);
    return run().Wait(number);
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
  const Picture headline = picture("KORVANEL.BAX");
  ExpectTexts(s, {{7, 53, "This is a PRIMER for  ", kGrey},
                  {15, 53, "A learning program", kGrey},
                  {16, 53, "in Public Domain", kGrey},
                  {18, 53, "By ", kGrey},
                  kPrompt22});
  EXPECT_TRUE(ShowsPicture(s, 416, 102, headline));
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
  ExpectTexts(s, {
                     {5, 14, "BASIC language has very strong tools to load and ", kGrey},
                     // The marks stand on the inner spaces beside the two words.
                     {6, 14, "display graphic images, yet \"Painted Graphics\" are", kGrey},
                     {11, 14, "never hint that handsome and useful painted", kGrey},
                     {12, 14, "stuff can be included in your BASIC pages.", kGrey},
                 });
  // Written after the pictures, these lines lie on top of them.
  const std::vector<Text> later{
      {14, 14, "You do not have to be a professional to understand", kGrey},
      {15, 14, "how to use painted (bit map) graphics in BASIC. All", kGrey},
      {16, 14, "you need is the concept, the simple program steps,", kGrey},
      {17, 14, "and some BSAVEd, painted, clip art to work with.", kGrey},
      {19, 20, "This program will furnish what you need.", kGrey},
      kPrompt22,
  };
  ExpectTexts(s, later);
  EXPECT_TRUE(ShowsPicture(s, 455, 145, can, CellsOf(later)));
  EXPECT_TRUE(ShowsPicture(s, 105, 242, one, CellsOf(later)));
}

TEST_P(Pages, SecondIntroductionPageSetsTheClipBetweenItsTwoTexts) {
  const Screen& s = wait(4);
  const Picture clip = picture("HOVRAT.BAX");
  EXPECT_TRUE(ShowsFrame(s, picture("KORVANEL.BAX"), std::vector<Rect>{clip.PlacedAt(230, 206)}));
  ExpectTexts(s, {{5, 14, "The red, white, and blue word is a graphic clip.  It was", kGrey},
                  {6, 14, "Painted and later converted to a form which BASIC ", kGrey}});
  const std::vector<Text> later{
      {16, 14, "The image file,", kGrey},
      {16, 54, "was loaded and ", kGrey},
      {17, 14, "appears as a headline on each pages.  A description and", kGrey},
      {18, 14, "the BASIC language steps to do that, follow.", kGrey},
      kPrompt22,
  };
  ExpectTexts(s, later);
  EXPECT_TRUE(ShowsPicture(s, 230, 206, clip, CellsOf(later)));
  // Around the clip the gap of rows 15 and 16 is black.
  EXPECT_TRUE(Filled(s, {224, 196, 423, 223}, 0, std::vector<Rect>{clip.PlacedAt(230, 206)}));
}

TEST_P(Pages, DescriptionPageMovesTheHeadlineIntoTheBox) {
  const Picture headline = picture("KORVANEL.BAX");
  const Rect box{377, 242, 550, 280}, dot{375, 240, 379, 244}, moved = headline.PlacedAt(380, 245);
  const std::vector<Text> texts{
      {4, 13, "DESCRIPTION", kGrey},
      // Built at the cursor in the print colour, quotation marks and all.
      {5, 14, "The image will be \"PUT\" on screen.", kGrey},
      {17, 14, "The PUT Statement can display the headline word down", kGrey},
      {18, 14, "here as easily as the top of the", kGrey},
      {19, 14, "page or elsewhere.  The white dot", kGrey},
      {20, 14, "is at PUT coordinates (380,245).", kGrey},
  };
  const Text in_box{19, 52, "Press any key", kRed};

  const Screen& before = wait(5);
  EXPECT_TRUE(ShowsFrame(before, headline));
  ExpectTexts(before, texts);
  EXPECT_TRUE(ShowsText(before, in_box.row, in_box.column, in_box.text, kRed, 0));
  EXPECT_TRUE(Outlined(before, box, kRed, std::vector<Rect>{dot}));
  EXPECT_TRUE(Filled(before, dot, kWhite));

  const Screen& after = wait(6);
  // The captured strip wipes the headline: black but for the frame's top edge, which runs
  // unbroken across the whole screen.
  EXPECT_TRUE(Filled(after, {82, 0, 251, 34}, 0, std::vector<Rect>{{0, 27, 639, 27}}));
  EXPECT_TRUE(Outlined(after, {0, 27, 639, 349}, kRed));
  EXPECT_TRUE(ShowsPicture(after, 380, 245, headline));
  EXPECT_TRUE(Outlined(after, box, kRed, std::vector<Rect>{dot}));
  EXPECT_TRUE(Filled(after, dot, kWhite));
  ExpectTexts(after, texts);
  EXPECT_TRUE(
      ShowsText(after, in_box.row, in_box.column, in_box.text, kRed, 0, std::vector<Rect>{moved}));
  ExpectTexts(after, {kPrompt22});
}

// The listing of page 5 as first written; row 16 is built at the cursor from column 15.
const std::vector<Text> kListing{
    {5, 13, "BASIC PROGRAM LANGUAGE", kGrey},
    {6, 14, "These statements can be copied into your program literally.", kGrey},
    {7, 14, "In this instance, KORVANEL.BAX is the Image file.", kGrey},
    {9, 14, " DIM KRV%(1546)              '(1) An array is named to hold the", kGrey},
    {10, 14, "       .                     '    image. It's dimension is one", kGrey},
    {11, 14, "       .                     '    half the Bytes in the image.", kGrey},
    {12, 14, "       . ", kGrey},
    {13, 14, "       . ", kGrey},
    {14, 14, "       .                     '    BASIC finds a safe place and", kGrey},
    {15, 14, " DEF SEG = VARSEG(KRV%(0))   '    loads the file to the array.", kGrey},
    {16, 15, "BLOAD \"KORVANEL.BAX\", VARPTR(KRV%(0))", kGrey},
    {17, 14, "       .", kGrey},
    {18, 14, "       .", kGrey},
    {19, 14, "       .", kGrey},
    {20, 14, "       .", kGrey},
    {21, 14, " PUT(82, 3),KRV%, PSET       '(2) Put the contents of array KRV%", kGrey},
    {22, 14, "                             '    on screen, starting at (82, 3)", kGrey},
    // The prompt stands over the first 13 cells of row 23.
    {23, 27, "                '    or any legal X, Y coordinates.", kGrey},
};

struct Callout {
  Rect box;
  int fill;  // -1: an outline only
  std::vector<Text> texts;
};

const std::vector<Callout> kCallouts{
    {{270, 100, 570, 180},
     kRed,
     {{9, 37, "The program uses the array name", kGrey, kRed},
      {10, 37, "KRV% to identify the graphic", kGrey, kRed},
      {11, 37, "image.  Note that KRV% is used", kGrey, kRed},
      {12, 37, "in each of the four program lines.", kGrey, kRed}}},
    {{236, 131, 475, 177},
     3,
     {{11, 33, "Array dimension is 1/2 the ", 0, 3}, {12, 33, "KORVANEL image file bytes.", 0, 3}}},
    {{252, 148, 467, 185},
     2,
     {{12, 35, "The Image file name is", 0, 2}, {13, 35, "only needed once.", 0, 2}}},
    {{211, 231, 549, 270},
     -1,
     {{18, 30, "PUT coordinates position the top left", kGrey},
      {19, 30, "corner of the image for video display.", kGrey}}},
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

// Whether every cell of the listing shows its own character, in light grey or in the colour
// of the piece it belongs to, except where callouts cover it.
void ExpectListing(const Screen& s, const std::vector<Piece>& pieces,
                   std::span<const Rect> covered) {
  for (const Text& line : kListing)
    for (std::size_t i = 0; i < line.text.size(); ++i) {
      const int column = line.column + static_cast<int>(i);
      int colour = line.foreground;
      for (const Piece& p : pieces)
        if (p.row == line.row && column >= p.column && column < p.column + p.length)
          colour = p.colour;
      EXPECT_TRUE(ShowsText(s, line.row, column, line.text.substr(i, 1), colour, 0, covered));
    }
}

TEST_P(Pages, ListingPageHighlightsAndRestoresItsPiecesWhileTheCalloutsPileUp) {
  const std::vector<Piece> names{{9, 19, 4, 12}, {15, 32, 4, 12}, {16, 44, 4, 12}, {21, 26, 4, 12}};
  struct Step {
    int wait;
    std::vector<Piece> highlighted;
  };
  const Step steps[] = {
      {7, {}},
      {8, names},
      {9, {{9, 23, 6, 11}}},
      // The file name with both its quotation marks.
      {10, {{16, 21, 14, 10}}},
      {11, {{21, 15, 10, kWhite}}},
  };
  const Picture headline = picture("KORVANEL.BAX");
  for (const Step& step : steps) {
    SCOPED_TRACE("wait " + std::to_string(step.wait));
    const Screen& s = wait(step.wait);
    const int callouts = step.wait - 7;
    EXPECT_TRUE(ShowsFrame(s, headline));
    std::vector<Rect> covered;
    for (int c = 0; c < callouts; ++c)
      for (const Rect& r : Covered(kCallouts[static_cast<std::size_t>(c)])) covered.push_back(r);
    ExpectListing(s, step.highlighted, covered);
    ExpectTexts(s, {kPrompt23});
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
      ExpectTexts(s, callout.texts, above);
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
  const Text gap_line{11, 14, "         Array P11 squeezed in     at (349, 146).", kGrey};
  ExpectTexts(s, {{5, 14, "If there are other images to display, repeat the steps:", kGrey},
                  {10, 14, "         at the exact (X,Y) location you wish.  Here is", kGrey}});
  EXPECT_TRUE(ShowsText(s, gap_line.row, gap_line.column, gap_line.text, kGrey, 0,
                        std::vector<Rect>{placed}));
  const std::vector<Text> later{
      {13, 14, "There are only a few rules: ", kGrey},
      {14, 14, "      o  At the top of the program use a SCREEN Statement", kGrey},
      {15, 14, "         for graphics.  SCREEN 9 for EGA/VGA; 12 for VGA.", kGrey},
      {16, 14, "      o  The two lines, DEF SEG and BLOAD must be kept", kGrey},
      {17, 14, "         together.  DO NOT put anything between those lines.", kGrey},
      {18, 14, "      o  The image must be PUT where it does not spill off", kGrey},
      {19, 14, "         the side or bottom of the screen.", kGrey},
      {21, 14, "You are now on your way to be a BASIC graphics expert.", kGrey},
      kPrompt23,
  };
  ExpectTexts(s, later);
  // What lay under the picture when it was put: the gap's line and the frame.
  Screen under;
  under.graphics = true;
  testing::PaintText(under, gap_line.row, gap_line.column, gap_line.text, kGrey, 0);
  for (int x = 0; x < 640; ++x) under.pixels[27 * 640 + x] = under.pixels[349 * 640 + x] = kRed;
  for (int y = 27; y < 350; ++y)
    under.pixels[static_cast<std::size_t>(y * 640)] = under.pixels[y * 640 + 639] = kRed;
  EXPECT_TRUE(ShowsPicture(s, 349, 146, p11, CellsOf(later), &under));
}

TEST_P(Pages, ClosingPageListsTheProgramsInTwoColumns) {
  const Screen& s = wait(13);
  EXPECT_TRUE(ShowsFrame(s, picture("KORVANEL.BAX")));
  ExpectTexts(s, {
                     {6, 14, "BASIC Statements used:", kGrey},
                     {8, 19, "SCREEN,  DIM,  BLOAD,  PUT,  VARSEG,  VARPTR", kWhite},
                     {13, 19, "TALVIRIN  ", kWhite},
                     {13, 29, "- Makes BSAVEd graphic clips from PCX.", kGrey},
                     {14, 19, "QUENDOR   ", kWhite},
                     {14, 29, "- Converts Windows BitMaps to BSAVEd.", kGrey},
                     {15, 19, "MIRVALE   ", kWhite},
                     {15, 29, "- Converts Windows Icons to BSAVEd.", kGrey},
                     {16, 19, " ZU", kWhite},
                     {16, 29, "- Viewer for any BSAVEd graphic clip.", kGrey},
                     {17, 19, "PELOMARE  ", kWhite},
                     {17, 29, "- Great one page Graphics/Text example.", kGrey},
                     {18, 19, "FRUX", kWhite},
                     {18, 29, "- Animation with BLOAD and PUT.  Source code.", kGrey},
                     {21, 14, "improve appearance and utility.  The clip art is reusable.", kGrey},
                     kPrompt23,
                 });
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
