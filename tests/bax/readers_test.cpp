// What programs really save, each class made here with the project's own writers or a few
// bytes by hand, read through the guess: screens kept elsewhere, parts of screens and pages
// of text, one bit plane a file, blocks whose headers account for every byte or that are
// damaged, palettes as programs wrote them, sheets at a program's own stride or after a
// number, and the Tandy's 640 x 200 four colours. One row a file: the kind named, the
// pictures and their place, their pixels, the warnings and what the report says.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "bax/bax_test_support.hpp"
#include "image/convert.hpp"
#include "image/guess.hpp"
#include "image/kinds/kinds.hpp"
#include "image/packed_block.hpp"
#include "image/palettes.hpp"

namespace korvanel::bax {
namespace {

using namespace image;

// Shapes a program might draw: a background of `ground`, discs of the colours given and a
// band of text-like marks, so that rows and runs are a picture's.
Picture Drawing(int width, int height, std::vector<std::uint8_t> colours, std::uint8_t ground) {
  Picture picture(width, height, ground);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      for (std::size_t i = 0; i < colours.size(); ++i) {
        const double cx = width * (0.2 + 0.6 * static_cast<double>(i) / colours.size());
        const double cy = height * (0.35 + 0.1 * static_cast<double>(i % 3));
        const double r = std::min(width, height) * 0.22;
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) picture.at(x, y) = colours[i];
      }
      if (y > height * 0.8 && y < height * 0.9 && x % 7 < 5) picture.at(x, y) = colours.back();
    }
  return picture;
}

// The rows of a picture from `top`, `rows` of them.
Picture Rows(const Picture& picture, int top, int rows) {
  Picture part(picture.width, rows);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < picture.width; ++x) part.at(x, y) = picture.at(x, top + y);
  return part;
}

std::vector<std::uint8_t> Written(const char* kind, const Picture& picture) {
  return FindKind(kind)->Write(picture, pc::kFont8x14)->data;
}

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& data, std::size_t from,
                                std::size_t bytes) {
  return {data.begin() + static_cast<std::ptrdiff_t>(from),
          data.begin() + static_cast<std::ptrdiff_t>(from + bytes)};
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A BSAVE file whose length field says `length`, its data and whatever follows them.
std::vector<std::uint8_t> WithLength(std::uint16_t segment, std::size_t length,
                                     const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> file = SerializeBsave(segment, 0, bytes).value();
  file[5] = static_cast<std::uint8_t>(length & 0xFF);
  file[6] = static_cast<std::uint8_t>(length >> 8);
  return file;
}

// 80x25 cells of text in three colours: a title bar, lines of words, a status line.
std::vector<std::uint8_t> TextPage(int seed) {
  const std::string words = "BLOAD the picture, then PUT it where the program wants it ";
  std::vector<std::uint8_t> cells;
  for (int row = 0; row < 25; ++row) {
    const std::uint8_t attribute = row == 0 ? 0x1F : row == 24 ? 0x70 : 0x07;
    for (int column = 0; column < 80; ++column) {
      const std::size_t at = static_cast<std::size_t>(column + row * 3 + seed) % words.size();
      cells.push_back(static_cast<std::uint8_t>(column < 60 || row == 0 ? words[at] : ' '));
      cells.push_back(attribute);
    }
  }
  return cells;
}

// Red, green and blue of 0-63 for `entries` colours, as INTEGER words or as bytes.
std::vector<std::uint8_t> Colours(std::size_t entries, bool words) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < entries; ++i)
    for (const std::size_t value : {i * 63 / 255, (255 - i) * 63 / 255, (i * 7 + 20) % 64}) {
      bytes.push_back(static_cast<std::uint8_t>(value));
      if (words) bytes.push_back(0);
    }
  return bytes;
}

const Picture kScreen = Drawing(320, 200, {40, 44, 100, 15}, 1);
const Picture kSixteen = Drawing(640, 350, {1, 14, 4, 10}, 9);

// The bit plane p of a 16-colour picture, 80 bytes a row.
std::vector<std::uint8_t> Plane(const Picture& picture, int p) {
  Picture bits(picture.width, picture.height);
  for (std::size_t i = 0; i < bits.pixels.size(); ++i)
    bits.pixels[i] = static_cast<std::uint8_t>(picture.pixels[i] >> p & 1);
  const std::vector<std::uint8_t> block = EncodePackedBlock(bits, 1);
  return {block.begin() + 4, block.end()};
}

struct Expected {
  const char* what;
  std::function<std::vector<std::uint8_t>()> file;
  const char* kind;
  std::size_t images;
  int width, height, top;           // of the first picture, and its row on the screen
  std::function<Picture()> pixels;  // the first picture, or nothing to compare
  const char* warning;              // a warning's words, or none
  const char* report;               // words of the report or the rule that chose
};

const Expected kFiles[] = {
    {"a 256-colour screen kept at 88E1",
     [] { return SerializeBsave(0x88E1, 0, Written("vga256-screen", kScreen)).value(); },
     "vga256-screen", 1, 320, 200, 0, [] { return kScreen; }, nullptr, "kept elsewhere"},
    {"the top 20 rows of the 256-colour screen",
     [] {
       return SerializeBsave(0xA000, 0, Slice(Written("vga256-screen", kScreen), 0, 6400)).value();
     },
     "vga256-screen", 1, 320, 20, 0, [] { return Rows(kScreen, 0, 20); }, nullptr, "rows 0 to 19"},
    {"a strip from the middle, saved from A000:1680",
     [] {
       std::vector<std::uint8_t> file =
           SerializeBsave(0xA000, 0x1680, Slice(Written("vga256-screen", kScreen), 0x1680, 19840))
               .value();
       return file;
     },
     "vga256-screen", 1, 320, 62, 18, [] { return Rows(kScreen, 18, 62); }, nullptr,
     "rows 18 to 79 (62 of its 200)"},
    {"rows of a text screen from B800:0320",
     [] { return SerializeBsave(0xB800, 0x0320, Slice(TextPage(0), 0x0320, 1920)).value(); },
     "text80", 1, 640, 12 * 14, 5 * 14, nullptr, nullptr, "rows 5 to 16 of 80x25 cells"},
    {"two pages of text as the display memory holds them",
     [] {
       return SerializeBsave(0xB800, 0,
                             Join({TextPage(0), std::vector<std::uint8_t>(96, 0), TextPage(9)}))
           .value();
     },
     "text80", 2, 640, 350, 0, nullptr, nullptr, "4096 bytes apart"},
    {"three pages of text one after another",
     [] {
       return SerializeBsave(0xB800, 0, Join({TextPage(0), TextPage(5), TextPage(9)})).value();
     },
     "text80", 3, 640, 350, 0, nullptr, nullptr, "4000 bytes apart (pages kept one after another)"},
    {"one bit plane of a 640x350 picture",
     [] { return SerializeBsave(0xA000, 0, Plane(kSixteen, 2)).value(); }, "ega16-plane", 1, 640,
     350, 0,
     [] {
       Picture plane = kSixteen;
       for (std::uint8_t& pixel : plane.pixels) pixel = pixel >> 2 & 1;
       return plane;
     },
     nullptr, "one bit plane"},
    {"a 40x40 256-colour block, its header accounting for every byte",
     [] {
       return SerializeBsave(kArraySegment, 0,
                             EncodePackedBlock(Drawing(40, 40, {0x99, 0x9A, 0xB4, 0xC9}, 0), 8))
           .value();
     },
     "vga256", 1, 40, 40, 0,
     [] {
       return Drawing(40, 40, {0x99, 0x9A, 0xB4, 0xC9}, 0);
     },
     nullptr, "vga256 taken: the fewest bits"},
    {"a 16-colour block cut to a third of its bytes, more than a 2-colour block of its header",
     [] {
       const std::vector<std::uint8_t> block = EncodeBlock(Drawing(100, 50, {1, 14, 4, 10}, 9));
       return SerializeBsave(kArraySegment, 0, Slice(block, 0, block.size() / 3)).value();
     },
     "ega16", 1, 100, 50, 0, nullptr, "short of the block", "1736 more than the data hold"},
    {"a 16-colour block whose length field says half of it",
     [] {
       const std::vector<std::uint8_t> block = EncodeBlock(Drawing(100, 50, {1, 14, 4, 10}, 9));
       return WithLength(kArraySegment, block.size() / 2, block);
     },
     "ega16", 1, 100, 50, 0,
     [] {
       return Drawing(100, 50, {1, 14, 4, 10}, 9);
     },
     "the length field says 1302 bytes", "the length field is too small"},
    {"256 colours as INTEGER triples and 4 bytes more",
     [] {
       return SerializeBsave(0x7398, 0, Join({Colours(256, true), {0, 0, 0, 0}})).value();
     },
     "palette", 1, 160, 160, 0, nullptr, nullptr,
     "256 colours, red, green and blue as words of 0-63, and 4"},
    {"224 colours of a table as INTEGERs",
     [] { return SerializeBsave(0x7398, 0, Colours(224, true)).value(); }, "palette", 1, 160, 140,
     0, nullptr, nullptr, "224 colours"},
    {"100 colours as bytes", [] { return SerializeBsave(0x7398, 0, Colours(100, false)).value(); },
     "palette", 1, 160, 70, 0, nullptr, nullptr,
     "100 colours, red, green and blue as bytes of 0-63"},
    {"13 blocks of 85x66 every 3000 bytes",
     [] {
       std::vector<std::uint8_t> sheet;
       for (int i = 0; i < 13; ++i) {
         std::vector<std::uint8_t> block = EncodeBlock(Drawing(85, 66, {1, 14, 4, 10}, 9));
         block.resize(3000, 0);
         sheet.insert(sheet.end(), block.begin(), block.end());
       }
       return SerializeBsave(kArraySegment, 0, sheet).value();
     },
     "ega16", 13, 85, 66, 0,
     [] {
       return Drawing(85, 66, {1, 14, 4, 10}, 9);
     },
     nullptr, "every 3000 bytes (a stride of the program's own"},
    {"an array that begins with its count, 5, then 5 blocks",
     [] {
       const std::vector<std::uint8_t> block =
           EncodePackedBlock(Drawing(16, 16, {40, 44, 15}, 0), 8);
       return SerializeBsave(kArraySegment, 0, Join({{5, 0}, block, block, block, block, block}))
           .value();
     },
     "vga256", 5, 16, 16, 0,
     [] {
       return Drawing(16, 16, {40, 44, 15}, 0);
     },
     nullptr, "a number, 5, before the first block: the blocks begin at byte 2"},
    {"a Tandy 640x200 four-colour screen",
     [] {
       return SerializeBsave(0xB800, 0, Written("tandy640-screen", Drawing(640, 200, {1, 2, 3}, 0)))
           .value();
     },
     "tandy640-screen", 1, 640, 200, 0,
     [] {
       return Drawing(640, 200, {1, 2, 3}, 0);
     },
     nullptr, "the whole screen"},
    {"a Tandy four-colour block wider than the CGA's screen",
     [] {
       return SerializeBsave(kArraySegment, 0, EncodePackedBlock(Drawing(400, 50, {1, 2, 3}, 0), 2))
           .value();
     },
     "tandy4", 1, 400, 50, 0,
     [] {
       return Drawing(400, 50, {1, 2, 3}, 0);
     },
     nullptr, "400x50"},
    {"a four-colour block the CGA's screen holds",
     [] {
       return SerializeBsave(kArraySegment, 0, EncodePackedBlock(Drawing(300, 50, {1, 2, 3}, 0), 2))
           .value();
     },
     "cga4", 1, 300, 50, 0,
     [] {
       return Drawing(300, 50, {1, 2, 3}, 0);
     },
     nullptr, "300x50"},
};

TEST(ReadersTest, EachClassOfSavedFileIsReadAsWhatItIsAtItsPlace) {
  for (const Expected& c : kFiles) {
    SCOPED_TRACE(c.what);
    const BsaveFile file = ParseBsave(c.file()).value();
    const Guess guess = GuessKind(file, testing::WithFont()).value();
    EXPECT_EQ(guess.kind->name(), c.kind);
    ASSERT_EQ(guess.reading.images.size(), c.images);
    const Image& first = guess.reading.images.front();
    EXPECT_EQ(first.picture.width, c.width);
    EXPECT_EQ(first.picture.height, c.height);
    EXPECT_EQ(first.top, c.top);
    if (c.pixels) {
      EXPECT_TRUE(first.picture == c.pixels());
    }
    std::string warnings;
    for (const std::string& line : guess.reading.warnings) warnings += line + "\n";
    if (c.warning == nullptr) {
      EXPECT_TRUE(warnings.empty()) << warnings;
    } else {
      EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    }
    const std::string report = DescribeImageFile("FILE", file, testing::WithFont()).value();
    EXPECT_NE(report.find(c.report), std::string::npos) << report;
    // The rule the report states is the one that chose: the fewest bits take the first of the
    // readings, cheapest first; any other part of the rule a dearer one.
    if (guess.guessed) {
      EXPECT_EQ(guess.rule == "the fewest bits", guess.candidates.front().kind == guess.kind)
          << guess.rule;
      EXPECT_NE(report.find("; " + std::string(c.kind) + " taken: " + guess.rule),
                std::string::npos)
          << report;
    }
  }
}

TEST(ReadersTest, EightyColumnsOfTextAreNotTakenForFortyWhoseRowsComeInPairs) {
  // Lines of the same words, each line begun a word further on: read as 40 columns each
  // row is like the one two up (both first halves of lines, or both second), which takes
  // fewer bits than 80 columns do, but is no screen of 40.
  const std::vector<std::string> words{"The",  "quick", "brown", "fox",      "jumps",
                                       "over", "the",   "lazy",  "dog",      "while",
                                       "bax",  "reads", "what",  "programs", "saved"};
  std::vector<std::uint8_t> page;
  for (int row = 0; row < 25; ++row) {
    std::string line;
    for (std::size_t i = 0; line.size() < 80; ++i)
      line += words[(i + static_cast<std::size_t>(row % 5)) % words.size()] + " ";
    for (int column = 0; column < 80; ++column)
      page.insert(page.end(), {static_cast<std::uint8_t>(line[static_cast<std::size_t>(column)]),
                               static_cast<std::uint8_t>(row == 0 ? 0x1F : 0x07)});
  }
  const Guess guess =
      GuessKind(ParseBsave(SerializeBsave(0xB800, 0, Join({page, page, page})).value()).value(),
                testing::WithFont())
          .value();
  EXPECT_EQ(guess.candidates.front().kind->name(), "text40");
  EXPECT_EQ(guess.kind->name(), "text80");
  EXPECT_TRUE(guess.rule.starts_with("80 columns")) << guess.rule;
  EXPECT_EQ(guess.reading.images.size(), 3u);
}

}  // namespace
}  // namespace korvanel::bax
