// The zlib streams under our PNGs, held against zlib itself: what we pack, zlib unpacks to the
// same bytes, and what zlib packs at any level and strategy, we unpack; streams broken in
// each way the format can be broken are refused in words that say how; the checksums are
// zlib's.
#include "image/png_zlib.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "image/bsave_file.hpp"
#include "image/image_test_support.hpp"

namespace korvanel::image {
namespace {

// Data of the shapes PNG rows have: nothing, a byte, runs, repeats far apart, noise, text,
// and more than a stored block or a block of symbols holds.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Samples() {
  std::uint32_t seed = 7;
  auto random = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::uint8_t>(seed >> 16);
  };
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> samples;
  samples.push_back({"empty", {}});
  samples.push_back({"one byte", {42}});
  samples.push_back({"a run", std::vector<std::uint8_t>(100000, 0x11)});
  std::vector<std::uint8_t> noise(200000);
  for (auto& b : noise) b = random();
  samples.push_back({"noise", noise});
  std::vector<std::uint8_t> screen;
  for (int y = 0; y < 350; ++y) {
    screen.push_back(0);
    for (int x = 0; x < 320; ++x)
      screen.push_back(static_cast<std::uint8_t>((x / 40 + y / 25) % 3 == 0 ? 0x77 : x % 7));
  }
  samples.push_back({"a screen's rows", screen});
  std::vector<std::uint8_t> far;
  for (int i = 0; i < 40000; ++i)
    far.push_back(static_cast<std::uint8_t>(i < 20000 ? random() : far[i - 20000 + (i % 3)]));
  samples.push_back({"repeats 20000 bytes back", far});
  const std::string text =
      "BSAVE writes the bytes of an array as they are in memory, and BLOAD reads them back; ";
  std::vector<std::uint8_t> words;
  for (int i = 0; i < 3000; ++i) words.insert(words.end(), text.begin() + i % 13, text.end());
  samples.push_back({"text", words});
  std::vector<std::uint8_t> mixed;
  for (int i = 0; i < 150000; ++i)
    mixed.push_back(i % 5000 < 2500 ? random() : static_cast<std::uint8_t>(i / 700));
  samples.push_back({"noise and runs", mixed});
  return samples;
}

TEST(PngZlibTest, WhatWePackZlibUnpacksAndTheOtherWayRound) {
  for (const auto& [what, data] : Samples()) {
    SCOPED_TRACE(what);
    for (const DeflateEffort effort : {DeflateEffort::kSmall, DeflateEffort::kQuick}) {
      const std::vector<std::uint8_t> packed = ZlibDeflate(data, effort);
      std::vector<std::uint8_t> unpacked(data.size() + 1);
      uLongf size = static_cast<uLongf>(unpacked.size());
      ASSERT_EQ(
          uncompress(unpacked.data(), &size, packed.data(), static_cast<uLong>(packed.size())),
          Z_OK);
      unpacked.resize(size);
      ASSERT_EQ(unpacked, data);
      EXPECT_EQ(ZlibInflate(packed, data.size()).value(), data);
      // Never much larger than the data: stored blocks where nothing is gained.
      EXPECT_LE(packed.size(), data.size() + data.size() / 1000 + 16);
    }
    for (const int level : {0, 1, 6, 9})
      for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE}) {
        const std::vector<std::uint8_t> packed = testing::ZlibPack(data, level, strategy);
        ASSERT_EQ(ZlibInflate(packed, data.size()).value(), data) << level << " " << strategy;
      }
  }
}

TEST(PngZlibTest, OurPackingIsAboutAsSmallAsZlibs) {
  for (const auto& [what, data] : Samples()) {
    if (data.size() < 1000) continue;
    SCOPED_TRACE(what);
    for (const auto& [effort, level] :
         {std::pair(DeflateEffort::kSmall, 6), std::pair(DeflateEffort::kQuick, 2)}) {
      std::vector<std::uint8_t> theirs(compressBound(static_cast<uLong>(data.size())));
      uLongf size = static_cast<uLongf>(theirs.size());
      compress2(theirs.data(), &size, data.data(), static_cast<uLong>(data.size()), level);
      EXPECT_LE(ZlibDeflate(data, effort).size(), size + size / 50 + 8) << "level " << level;
    }
  }
}

TEST(PngZlibTest, BrokenStreamsAreRefusedSayingHow) {
  // Bits are written lowest first: a stored block, final, is 0b001 then the pad.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> stream;
    std::size_t wanted;
    const char* error;  // nullptr: unpacks to `wanted` bytes
  };
  const std::vector<std::uint8_t> abc =
      ZlibDeflate(std::vector<std::uint8_t>{'a', 'b', 'c'}, DeflateEffort::kSmall);
  std::vector<std::uint8_t> bad_adler = abc;
  bad_adler.back() ^= 1;
  const std::vector<std::uint8_t> cut(abc.begin(), abc.end() - 1);
  const Case cases[] = {
      {"a stored block",
       {0x78, 0x01, 0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c', 0x02, 0x4D, 0x01, 0x27},
       3,
       nullptr},
      {"our own", abc, 3, nullptr},
      {"nothing", {}, 0, "the compressed data is cut short"},
      {"not deflate", {0x79, 0x01}, 0, "the compressed data is not deflate (zlib method 9)"},
      {"a bad header check", {0x78, 0x02}, 0, "the compressed data has a bad header check"},
      {"a window beyond 32 KB",
       {0x88, 0x1C},
       0,
       "the compressed data has a window larger than deflate's"},
      {"a preset dictionary", {0x78, 0xBB}, 0, "the compressed data needs a preset dictionary"},
      {"a bad stored length",
       {0x78, 0x01, 0x01, 0x03, 0x00, 0xFC, 0xFE, 'a', 'b', 'c'},
       3,
       "the compressed data has a stored block with a bad length"},
      {"a stored block cut short",
       {0x78, 0x01, 0x01, 0x03, 0x00, 0xFC, 0xFF, 'a'},
       3,
       "the compressed data is cut short"},
      {"block type 3",
       {0x78, 0x01, 0x07},
       0,
       "the compressed data has a block of a type deflate does not have"},
      // Fixed codes: a match (length code 257, 7 bits 0000001) at distance 1 with nothing
      // before it.
      {"a distance before the start",
       {0x78, 0x01, 0x03, 0x02, 0x00},
       3,
       "the compressed data refers back before its start"},
      // Dynamic: HLIT 257, HDIST 1, HCLEN 4 (16, 17, 18, 0) all of length 1: three codes of
      // one bit.
      {"an over-full code-length code",
       {0x78, 0x01, 0x05, 0x00, 0x92, 0x00},
       0,
       "the compressed data has a code-length code with more codes than room"},
      {"an incomplete code-length code",
       {0x78, 0x01, 0x05, 0x00, 0x02, 0x00},
       0,
       "the compressed data has an incomplete code-length code"},
      {"a bad Adler-32", bad_adler, 3, "the compressed data fails its Adler-32 check"},
      {"no Adler-32", cut, 3, "the compressed data is cut short"},
      {"fewer bytes than wanted", abc, 4,
       "the compressed data holds 3 bytes of the 4 the picture needs"},
      {"far more bytes than wanted",
       ZlibDeflate(std::vector<std::uint8_t>(100000, 1), DeflateEffort::kSmall), 10,
       "the compressed data holds more than the picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.error == nullptr) {
      EXPECT_EQ(ZlibInflate(c.stream, c.wanted).value().size(), c.wanted);
      continue;
    }
    const Result<std::vector<std::uint8_t>> bytes = ZlibInflate(c.stream, c.wanted);
    ASSERT_FALSE(bytes) << "unpacked";
    EXPECT_STREQ(bytes.error().what(), c.error);
  }
  // The fuzz targets' way round a checksum: a bad Adler-32 is taken when told.
  EXPECT_EQ(ZlibInflate(bad_adler, 3, false).value().size(), 3u);
}

// A refusal found deep in a block ends the reading with its own words: every stream cut short
// anywhere, in a stored, fixed or dynamic block, its codes or its checksum, is refused as cut
// short, never for what the missing bits read as zeros would have been.
TEST(PngZlibTest, AStreamCutAnywhereIsRefusedAsCutShort) {
  for (const auto& [what, data] : Samples()) {
    SCOPED_TRACE(what);
    for (const DeflateEffort effort : {DeflateEffort::kSmall, DeflateEffort::kQuick}) {
      const std::vector<std::uint8_t> stream = ZlibDeflate(data, effort);
      ASSERT_EQ(ZlibInflate(stream, data.size()).value(), data);
      // Every cut among the first and the last bytes (the header, the first codes, the last
      // block and the checksum), and a couple of hundred in between.
      std::vector<std::size_t> sizes;
      for (std::size_t size = 0; size < stream.size(); ++size)
        if (size < 64 || stream.size() - size <= 16 || size % (stream.size() / 200 + 1) == 0)
          sizes.push_back(size);
      for (const std::size_t size : sizes) {
        const Result<std::vector<std::uint8_t>> cut =
            ZlibInflate(std::span(stream).first(size), data.size());
        ASSERT_FALSE(cut) << size << " bytes";
        EXPECT_STREQ(cut.error().what(), "the compressed data is cut short") << size << " bytes";
      }
    }
  }
}

TEST(PngZlibTest, ChecksumsAreZlibs) {
  for (const auto& [what, data] : Samples()) {
    SCOPED_TRACE(what);
    EXPECT_EQ(Crc32(data), crc32(0, data.data(), static_cast<uInt>(data.size())));
    EXPECT_EQ(Adler32(data), adler32(1, data.data(), static_cast<uInt>(data.size())));
    const std::size_t half = data.size() / 2;
    EXPECT_EQ(Crc32(std::span(data).subspan(half), Crc32(std::span(data).first(half))),
              Crc32(data));
  }
}

}  // namespace
}  // namespace korvanel::image
