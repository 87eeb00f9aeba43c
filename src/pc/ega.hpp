// The EGA adapter: four bit planes of display memory, the graphics controller, the
// sequencer's map mask, the latches and the attribute controller's palette.
//
// Display memory keeps the four planes of one address together in one 32-bit word (byte k
// is plane k), so latch loads, set/reset, the logical functions and the bit mask act on all
// four planes at once.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace korvanel::pc {

enum class AdapterKind {
  kEgaEnhanced,  // EGA, 256 KB, enhanced colour display: the machine the tutorial wants
  kEga64K,       // EGA with only 64 KB: the 640x350 mode has four colours
  kCga,          // colour graphics adapter: no 640x350 mode
  kMonochrome,   // monochrome display adapter: text only
};

// Ports as the drawing routines reach them. A 16-bit write to an index port writes the index
// (low byte) and then the value (high byte) to the data port just above it.
inline constexpr std::uint16_t kSequencerIndex = 0x3C4;
inline constexpr std::uint16_t kSequencerData = 0x3C5;
inline constexpr std::uint16_t kGraphicsIndex = 0x3CE;
inline constexpr std::uint16_t kGraphicsData = 0x3CF;

// Graphics controller register indexes (port 3CEh).
enum GraphicsRegister : std::uint8_t {
  kSetReset = 0,        // colour that set/reset writes, one bit per plane
  kEnableSetReset = 1,  // planes whose write-mode-0 data comes from set/reset
  kColourCompare = 2,   // colour that read mode 1 looks for
  kDataRotate = 3,      // bits 0-2 rotate count, bits 3-4 function: 0 replace, 1 AND, 2 OR, 3 XOR
  kReadMapSelect = 4,   // plane that read mode 0 returns
  kMode = 5,            // bits 0-1 write mode, bit 3 read mode
  kMiscellaneous = 6,   // memory map; kept but has no effect here
  kColourDontCare = 7,  // planes that read mode 1 compares
  kBitMask = 8,         // bits written from the new data; the others come from the latches
};

// Sequencer register indexes (port 3C4h).
enum SequencerRegister : std::uint8_t {
  kMapMask = 2,  // planes that a memory write reaches
};

// Everything the adapter remembers apart from display memory; power-on is `regs = {}`.
struct EgaRegisters {
  std::uint8_t graphics_index = 0;
  std::uint8_t sequencer_index = 0;
  std::uint8_t set_reset = 0x00;
  std::uint8_t enable_set_reset = 0x00;
  std::uint8_t colour_compare = 0x00;
  std::uint8_t data_rotate = 0x00;
  std::uint8_t read_map_select = 0x00;
  std::uint8_t mode = 0x00;
  std::uint8_t miscellaneous = 0x00;
  std::uint8_t colour_dont_care = 0x0F;
  std::uint8_t bit_mask = 0xFF;
  std::uint8_t map_mask = 0x0F;
  std::uint32_t latches = 0;
  // Attribute controller: the sixteen palette registers (6-bit rgbRGB) and the border.
  std::array<std::uint8_t, 16> palette{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                       0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  std::uint8_t border = 0x00;

  bool operator==(const EgaRegisters&) const = default;
};

class Ega {
 public:
  // Bytes per plane that the CPU window at segment A000h reaches.
  static constexpr std::uint32_t kPlaneSize = 0x10000;
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 350;
  static constexpr int kBytesPerRow = 80;

  explicit Ega(AdapterKind kind);

  AdapterKind kind() const { return kind_; }
  // Whether the adapter can show 640x350 in colour, and with how many colours.
  bool HasEnhancedGraphics() const;
  int GraphicsColours() const { return kind_ == AdapterKind::kEga64K ? 4 : 16; }

  void OutWord(std::uint16_t port, std::uint16_t value);
  void OutByte(std::uint16_t port, std::uint8_t value);

  // CPU reads and writes of display memory at A000:offset.
  std::uint8_t Read(std::uint32_t offset);
  void Write(std::uint32_t offset, std::uint8_t value);

  // Register state and the default state that every drawing operation leaves behind.
  const EgaRegisters& registers() const { return regs_; }
  bool InDefaultState() const;
  void ResetRegisters();  // registers to the defaults, palette and border to the default palette
  void SetPalette(int index, std::uint8_t value);
  void SetBorder(std::uint8_t value);

  // Clears all four planes (a mode set does this).
  void ClearMemory();
  std::span<const std::uint32_t> memory() const { return memory_; }

  // Display-memory access counts, for the cost promises of the drawing routines.
  std::uint64_t reads() const { return reads_; }
  std::uint64_t writes() const { return writes_; }
  void ResetCounters() { reads_ = writes_ = 0; }
  // Goes up whenever anything visible may have changed.
  std::uint64_t generation() const { return generation_; }

 private:
  void WriteGraphics(std::uint8_t index, std::uint8_t value);

  AdapterKind kind_;
  EgaRegisters regs_;
  std::vector<std::uint32_t> memory_;
  std::uint64_t reads_ = 0;
  std::uint64_t writes_ = 0;
  std::uint64_t generation_ = 0;
};

// One byte repeated in all four planes, and a 4-bit colour as 0xFF in the planes of its bits.
constexpr std::uint32_t AllPlanes(std::uint8_t byte) { return byte * 0x01010101u; }
constexpr std::uint32_t PlanesOf(std::uint8_t colour) {
  return ((colour & 1) ? 0x000000FFu : 0) | ((colour & 2) ? 0x0000FF00u : 0) |
         ((colour & 4) ? 0x00FF0000u : 0) | ((colour & 8) ? 0xFF000000u : 0);
}

inline std::uint8_t Ega::Read(std::uint32_t offset) {
  offset &= kPlaneSize - 1;
  ++reads_;
  regs_.latches = memory_[offset];
  if ((regs_.mode & 0x08) == 0) return static_cast<std::uint8_t>(regs_.latches >> (8 * (regs_.read_map_select & 3)));
  // Read mode 1: a bit is set where the pixel matches the colour compare in every plane that
  // colour don't care selects.
  const std::uint32_t diff = (regs_.latches ^ PlanesOf(regs_.colour_compare)) & PlanesOf(regs_.colour_dont_care);
  const std::uint8_t any = static_cast<std::uint8_t>(diff | diff >> 8 | diff >> 16 | diff >> 24);
  return static_cast<std::uint8_t>(~any);
}

inline void Ega::Write(std::uint32_t offset, std::uint8_t value) {
  offset &= kPlaneSize - 1;
  ++writes_;
  ++generation_;
  const std::uint32_t latches = regs_.latches;
  std::uint32_t data;
  switch (regs_.mode & 3) {
    case 1:  // write mode 1: the latches as they are
      data = latches;
      break;
    case 2:  // write mode 2: each plane takes its colour bit across the byte
      data = PlanesOf(value & 0x0F);
      break;
    default: {  // write mode 0: rotated data, or set/reset in the planes it is enabled for
      const int rotate = regs_.data_rotate & 7;
      const std::uint8_t rotated = static_cast<std::uint8_t>((value >> rotate) | (value << ((8 - rotate) & 7)));
      const std::uint32_t enabled = PlanesOf(regs_.enable_set_reset);
      data = (AllPlanes(rotated) & ~enabled) | (PlanesOf(regs_.set_reset) & enabled);
      break;
    }
  }
  if ((regs_.mode & 3) != 1) {
    switch ((regs_.data_rotate >> 3) & 3) {
      case 1: data &= latches; break;
      case 2: data |= latches; break;
      case 3: data ^= latches; break;
      default: break;
    }
    const std::uint32_t mask = AllPlanes(regs_.bit_mask);
    data = (data & mask) | (latches & ~mask);
  }
  const std::uint32_t planes = PlanesOf(regs_.map_mask);
  memory_[offset] = (data & planes) | (memory_[offset] & ~planes);
}

}  // namespace korvanel::pc
