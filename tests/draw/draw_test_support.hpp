// What the drawing tests share: a PC in the 640x350 mode served by a host that does nothing,
// and reading pixels back from display memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>

#include "pc/pc.hpp"

namespace korvanel::draw::testing {

class NullHost final : public pc::Host {
 public:
  void Idle(pc::HostLink&, pc::IdleKind) override {}
  void KeyWaitBegins(pc::HostLink&) override {}
  void ProgramEnds(pc::HostLink&, int) override {}
};

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override { SetRows(25); }

  void SetRows(int rows) {
    pc_.SetVideoMode(pc::VideoMode::kGraphics, rows);
    pc_.ega().ResetCounters();
  }

  // The colour number of pixel (x, y): bit k from plane k.
  int Pixel(int x, int y) const {
    const std::uint32_t word = pc_.ega().memory()[static_cast<std::size_t>(80 * y + x / 8)];
    const int bit = 7 - x % 8;
    int colour = 0;
    for (int plane = 0; plane < 4; ++plane) colour |= ((word >> (8 * plane + bit)) & 1) << plane;
    return colour;
  }

  // Paints the whole visible page in one colour through set/reset, leaving the registers
  // in their default state.
  void FillScreen(std::uint8_t colour) {
    pc::Ega& ega = pc_.ega();
    ega.OutWord(pc::kGraphicsIndex, static_cast<std::uint16_t>(colour << 8 | pc::kSetReset));
    ega.OutWord(pc::kGraphicsIndex, 0x0F01);
    for (std::uint32_t offset = 0; offset < 28000; ++offset) ega.Write(offset, 0);
    ega.OutWord(pc::kGraphicsIndex, 0x0001);
    ega.ResetCounters();
  }

  // The pixels (x, y) whose colour is not `background`.
  std::set<std::pair<int, int>> PixelsNotIn(std::uint8_t background) const {
    std::set<std::pair<int, int>> pixels;
    const auto memory = pc_.ega().memory();
    for (int offset = 0; offset < 28000; ++offset) {
      if (memory[static_cast<std::size_t>(offset)] == pc::PlanesOf(background)) continue;
      for (int i = 0; i < 8; ++i) {
        const int x = 8 * (offset % 80) + i, y = offset / 80;
        if (Pixel(x, y) != background) pixels.insert({x, y});
      }
    }
    return pixels;
  }

  // Whether display memory past the visible page is untouched (a mode set clears it).
  bool NothingBelowScreen() const {
    const auto memory = pc_.ega().memory();
    for (std::size_t offset = 28000; offset < memory.size(); ++offset)
      if (memory[offset] != 0) return false;
    return true;
  }

  NullHost host_;
  pc::Pc pc_{pc::PcConfig{}, host_};
};

}  // namespace korvanel::draw::testing
