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
  // A read and then a write of the same value at each of `count` addresses from `offset`,
  // in order: what a loop of Read and Write does (the same memory, latches and counts),
  // with the register decisions made once for the run.
  void ReadWriteRun(std::uint32_t offset, std::uint32_t count, std::uint8_t value);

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
  void ResetCounters() {
    generation_ += writes_;  // the generation never goes back
    reads_ = writes_ = 0;
  }
  // Goes up whenever anything visible may have changed.
  std::uint64_t generation() const { return generation_ + writes_; }

 private:
  void WriteGraphics(std::uint8_t index, std::uint8_t value);
  // Works out the 32-bit plane masks of the write path once, when a register changes.
  void Derive();

  AdapterKind kind_;
  EgaRegisters regs_;
  // The write path's registers as 32-bit plane masks.
  std::uint32_t set_reset_planes_ = 0;  // set/reset colour, in the planes it is enabled for
  std::uint32_t keep_data_planes_ = 0xFFFFFFFF;  // planes whose data is the CPU byte
  std::uint32_t bit_mask_planes_ = 0xFFFFFFFF;
  std::uint32_t map_mask_planes_ = 0xFFFFFFFF;
  int write_mode_ = 0;
  int function_ = 0;
  int rotate_ = 0;
  std::vector<std::uint32_t> memory_;
  std::uint64_t reads_ = 0;
  std::uint64_t writes_ = 0;
  std::uint64_t generation_ = 0;
};

// One byte repeated in all four planes, and a 4-bit colour as 0xFF in the planes of its bits.
constexpr std::uint32_t AllPlanes(std::uint8_t byte) { return byte * 0x01010101u; }
constexpr std::uint32_t PlanesOf(std::uint8_t colour) {
  // Bit k of the colour spread to byte k: multiply the four bits apart, then fill each byte.
  const std::uint32_t bits = (colour & 0x0F) * 0x00204081u & 0x01010101u;
  return bits * 0xFF;
}

inline void Ega::OutWord(std::uint16_t port, std::uint16_t value) {
  OutByte(port, static_cast<std::uint8_t>(value & 0xFF));
  OutByte(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

inline void Ega::OutByte(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case kSequencerIndex:
      regs_.sequencer_index = value;
      break;
    case kSequencerData:
      if (regs_.sequencer_index == kMapMask) {
        regs_.map_mask = value & 0x0F;
        map_mask_planes_ = PlanesOf(regs_.map_mask);
      }
      break;
    case kGraphicsIndex:
      regs_.graphics_index = value;
      break;
    case kGraphicsData:
      WriteGraphics(regs_.graphics_index, value);
      break;
    default:
      break;  // ports of other devices, and registers nothing here depends on
  }
}

inline void Ega::WriteGraphics(std::uint8_t index, std::uint8_t value) {
  switch (index) {
    case kSetReset:
      regs_.set_reset = value & 0x0F;
      Derive();
      break;
    case kEnableSetReset:
      regs_.enable_set_reset = value & 0x0F;
      Derive();
      break;
    case kColourCompare: regs_.colour_compare = value & 0x0F; break;
    case kDataRotate:
      regs_.data_rotate = value & 0x1F;
      function_ = (regs_.data_rotate >> 3) & 3;
      rotate_ = regs_.data_rotate & 7;
      break;
    case kReadMapSelect: regs_.read_map_select = value & 0x03; break;
    case kMode:
      regs_.mode = value & 0x3F;
      write_mode_ = (regs_.mode & 3) == 3 ? 0 : regs_.mode & 3;  // the EGA has no write mode 3
      break;
    case kMiscellaneous: regs_.miscellaneous = value & 0x0F; break;
    case kColourDontCare: regs_.colour_dont_care = value & 0x0F; break;
    case kBitMask:
      regs_.bit_mask = value;
      bit_mask_planes_ = AllPlanes(value);
      break;
    default: break;
  }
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
  const std::uint32_t latches = regs_.latches;
  std::uint32_t data;
  if (write_mode_ == 1) {
    data = latches;  // write mode 1: the latches as they are
  } else {
    if (write_mode_ == 2) {
      data = PlanesOf(value & 0x0F);  // each plane takes its colour bit across the byte
    } else {  // write mode 0: rotated data, or set/reset in the planes it is enabled for
      const auto rotated = static_cast<std::uint8_t>((value >> rotate_) | (value << ((8 - rotate_) & 7)));
      data = (AllPlanes(rotated) & keep_data_planes_) | set_reset_planes_;
    }
    switch (function_) {
      case 1: data &= latches; break;
      case 2: data |= latches; break;
      case 3: data ^= latches; break;
      default: break;
    }
    data = (data & bit_mask_planes_) | (latches & ~bit_mask_planes_);
  }
  std::uint32_t& cell = memory_[offset];
  cell = (data & map_mask_planes_) | (cell & ~map_mask_planes_);
}

inline void Ega::ReadWriteRun(std::uint32_t offset, std::uint32_t count, std::uint8_t value) {
  if (count == 0) return;
  reads_ += count;
  writes_ += count;
  // The CPU data of the run, before the function combines it with each address's latches.
  std::uint32_t data = 0;
  if (write_mode_ == 2) {
    data = PlanesOf(value & 0x0F);
  } else if (write_mode_ == 0) {
    const auto rotated = static_cast<std::uint8_t>((value >> rotate_) | (value << ((8 - rotate_) & 7)));
    data = (AllPlanes(rotated) & keep_data_planes_) | set_reset_planes_;
  }
  const std::uint32_t bit_mask = write_mode_ == 1 ? 0 : bit_mask_planes_;
  const std::uint32_t map_mask = map_mask_planes_;
  const int function = write_mode_ == 1 ? 0 : function_;
  std::uint32_t* const memory = memory_.data();
  std::uint32_t latches = regs_.latches;
  auto run = [&](auto combine) {
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t a = (offset + i) & (kPlaneSize - 1);
      latches = memory[a];
      const std::uint32_t result = (combine(data, latches) & bit_mask) | (latches & ~bit_mask);
      memory[a] = (result & map_mask) | (latches & ~map_mask);
    }
  };
  switch (function) {
    case 1: run([](std::uint32_t d, std::uint32_t l) { return d & l; }); break;
    case 2: run([](std::uint32_t d, std::uint32_t l) { return d | l; }); break;
    case 3: run([](std::uint32_t d, std::uint32_t l) { return d ^ l; }); break;
    default: run([](std::uint32_t d, std::uint32_t) { return d; }); break;
  }
  regs_.latches = latches;
}

}  // namespace korvanel::pc
