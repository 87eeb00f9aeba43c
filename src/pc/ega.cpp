// The adapter's port writes, the runs of accesses and the default state. The single reads and
// writes, and the setters that the drawing routines call beside them, are inline in the
// header.
#include "pc/ega.hpp"

#include <algorithm>
#include <cstring>

namespace korvanel::pc {

namespace {

// One value in `n` addresses; the same byte in all four planes (a clear, colour 15) is a
// byte fill, which the C library does fastest.
void Fill(std::uint32_t* cells, std::uint32_t n, std::uint32_t value) {
  if (value == AllPlanes(static_cast<std::uint8_t>(value))) {
    std::memset(cells, static_cast<std::uint8_t>(value), std::size_t{n} * sizeof *cells);
  } else {
    std::fill_n(cells, n, value);
  }
}

}  // namespace

Ega::Ega(AdapterKind kind) : kind_(kind), memory_(kPlaneSize, 0) {
  Derive();
}

bool Ega::HasEnhancedGraphics() const {
  return kind_ == AdapterKind::kEgaEnhanced || kind_ == AdapterKind::kEga64K;
}

void Ega::OutWord(std::uint16_t port, std::uint16_t value) {
  OutByte(port, static_cast<std::uint8_t>(value & 0xFF));
  OutByte(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

void Ega::OutByte(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case kSequencerIndex:
      regs_.sequencer_index = value;
      break;
    case kSequencerData:
      if (regs_.sequencer_index == kMapMask) SetMapMask(value);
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

void Ega::WriteGraphics(std::uint8_t index, std::uint8_t value) {
  switch (index) {
    case kSetReset:
      SetSetReset(value);
      break;
    case kEnableSetReset:
      SetEnableSetReset(value);
      break;
    case kColourCompare:
      SetColourCompare(value);
      break;
    case kDataRotate:
      SetDataRotate(value);
      break;
    case kReadMapSelect:
      SetReadMapSelect(value);
      break;
    case kMode:
      SetMode(value);
      break;
    case kMiscellaneous:
      SetMiscellaneous(value);
      break;
    case kColourDontCare:
      SetColourDontCare(value);
      break;
    case kBitMask:
      SetBitMask(value);
      break;
    default:
      break;
  }
}

void Ega::SetColourCompare(std::uint8_t colour) {
  regs_.graphics_index = kColourCompare;
  regs_.colour_compare = colour & 0x0F;
}

void Ega::SetMiscellaneous(std::uint8_t value) {
  regs_.graphics_index = kMiscellaneous;
  regs_.miscellaneous = value & 0x0F;
}

void Ega::Derive() {
  DeriveSetReset();
  DeriveFunction();
  DeriveMode();
  DeriveMapMask();
}

bool Ega::InDefaultState() const {
  return regs_.map_mask == 0x0F && regs_.enable_set_reset == 0 && regs_.colour_compare == 0 &&
         regs_.data_rotate == 0 && regs_.colour_dont_care == 0x0F && regs_.bit_mask == 0xFF &&
         regs_.mode == 0;
}

void Ega::ResetRegisters() {
  const std::uint32_t latches = regs_.latches;
  regs_ = {};
  regs_.latches = latches;
  Derive();
  ++generation_;
}

void Ega::SetPalette(int index, std::uint8_t value) {
  regs_.palette[static_cast<std::size_t>(index & 15)] = value & 0x3F;
  ++generation_;
}

void Ega::SetBorder(std::uint8_t value) {
  regs_.border = value & 0x3F;
  ++generation_;
}

void Ega::ClearMemory() {
  std::fill(memory_.begin(), memory_.end(), 0u);
  ++generation_;
}

template <typename Body>
void Ega::ForSpans(std::uint32_t offset, std::uint32_t count, Body body) {
  offset &= kPlaneSize - 1;
  const std::uint32_t head = count < kPlaneSize - offset ? count : kPlaneSize - offset;
  body(memory_.data() + offset, head);
  if (count > head) body(memory_.data(), count - head);
}

void Ega::WriteRun(std::uint32_t offset, std::uint32_t count, std::uint8_t value) {
  writes_ += count;
  // With no reads between, the latches stay, so every address is offered the same data; a
  // second write of it to an address changes nothing, so one window's worth is enough.
  const WritePath path = path_;
  const std::uint32_t latches = regs_.latches;
  const std::uint32_t data = path.BitMask(path.Logic(path.CpuData(value), latches), latches);
  if (count > kPlaneSize) count = kPlaneSize;
  ForSpans(offset, count, [&](std::uint32_t* cells, std::uint32_t n) {
    if (path.map_mask == 0xFFFFFFFF) {
      Fill(cells, n, data);
    } else {
      for (std::uint32_t i = 0; i < n; ++i) cells[i] = path.MapMask(data, cells[i]);
    }
  });
}

void Ega::ReadWriteRun(std::uint32_t offset, std::uint32_t count, std::uint8_t value) {
  if (count > kPlaneSize) {
    // Addresses come round again and read what the run wrote there: one access at a time.
    for (std::uint32_t i = 0; i < count; ++i) {
      Read(offset + i);
      Write(offset + i, value);
    }
    return;
  }
  ReadWriteRows(offset, count, 1, count, value);
}

void Ega::ReadWriteRows(std::uint32_t offset, std::uint32_t count, std::uint32_t rows,
                        std::uint32_t stride, std::uint8_t value) {
  if (count == 0 || rows == 0) return;
  if (stride < count || std::uint64_t{stride} * (rows - 1) + count > kPlaneSize) {
    // Rows that overlap, or that come round the window onto each other: a row at a time.
    for (std::uint32_t row = 0; row < rows; ++row)
      ReadWriteRun(offset + row * stride, count, value);
    return;
  }
  reads_ += std::uint64_t{count} * rows;
  writes_ += std::uint64_t{count} * rows;
  const WritePath path = path_;
  const std::uint32_t data = path.CpuData(value);
  // Each address is read once, before its write: the latches end holding the last one as it
  // was.
  regs_.latches = memory_[(offset + stride * (rows - 1) + count - 1) & (kPlaneSize - 1)];
  auto each_row = [&](auto store) {
    for (std::uint32_t row = 0; row < rows; ++row) ForSpans(offset + row * stride, count, store);
  };
  if (path.Plain()) {
    const std::uint32_t fill = path.Store(data, 0, 0);  // the same whatever latches and memory
    each_row([&](std::uint32_t* cells, std::uint32_t n) { Fill(cells, n, fill); });
    return;
  }
  path.WithFunction([&](auto function) {
    each_row([&](std::uint32_t* cells, std::uint32_t n) {
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t latches = cells[i];
        const std::uint32_t combined = WritePath::Combine<decltype(function)::value>(data, latches);
        cells[i] = path.MapMask(path.BitMask(combined, latches), latches);
      }
    });
  });
}

}  // namespace korvanel::pc
