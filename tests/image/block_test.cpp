// Image blocks: the planar layout both ways, and where the blocks of a file are found.
#include <gtest/gtest.h>

#include "image/bsave_file.hpp"
#include "image/image_block.hpp"

namespace korvanel::image {
namespace {

// Holds the block encoder, decoder and finder to one planar layout, then the BSAVE parser and
// serializer to the 7-byte header in front of the data. A block is width and height as
// little-endian 16-bit words, then for each pixel row four plane rows of (width + 7) / 8 bytes.
// One test fixes those bytes by hand; the later ones use the encoder to make their input. The
// pictures made here change colour along both axes, so mixed-up rows, columns or planes show.
Picture Rainbow(int width, int height) {
  Picture picture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.at(x, y) = static_cast<std::uint8_t>((x * 7 + y * 3) % 16);
  return picture;
}

TEST(BlockTest, EncodesPlaneRowsLeftmostPixelInBit7) {
  // 9 x 1: colours 1, 2, 4, 8, 15, 0, 0, 0 and then 5 in the second byte.
  Picture picture(9, 1);
  const std::uint8_t colours[9] = {1, 2, 4, 8, 15, 0, 0, 0, 5};
  for (int x = 0; x < 9; ++x) picture.at(x, 0) = colours[x];
  const std::vector<std::uint8_t> block = EncodeBlock(picture);
  // Plane p holds bit p of each colour. Colour 15 at pixel 4 sets bit 3 in all four planes; colour
  // 5 at pixel 8 is 1 + 4, so it sets bit 7 of the second byte in planes 0 and 2 only.
  const std::vector<std::uint8_t> expected{9,    0,    1, 0,  // width, height
                                           0x88, 0x80,        // plane 0: pixels 0, 4, 8
                                           0x48, 0x00,        // plane 1: pixels 1, 4
                                           0x28, 0x80,        // plane 2: pixels 2, 4, 8
                                           0x18, 0x00};       // plane 3: pixels 3, 4
  EXPECT_EQ(block, expected);
}

TEST(BlockTest, DecodeGivesBackWhatEncodeMadeAtEveryWidthPhase) {
  // The widths lie on both sides of a byte boundary: 8 pixels take one byte a plane row, 9 take
  // two.
  for (int width : {1, 7, 8, 9, 15, 16, 17, 170, 640}) {
    SCOPED_TRACE(width);
    const Picture picture = Rainbow(width, 3);
    const std::vector<std::uint8_t> block = EncodeBlock(picture);
    ASSERT_EQ(block.size(), BlockBytes(width, 3));
    const std::vector<BlockPlace> places = FindBlocks(block, 0x9000).value();
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(DecodeBlock(block, places[0]), picture);
    // Bits beyond the width are 0 in every plane row.
    const std::size_t plane_row = (static_cast<std::size_t>(width) + 7) / 8;
    if (width % 8) {
      // Three pixel rows of four planes make 12 plane rows, and the index picks the last byte of
      // each. At width 9 the mask is 0xFF >> 1 = 0x7F, the seven bits after the ninth pixel.
      for (std::size_t row = 0; row < 12; ++row)
        EXPECT_EQ(block[4 + row * plane_row + plane_row - 1] & (0xFF >> (width % 8)), 0);
    }
  }
}

TEST(BlockTest, FindsBlocksOneAfterAnotherUpToTheFirstThatCannotBeOne) {
  const std::vector<std::uint8_t> a = EncodeBlock(Rainbow(16, 2));
  const std::vector<std::uint8_t> b = EncodeBlock(Rainbow(5, 3));
  struct Case {
    const char* what;
    std::vector<std::uint8_t> data;
    std::vector<std::pair<int, int>> sizes;
  };
  auto join = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  // Read as a header these give width 0, which ends the search without an error once a block has
  // been found.
  const std::vector<std::uint8_t> zeros(40, 0);
  // A 5 x 3 block is 4 + 3 * 4 * 1 = 16 bytes, so this one is a single byte short. Only the first
  // block may be incomplete; its size then comes from its header alone.
  const std::vector<std::uint8_t> cut(b.begin(), b.end() - 1);
  const Case cases[] = {
      {"one block", a, {{16, 2}}},
      {"two blocks then an array's zeros", join({a, b, zeros}), {{16, 2}, {5, 3}}},
      {"a second block cut short is not one", join({a, cut}), {{16, 2}}},
      {"the first block may be cut short",
       std::vector<std::uint8_t>(a.begin(), a.begin() + 9),
       {{16, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BlockPlace> places = FindBlocks(c.data, 0x9000).value();
    ASSERT_EQ(places.size(), c.sizes.size());
    for (std::size_t i = 0; i < places.size(); ++i)
      EXPECT_EQ(std::make_pair(places[i].width, places[i].height), c.sizes[i]);
  }
}

TEST(BlockTest, ATailMissingFromTheDataIsColourZero) {
  const Picture picture(8, 4, 15);
  std::vector<std::uint8_t> block = EncodeBlock(picture);
  // The whole block is 4 + 4 * 4 = 20 bytes and 12 are kept. The planes are interleaved row by
  // row, so rows 0 and 1 keep all four planes and rows 2 and 3 lose all of them.
  block.resize(4 + 2 * 4);  // two rows of four plane rows of one byte
  const std::vector<BlockPlace> places = FindBlocks(block, 0x9000).value();
  ASSERT_EQ(places.size(), 1u);
  EXPECT_FALSE(places[0].complete());
  const Picture decoded = DecodeBlock(block, places[0]);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(decoded.at(3, y), y < 2 ? 15 : 0) << y;
}

TEST(BlockTest, RefusesHeadersThatCannotBeABlockWithoutSizingThem) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> data;
    std::uint16_t segment;
    const char* message;
  };
  // Each header breaks one rule. Size 640 x 205 needs 4 + 205 * 320 = 65604 bytes, past the 65535
  // a 16-bit length can give, while 204 rows would fit. The text screen's data is a whole 8 x 1
  // block, so only segment 0xB800 gets it refused. Zero sizes are an error here because they come
  // first, not after a block.
  const Case cases[] = {
      {"no room for a header", {8, 0, 1}, 0x9000, "cannot hold the 4-byte block header"},
      {"zero width", {0, 0, 1, 0, 0, 0, 0, 0}, 0x9000, "holds no pixels"},
      {"zero height", {8, 0, 0, 0}, 0x9000, "holds no pixels"},
      {"absurd size", {0x62, 0x72, 0x33, 0x20}, 0x793B, "larger than any 16-colour screen"},
      {"more than one file holds",
       {0x80, 0x02, 0xCD, 0x00},
       0x9000,
       "more than one BSAVE file holds"},
      {"a text screen", {8, 0, 1, 0, 0, 0, 0, 0}, 0xB800, "text-screen dump"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result<std::vector<BlockPlace>> blocks = FindBlocks(c.data, c.segment);
    ASSERT_FALSE(blocks) << "accepted";
    EXPECT_NE(std::string(blocks.error().what()).find(c.message), std::string::npos)
        << blocks.error().what();
  }
}

TEST(BsaveFileTest, ParsesTheHeaderAndTakesExactlyLengthBytes) {
  // After 0xFD come segment, offset and length, low byte first: 0x2B, 0x9F is 0x9F2B. The length
  // of 3 leaves 4 and 5 as trailing bytes, which serializing does not bring back.
  const std::vector<std::uint8_t> bytes{0xFD, 0x2B, 0x9F, 0x10, 0x00, 0x03, 0x00, 1, 2, 3, 4, 5};
  const BsaveFile file = ParseBsave(bytes).value();
  EXPECT_EQ(file.segment, 0x9F2B);
  EXPECT_EQ(file.offset, 0x0010);
  EXPECT_EQ(file.data, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(file.trailing, 2u);
  EXPECT_EQ(SerializeBsave(0x9F2B, 0x0010, file.data).value(),
            (std::vector<std::uint8_t>{0xFD, 0x2B, 0x9F, 0x10, 0x00, 0x03, 0x00, 1, 2, 3}));
}

TEST(BsaveFileTest, TakesWhatAFileHoldsAndNotesWhatIsAfterIt) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    // The length is what the header claims; data is the number of bytes really taken.
    std::size_t length, data, trailing;
    bool end_of_file_mark;
  };
  // The first header claims 0xB800 = 47104 bytes and 2 follow, so 47102 are missing and that is no
  // error. The end-of-file mark is noted only when exactly one byte trails and it is 0x1A; it
  // still counts as trailing.
  const Case cases[] = {
      // A length longer than the file, as when the segment was passed as the length.
      {{0xFD, 0, 0xB8, 0, 0, 0x00, 0xB8, 1, 2}, 0xB800, 2, 0, false},
      {{0xFD, 0, 0, 0, 0, 2, 0, 1, 2, 0x1A}, 2, 2, 1, true},
      {{0xFD, 0, 0, 0, 0, 2, 0, 1, 2, 0x1B}, 2, 2, 1, false},
      {{0xFD, 0, 0, 0, 0, 1, 0, 1, 0x1A, 0x1A}, 1, 1, 2, false},
  };
  for (const Case& c : cases) {
    const BsaveFile file = ParseBsave(c.bytes).value();
    EXPECT_EQ(file.length, c.length);
    EXPECT_EQ(file.data.size(), c.data);
    EXPECT_EQ(file.missing(), c.length - c.data);
    EXPECT_EQ(file.trailing, c.trailing);
    EXPECT_EQ(file.end_of_file_mark, c.end_of_file_mark);
  }
}

TEST(BsaveFileTest, RefusesWhatIsNotABsaveFile) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  // The second case has all seven header bytes, so only its first byte can be the reason.
  const Case cases[] = {
      {{}, "empty file"},
      {{0xFE, 0, 0, 0, 0, 0, 0}, "first byte 0xFE"},
      {{0xFD, 0, 0, 0, 0, 0}, "header cut short: 6 of 7"},
  };
  for (const Case& c : cases) {
    const Result<BsaveFile> file = ParseBsave(c.bytes);
    ASSERT_FALSE(file) << "accepted " << c.message;
    EXPECT_NE(std::string(file.error().what()).find(c.message), std::string::npos)
        << file.error().what();
  }
}

}  // namespace
}  // namespace korvanel::image
