#include "pc/ega.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace korvanel::pc {
namespace {

// Plane bytes of one address, plane 0 first.
std::uint32_t Planes(std::uint8_t p0, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3) {
  return p0 | p1 << 8 | p2 << 16 | static_cast<std::uint32_t>(p3) << 24;
}

class EgaTest : public ::testing::Test {
 protected:
  void Set(std::uint8_t index, std::uint8_t value) {
    ega.OutWord(kGraphicsIndex, static_cast<std::uint16_t>(value << 8 | index));
  }
  void MapMask(std::uint8_t value) {
    ega.OutWord(kSequencerIndex, static_cast<std::uint16_t>(value << 8 | kMapMask));
  }
  // Fills one address with known plane bytes, a plane at a time.
  void Seed(std::uint32_t offset, std::uint32_t planes) {
    for (int p = 0; p < 4; ++p) {
      MapMask(static_cast<std::uint8_t>(1 << p));
      ega.Write(offset, static_cast<std::uint8_t>(planes >> (8 * p)));
    }
    MapMask(0x0F);
  }
  Ega ega{AdapterKind::kEgaEnhanced};
};

TEST_F(EgaTest, StartsInTheDefaultStateAndCounts) {
  EXPECT_TRUE(ega.InDefaultState());
  ega.Read(0);
  ega.Write(0, 1);
  EXPECT_EQ(ega.reads(), 1u);
  EXPECT_EQ(ega.writes(), 1u);
}

TEST_F(EgaTest, WriteModesAndFunctions) {
  struct Case {
    const char* name;
    std::uint8_t mode, rotate, set_reset, enable, bit_mask, map_mask, data;
    std::uint32_t after;
  };
  const std::uint32_t before = Planes(0xF0, 0x0F, 0xAA, 0x55);
  const Case cases[] = {
      {"replace", 0x00, 0x00, 0, 0, 0xFF, 0x0F, 0x3C, Planes(0x3C, 0x3C, 0x3C, 0x3C)},
      {"AND", 0x00, 0x08, 0, 0, 0xFF, 0x0F, 0x3C, Planes(0x30, 0x0C, 0x28, 0x14)},
      {"OR", 0x00, 0x10, 0, 0, 0xFF, 0x0F, 0x3C, Planes(0xFC, 0x3F, 0xBE, 0x7D)},
      {"XOR", 0x00, 0x18, 0, 0, 0xFF, 0x0F, 0xFF, Planes(0x0F, 0xF0, 0x55, 0xAA)},
      {"rotate 4", 0x00, 0x04, 0, 0, 0xFF, 0x0F, 0x12, Planes(0x21, 0x21, 0x21, 0x21)},
      {"bit mask keeps latches", 0x00, 0x00, 0, 0, 0x0F, 0x0F, 0x00, Planes(0xF0, 0x00, 0xA0, 0x50)},
      {"map mask", 0x00, 0x00, 0, 0, 0xFF, 0x05, 0x00, Planes(0x00, 0x0F, 0x00, 0x55)},
      {"set/reset", 0x00, 0x00, 0x05, 0x0F, 0xFF, 0x0F, 0x00, Planes(0xFF, 0x00, 0xFF, 0x00)},
      {"set/reset in two planes", 0x00, 0x00, 0x0F, 0x03, 0xFF, 0x0F, 0x81, Planes(0xFF, 0xFF, 0x81, 0x81)},
      {"set/reset XOR", 0x00, 0x18, 0x01, 0x0F, 0x0F, 0x0F, 0x00, Planes(0xFF, 0x0F, 0xAA, 0x55)},
      {"write mode 1 copies latches", 0x01, 0x00, 0, 0, 0x00, 0x0F, 0x00, before},
      {"write mode 2", 0x02, 0x00, 0, 0, 0xFF, 0x0F, 0x09, Planes(0xFF, 0x00, 0x00, 0xFF)},
      {"write mode 2 bit mask", 0x02, 0x00, 0, 0, 0x81, 0x0F, 0x06, Planes(0x70, 0x8F, 0xAB, 0x54)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ega = Ega(AdapterKind::kEgaEnhanced);
    Seed(100, before);
    ega.Read(100);
    Set(kMode, c.mode);
    Set(kDataRotate, c.rotate);
    Set(kSetReset, c.set_reset);
    Set(kEnableSetReset, c.enable);
    Set(kBitMask, c.bit_mask);
    MapMask(c.map_mask);
    ega.Write(100, c.data);
    EXPECT_EQ(ega.memory()[100], c.after);
  }
}

TEST_F(EgaTest, ReadModes) {
  // Pixels from the left: colours 7, 3, 5, 1, 6, 2, 4, 8.
  Seed(7, Planes(0xF0, 0xCC, 0xAA, 0x01));
  Set(kReadMapSelect, 2);
  EXPECT_EQ(ega.Read(7), 0xAA);
  EXPECT_EQ(ega.registers().latches, Planes(0xF0, 0xCC, 0xAA, 0x01));
  Set(kMode, 0x08);
  Set(kColourCompare, 5);
  EXPECT_EQ(ega.Read(7), 0x20);
  Set(kColourDontCare, 0x03);  // planes 0 and 1 only: colours 1 and 5 match
  EXPECT_EQ(ega.Read(7), 0x30);
}

TEST_F(EgaTest, ARunDoesWhatItsReadsAndWritesDo) {
  struct Case {
    std::uint8_t mode, rotate, set_reset, enable, bit_mask, map_mask, value;
  };
  const Case cases[] = {
      {0x00, 0x00, 0x05, 0x0F, 0xFF, 0x0F, 0x00}, {0x00, 0x18, 0x0C, 0x0F, 0x3C, 0x0F, 0x00},
      {0x00, 0x0B, 0x03, 0x05, 0xF0, 0x07, 0xA5}, {0x00, 0x10, 0x00, 0x00, 0xFF, 0x0A, 0x81},
      {0x01, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x00}, {0x02, 0x08, 0x00, 0x00, 0x5A, 0x0E, 0x09},
  };
  for (const Case& c : cases) {
    Ega loop(AdapterKind::kEgaEnhanced), run(AdapterKind::kEgaEnhanced);
    for (Ega* ega : {&loop, &run}) {
      for (std::uint32_t a = 0; a < 40; ++a) {
        for (int p = 0; p < 4; ++p) {
          ega->OutWord(kSequencerIndex, static_cast<std::uint16_t>((1 << p) << 8 | kMapMask));
          ega->Write(Ega::kPlaneSize - 20 + a, static_cast<std::uint8_t>(a * 37 + p * 91));
        }
      }
      for (const auto& [index, value] : {std::pair<std::uint8_t, std::uint8_t>{kMode, c.mode}, {kDataRotate, c.rotate},
                                        {kSetReset, c.set_reset}, {kEnableSetReset, c.enable},
                                        {kBitMask, c.bit_mask}}) {
        ega->OutWord(kGraphicsIndex, static_cast<std::uint16_t>(value << 8 | index));
      }
      ega->OutWord(kSequencerIndex, static_cast<std::uint16_t>(c.map_mask << 8 | kMapMask));
      ega->ResetCounters();
    }
    // Thirty addresses across the end of the window, where offsets wrap.
    for (std::uint32_t i = 0; i < 30; ++i) {
      loop.Read(Ega::kPlaneSize - 15 + i);
      loop.Write(Ega::kPlaneSize - 15 + i, c.value);
    }
    run.ReadWriteRun(Ega::kPlaneSize - 15, 30, c.value);
    EXPECT_TRUE(std::equal(loop.memory().begin(), loop.memory().end(), run.memory().begin()));
    EXPECT_EQ(loop.registers(), run.registers());
    EXPECT_EQ(loop.reads(), run.reads());
    EXPECT_EQ(loop.writes(), run.writes());
  }
}

TEST_F(EgaTest, OffsetsWrapInsideTheWindow) {
  ega.Write(Ega::kPlaneSize + 3, 0xFF);
  EXPECT_EQ(ega.memory()[3], 0xFFFFFFFFu);
}

TEST_F(EgaTest, ResetRegistersGivesDefaultsAndPalette) {
  Set(kMode, 2);
  Set(kBitMask, 0x10);
  ega.SetPalette(3, 0x3F);
  ega.ResetRegisters();
  EXPECT_TRUE(ega.InDefaultState());
  EXPECT_EQ(ega.registers().palette[3], 0x03);
  EXPECT_EQ(ega.registers().palette[6], 0x14);
}

}  // namespace
}  // namespace korvanel::pc
