#include "pc/ega.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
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
      {"bit mask keeps latches", 0x00, 0x00, 0, 0, 0x0F, 0x0F, 0x00,
       Planes(0xF0, 0x00, 0xA0, 0x50)},
      {"map mask", 0x00, 0x00, 0, 0, 0xFF, 0x05, 0x00, Planes(0x00, 0x0F, 0x00, 0x55)},
      {"set/reset", 0x00, 0x00, 0x05, 0x0F, 0xFF, 0x0F, 0x00, Planes(0xFF, 0x00, 0xFF, 0x00)},
      {"set/reset in two planes", 0x00, 0x00, 0x0F, 0x03, 0xFF, 0x0F, 0x81,
       Planes(0xFF, 0xFF, 0x81, 0x81)},
      {"set/reset XOR", 0x00, 0x18, 0x01, 0x0F, 0x0F, 0x0F, 0x00, Planes(0xFF, 0x0F, 0xAA, 0x55)},
      {"write mode 1 copies latches", 0x01, 0x00, 0, 0, 0x00, 0x0F, 0x00, before},
      {"write mode 2", 0x02, 0x00, 0, 0, 0xFF, 0x0F, 0x09, Planes(0xFF, 0x00, 0x00, 0xFF)},
      {"write mode 2 bit mask", 0x02, 0x00, 0, 0, 0x81, 0x0F, 0x06, Planes(0x70, 0x8F, 0xAB, 0x54)},
      // The EGA has no write mode 3 (a later adapter's mode, which would mask set/reset by
      // the rotated byte): it writes as write mode 0.
      {"write mode 3 is write mode 0", 0x03, 0x00, 0x05, 0x0F, 0x0F, 0x0F, 0x3C,
       Planes(0xFF, 0x00, 0xAF, 0x50)},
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

// Register settings for the runs, each marked with whether a write then stores the same
// plane bytes whatever the latches and memory hold (a plain fill).
struct RunCase {
  const char* name;
  std::uint8_t mode, rotate, set_reset, enable, bit_mask, map_mask, value;
  bool plain;
};
constexpr RunCase kRunCases[] = {
    {"set/reset replace", 0x00, 0x00, 0x05, 0x0F, 0xFF, 0x0F, 0x00, true},
    {"set/reset XOR through a mask", 0x00, 0x18, 0x0C, 0x0F, 0x3C, 0x0F, 0x00, false},
    {"AND, rotate 3, set/reset in two planes", 0x00, 0x0B, 0x03, 0x05, 0xF0, 0x07, 0xA5, false},
    {"OR in two planes", 0x00, 0x10, 0x00, 0x00, 0xFF, 0x0A, 0x81, false},
    {"write mode 1", 0x01, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x00, false},
    {"write mode 2 AND through a mask", 0x02, 0x08, 0x00, 0x00, 0x5A, 0x0E, 0x09, false},
    {"write mode 2 replace (a clear)", 0x02, 0x00, 0x00, 0x00, 0xFF, 0x0F, 0x09, true},
    {"write mode 2 with read mode 1", 0x0A, 0x00, 0x00, 0x00, 0xFF, 0x0F, 0x06, true},
    {"CPU byte rotated 5", 0x00, 0x05, 0x00, 0x00, 0xFF, 0x0F, 0x96, true},
    {"set/reset in one plane, CPU byte in three", 0x00, 0x00, 0x0F, 0x08, 0xFF, 0x0F, 0x3C, true},
    {"write mode 3 replace", 0x03, 0x00, 0x0A, 0x0F, 0xFF, 0x0F, 0x00, true},
    {"write mode 3 XOR through a mask", 0x03, 0x18, 0x0A, 0x0C, 0x3C, 0x0F, 0x5A, false},
    {"XOR with every bit and plane", 0x00, 0x18, 0x0F, 0x0F, 0xFF, 0x0F, 0x00, false},
    {"AND with every bit and plane", 0x00, 0x08, 0x06, 0x0F, 0xFF, 0x0F, 0x00, false},
    {"bit mask one bit short", 0x02, 0x00, 0x00, 0x00, 0xFE, 0x0F, 0x03, false},
    {"three planes", 0x00, 0x00, 0x0F, 0x0F, 0xFF, 0x07, 0x00, false},
    {"write mode 1 whatever the bit mask", 0x01, 0x00, 0x00, 0x00, 0xFF, 0x0F, 0x00, false},
};

// Where the runs go: across the end of the window, where offsets wrap; the whole window;
// and more than the window, so that addresses come round again.
struct RunSpan {
  std::uint32_t offset, count;
};
constexpr RunSpan kRunSpans[] = {
    {Ega::kPlaneSize - 15, 30}, {5, Ega::kPlaneSize}, {Ega::kPlaneSize - 3, Ega::kPlaneSize + 7}};

// Every address of the window with its own plane bytes, written a plane at a time.
Ega SeededAdapter() {
  Ega ega(AdapterKind::kEgaEnhanced);
  for (int p = 0; p < 4; ++p) {
    ega.SetMapMask(static_cast<std::uint8_t>(1 << p));
    for (std::uint32_t a = 0; a < Ega::kPlaneSize; ++a) {
      ega.Write(a, static_cast<std::uint8_t>(a * 37 + p * 91 + (a >> 8) * 13));
    }
  }
  ega.SetMapMask(0x0F);
  return ega;
}

// The case's registers, latches loaded from an address the runs do not start at, counts at 0.
void Prepare(Ega& ega, const RunCase& c) {
  for (const auto& [index, value] : {std::pair<std::uint8_t, std::uint8_t>{kMode, c.mode},
                                     {kDataRotate, c.rotate},
                                     {kSetReset, c.set_reset},
                                     {kEnableSetReset, c.enable},
                                     {kBitMask, c.bit_mask}}) {
    ega.OutWord(kGraphicsIndex, static_cast<std::uint16_t>(value << 8 | index));
  }
  ega.OutWord(kSequencerIndex, static_cast<std::uint16_t>(c.map_mask << 8 | kMapMask));
  ega.Read(1234);
  ega.ResetCounters();
}

void ExpectSameState(const Ega& loop, const Ega& run) {
  EXPECT_TRUE(std::equal(loop.memory().begin(), loop.memory().end(), run.memory().begin()));
  EXPECT_EQ(loop.registers(), run.registers());  // latches included
  EXPECT_EQ(loop.reads(), run.reads());
  EXPECT_EQ(loop.writes(), run.writes());
  EXPECT_EQ(loop.generation(), run.generation());
}

TEST(EgaRunTest, ARunDoesWhatItsReadsAndWritesDo) {
  const Ega seeded = SeededAdapter();
  for (const RunCase& c : kRunCases) {
    for (const RunSpan& span : kRunSpans) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << span.count << " from " << span.offset);
      Ega loop = seeded, run = seeded;
      Prepare(loop, c);
      Prepare(run, c);
      EXPECT_EQ(run.WritesPlainly(), c.plain);
      for (std::uint32_t i = 0; i < span.count; ++i) {
        loop.Read(span.offset + i);
        loop.Write(span.offset + i, c.value);
      }
      run.ReadWriteRun(span.offset, span.count, c.value);
      ExpectSameState(loop, run);
    }
  }
}

TEST(EgaRunTest, AWriteRunDoesWhatItsWritesDo) {
  const Ega seeded = SeededAdapter();
  for (const RunCase& c : kRunCases) {
    for (const RunSpan& span : kRunSpans) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << span.count << " from " << span.offset);
      Ega loop = seeded, run = seeded;
      Prepare(loop, c);
      Prepare(run, c);
      for (std::uint32_t i = 0; i < span.count; ++i) loop.Write(span.offset + i, c.value);
      run.WriteRun(span.offset, span.count, c.value);
      ExpectSameState(loop, run);
    }
  }
}

// Rows of runs: apart, end to end, overlapping, across the end of the window, and reaching
// round the window onto rows already drawn.
TEST(EgaRunTest, RowsOfRunsDoWhatTheirRunsDo) {
  struct Rows {
    std::uint32_t offset, count, rows, stride;
  };
  const Rows shapes[] = {
      {1000, 64, 40, 80}, {0, 80, 350, 80},
      {500, 30, 20, 17},  {Ega::kPlaneSize - 200, 8, 30, 80},
      {300, 1, 1, 1},     {Ega::kPlaneSize - 40, 80, 900, 80},
      {7, 0, 5, 80},      {7, 5, 0, 80},
  };
  const Ega seeded = SeededAdapter();
  for (const RunCase& c : kRunCases) {
    for (const Rows& shape : shapes) {
      SCOPED_TRACE(::testing::Message()
                   << c.name << ", " << shape.rows << " rows of " << shape.count << " from "
                   << shape.offset << " every " << shape.stride);
      Ega loop = seeded, rows = seeded;
      Prepare(loop, c);
      Prepare(rows, c);
      for (std::uint32_t row = 0; row < shape.rows; ++row) {
        for (std::uint32_t i = 0; i < shape.count; ++i) {
          loop.Read(shape.offset + row * shape.stride + i);
          loop.Write(shape.offset + row * shape.stride + i, c.value);
        }
      }
      rows.ReadWriteRows(shape.offset, shape.count, shape.rows, shape.stride, c.value);
      ExpectSameState(loop, rows);
    }
  }
}

TEST(EgaRunTest, EmptyRunsChangeNothing) {
  const Ega seeded = SeededAdapter();
  Ega ega = seeded;
  ega.ReadWriteRun(100, 0, 0xFF);
  ega.WriteRun(100, 0, 0xFF);
  ega.ReadWriteRows(100, 0, 0, 80, 0xFF);
  ExpectSameState(seeded, ega);
}

// Each named setter is the 16-bit port write of its index and value: the same registers
// (the index port included) and the same writes after it, along a sequence that sets every
// register many times with values wider than the register.
TEST(EgaSetterTest, NamedSettersAreThePortWrites) {
  using Setter = void (Ega::*)(std::uint8_t);
  struct Row {
    std::uint16_t port;
    std::uint8_t index;
    Setter set;
  };
  const Row rows[] = {
      {kGraphicsIndex, kSetReset, &Ega::SetSetReset},
      {kGraphicsIndex, kEnableSetReset, &Ega::SetEnableSetReset},
      {kGraphicsIndex, kColourCompare, &Ega::SetColourCompare},
      {kGraphicsIndex, kDataRotate, &Ega::SetDataRotate},
      {kGraphicsIndex, kReadMapSelect, &Ega::SetReadMapSelect},
      {kGraphicsIndex, kMode, &Ega::SetMode},
      {kGraphicsIndex, kMiscellaneous, &Ega::SetMiscellaneous},
      {kGraphicsIndex, kColourDontCare, &Ega::SetColourDontCare},
      {kGraphicsIndex, kBitMask, &Ega::SetBitMask},
      {kSequencerIndex, kMapMask, &Ega::SetMapMask},
  };
  Ega ports = SeededAdapter();
  Ega named = ports;
  std::uint32_t random = 12345;
  for (int step = 0; step < 3000; ++step) {
    random = random * 1103515245u + 12345u;
    const Row& row = rows[(random >> 16) % std::size(rows)];
    const auto value = static_cast<std::uint8_t>(random >> 8);
    SCOPED_TRACE(::testing::Message() << "step " << step << ": index " << int{row.index} << " port "
                                      << row.port << " value " << int{value});
    ports.OutWord(row.port, static_cast<std::uint16_t>(value << 8 | row.index));
    (named.*row.set)(value);
    ASSERT_EQ(ports.registers(), named.registers());
    const std::uint32_t address = random >> 26;
    ASSERT_EQ(ports.Read(address), named.Read(address));
    ports.Write(address + 1, static_cast<std::uint8_t>(random >> 3));
    named.Write(address + 1, static_cast<std::uint8_t>(random >> 3));
  }
  ExpectSameState(ports, named);
}

// A data port write goes to the register the index port selects, as the line routines'
// changes of the bit mask once did; an index that names no register is ignored.
TEST_F(EgaTest, TheDataPortWritesTheSelectedRegister) {
  ega.OutByte(kGraphicsIndex, kBitMask);
  ega.OutByte(kGraphicsData, 0x3C);
  ega.OutByte(kGraphicsData, 0x81);
  EXPECT_EQ(ega.registers().bit_mask, 0x81);
  ega.OutByte(kSequencerIndex, kMapMask);
  ega.OutByte(kSequencerData, 0xF3);
  EXPECT_EQ(ega.registers().map_mask, 0x03);
  const EgaRegisters before = ega.registers();
  ega.OutByte(kGraphicsIndex, 0x19);
  ega.OutByte(kGraphicsData, 0x00);
  ega.OutByte(kSequencerIndex, 0x01);
  ega.OutByte(kSequencerData, 0x00);
  EgaRegisters after = ega.registers();
  EXPECT_EQ(after.graphics_index, 0x19);
  EXPECT_EQ(after.sequencer_index, 0x01);
  after.graphics_index = before.graphics_index;
  after.sequencer_index = before.sequencer_index;
  EXPECT_EQ(after, before);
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
