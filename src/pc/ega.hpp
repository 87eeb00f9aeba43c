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
#include <type_traits>
#include <vector>

namespace korvanel::pc {

enum class AdapterKind {
  kEgaEnhanced,  // EGA, 256 KB, enhanced colour display: the machine the tutorial wants
  kEga64K,       // EGA with only 64 KB: the 640x350 mode has four colours
  kCga,          // colour graphics adapter: no 640x350 mode
  kMonochrome,   // monochrome display adapter: text only
};

// The ports of the registers below. A 16-bit write to an index port writes the index (low
// byte) and then the value (high byte) to the data port just above it.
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

// The functions that Data Rotate bits 3-4 select.
enum LogicFunction : int { kReplace = 0, kAnd = 1, kOr = 2, kXor = 3 };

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

// One byte repeated in all four planes, and a 4-bit colour as 0xFF in the planes of its bits.
constexpr std::uint32_t AllPlanes(std::uint8_t byte) {
  return byte * 0x01010101u;
}
constexpr std::uint32_t PlanesOf(std::uint8_t colour) {
  // Bit k of the colour spread to byte k: multiply the four bits apart, then fill each byte.
  const std::uint32_t bits = (colour & 0x0F) * 0x00204081u & 0x01010101u;
  return bits * 0xFF;
}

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

  // Port writes as the processor makes them; a data port write goes to the register that its
  // index port selects, through the setters below.
  void OutWord(std::uint16_t port, std::uint16_t value);
  void OutByte(std::uint16_t port, std::uint8_t value);

  // The graphics controller's and the sequencer's registers by name. Each does what a 16-bit
  // write of its index and value to the index port does, so the index port is left selecting
  // that register, and keeps the write path's plane masks current. Values are cut to the bits
  // the register has. Those that the drawing and block routines set, around and between their
  // single accesses, are inline: called out of line they make those routines measurably slower.
  void SetSetReset(std::uint8_t colour);
  void SetEnableSetReset(std::uint8_t planes);
  void SetColourCompare(std::uint8_t colour);
  void SetDataRotate(std::uint8_t value);
  void SetReadMapSelect(std::uint8_t plane);
  void SetMode(std::uint8_t value);
  void SetMiscellaneous(std::uint8_t value);
  void SetColourDontCare(std::uint8_t planes);
  void SetBitMask(std::uint8_t mask);
  void SetMapMask(std::uint8_t planes);

  // CPU reads and writes of display memory at A000:offset.
  std::uint8_t Read(std::uint32_t offset);
  void Write(std::uint32_t offset, std::uint8_t value);
  // Runs of accesses to `count` addresses from `offset`, in order, wrapping inside the window:
  // what a loop of Write (WriteRun) or of Read and then Write (ReadWriteRun) does, the same
  // memory, latches and counts, with the register decisions made once for the run. Where the
  // registers make every write store the same plane bytes, the run is a plain fill.
  void WriteRun(std::uint32_t offset, std::uint32_t count, std::uint8_t value);
  void ReadWriteRun(std::uint32_t offset, std::uint32_t count, std::uint8_t value);
  // `rows` read-modify-write runs of `count` addresses, each `stride` after the one before:
  // what ReadWriteRun of each row in turn does (a box of whole bytes).
  void ReadWriteRows(std::uint32_t offset, std::uint32_t count, std::uint32_t rows,
                     std::uint32_t stride, std::uint8_t value);
  // Whether a write stores the same plane bytes whatever the latches and memory hold: write
  // mode 0, 2 or 3 (which writes as 0), function replace, bit mask FFh, all planes enabled.
  bool WritesPlainly() const { return path_.Plain(); }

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
  // The write path in stages, on all four planes of an address at once, from the registers
  // as 32-bit plane masks. Write and the runs go through these stages, so they agree.
  struct WritePath {
    // Stage 1, from the mode, data rotate, set/reset and its enable.
    bool colour_data = false;  // write mode 2
    int rotate = 0;
    std::uint32_t set_reset = 0;           // set/reset colour, in the planes it is enabled for
    std::uint32_t keep_data = 0xFFFFFFFF;  // planes whose data is the CPU byte
    // Stage 2, from data rotate.
    int function = kReplace;
    // Stage 3, from the mode and the bit mask.
    std::uint32_t mode_bits = 0xFFFFFFFF;  // none in write mode 1, which writes the latches
    std::uint32_t bit_mask = 0xFFFFFFFF;   // the bit mask register within the mode's bits
    // Stage 4, from the sequencer's map mask.
    std::uint32_t map_mask = 0xFFFFFFFF;

    // 1. The CPU data: write mode 2 spreads the colour bits across each plane; write mode 0
    // rotates the byte and puts set/reset in the planes it is enabled for.
    std::uint32_t CpuData(std::uint8_t value) const {
      if (colour_data) return PlanesOf(value);
      const auto rotated =
          static_cast<std::uint8_t>((value >> rotate) | (value << ((8 - rotate) & 7)));
      return (AllPlanes(rotated) & keep_data) | set_reset;
    }
    // 2. The function select combines the data with the latches. A run picks the function
    // once, through WithFunction, so that its loop has no branch per address.
    template <int kFunction>
    static std::uint32_t Combine(std::uint32_t data, std::uint32_t latches) {
      if constexpr (kFunction == kAnd) return data & latches;
      if constexpr (kFunction == kOr) return data | latches;
      if constexpr (kFunction == kXor) return data ^ latches;
      return data;
    }
    template <typename Body>
    void WithFunction(Body body) const {
      switch (function) {
        case kAnd:
          body(std::integral_constant<int, kAnd>{});
          break;
        case kOr:
          body(std::integral_constant<int, kOr>{});
          break;
        case kXor:
          body(std::integral_constant<int, kXor>{});
          break;
        default:
          body(std::integral_constant<int, kReplace>{});
          break;
      }
    }
    std::uint32_t Logic(std::uint32_t data, std::uint32_t latches) const {
      std::uint32_t combined = data;
      WithFunction([&](auto f) { combined = Combine<decltype(f)::value>(data, latches); });
      return combined;
    }
    // 3. The bit mask: its bits from the combined data, the others from the latches.
    std::uint32_t BitMask(std::uint32_t data, std::uint32_t latches) const {
      return (data & bit_mask) | (latches & ~bit_mask);
    }
    // 4. The map mask: the planes it enables take the result, the others keep memory.
    std::uint32_t MapMask(std::uint32_t result, std::uint32_t memory) const {
      return (result & map_mask) | (memory & ~map_mask);
    }
    // Stages 2 to 4, for data from stage 1.
    std::uint32_t Store(std::uint32_t data, std::uint32_t latches, std::uint32_t memory) const {
      return MapMask(BitMask(Logic(data, latches), latches), memory);
    }
    // Stages 2 to 4 leave the data as it is and store it in every plane.
    bool Plain() const {
      return function == kReplace && bit_mask == 0xFFFFFFFF && map_mask == 0xFFFFFFFF;
    }
  };

  // The read path after the latch load: one plane (read mode 0), or where the pixels match
  // the colour compare (read mode 1).
  std::uint8_t ReadResult(std::uint32_t latches) const;
  void WriteGraphics(std::uint8_t index, std::uint8_t value);
  // The plane masks of the write path from the registers they come from.
  void DeriveSetReset();  // set/reset and its enable
  void DeriveFunction();  // data rotate: rotate count and function select
  void DeriveMode();      // write mode, and with it the bit mask
  void DeriveBitMask();
  void DeriveMapMask();
  void Derive();  // all of them
  // Calls `body(first, n)` for the one or two stretches of memory that `count` addresses
  // (at most a window's worth) from `offset` cover.
  template <typename Body>
  void ForSpans(std::uint32_t offset, std::uint32_t count, Body body);

  AdapterKind kind_;
  EgaRegisters regs_;
  WritePath path_;
  std::vector<std::uint32_t> memory_;
  std::uint64_t reads_ = 0;
  std::uint64_t writes_ = 0;
  std::uint64_t generation_ = 0;
};

inline void Ega::SetSetReset(std::uint8_t colour) {
  regs_.graphics_index = kSetReset;
  regs_.set_reset = colour & 0x0F;
  DeriveSetReset();
}

inline void Ega::SetEnableSetReset(std::uint8_t planes) {
  regs_.graphics_index = kEnableSetReset;
  regs_.enable_set_reset = planes & 0x0F;
  DeriveSetReset();
}

inline void Ega::SetDataRotate(std::uint8_t value) {
  regs_.graphics_index = kDataRotate;
  regs_.data_rotate = value & 0x1F;
  DeriveFunction();
}

inline void Ega::SetReadMapSelect(std::uint8_t plane) {
  regs_.graphics_index = kReadMapSelect;
  regs_.read_map_select = plane & 0x03;
}

inline void Ega::SetMode(std::uint8_t value) {
  regs_.graphics_index = kMode;
  regs_.mode = value & 0x3F;
  DeriveMode();
}

inline void Ega::SetColourDontCare(std::uint8_t planes) {
  regs_.graphics_index = kColourDontCare;
  regs_.colour_dont_care = planes & 0x0F;
}

inline void Ega::SetBitMask(std::uint8_t mask) {
  regs_.graphics_index = kBitMask;
  regs_.bit_mask = mask;
  DeriveBitMask();
}

inline void Ega::SetMapMask(std::uint8_t planes) {
  regs_.sequencer_index = kMapMask;
  regs_.map_mask = planes & 0x0F;
  DeriveMapMask();
}

inline void Ega::DeriveSetReset() {
  const std::uint32_t enabled = PlanesOf(regs_.enable_set_reset);
  path_.set_reset = PlanesOf(regs_.set_reset) & enabled;
  path_.keep_data = ~enabled;
}

inline void Ega::DeriveFunction() {
  path_.function = (regs_.data_rotate >> 3) & 3;
  path_.rotate = regs_.data_rotate & 7;
}

inline void Ega::DeriveMode() {
  const int write_mode = regs_.mode & 3;  // the EGA has no write mode 3: it writes as mode 0
  path_.colour_data = write_mode == 2;
  path_.mode_bits = write_mode == 1 ? 0 : 0xFFFFFFFF;
  DeriveBitMask();
}

inline void Ega::DeriveBitMask() {
  path_.bit_mask = AllPlanes(regs_.bit_mask) & path_.mode_bits;
}

inline void Ega::DeriveMapMask() {
  path_.map_mask = PlanesOf(regs_.map_mask);
}

inline std::uint8_t Ega::Read(std::uint32_t offset) {
  ++reads_;
  regs_.latches = memory_[offset & (kPlaneSize - 1)];
  return ReadResult(regs_.latches);
}

inline std::uint8_t Ega::ReadResult(std::uint32_t latches) const {
  if ((regs_.mode & 0x08) == 0) {
    return static_cast<std::uint8_t>(latches >> (8 * (regs_.read_map_select & 3)));
  }
  // A bit is set where the pixel matches the colour compare in every plane that colour
  // don't care selects.
  const std::uint32_t diff =
      (latches ^ PlanesOf(regs_.colour_compare)) & PlanesOf(regs_.colour_dont_care);
  const auto any = static_cast<std::uint8_t>(diff | diff >> 8 | diff >> 16 | diff >> 24);
  return static_cast<std::uint8_t>(~any);
}

inline void Ega::Write(std::uint32_t offset, std::uint8_t value) {
  ++writes_;
  std::uint32_t& cell = memory_[offset & (kPlaneSize - 1)];
  cell = path_.Store(path_.CpuData(value), regs_.latches, cell);
}

}  // namespace korvanel::pc
