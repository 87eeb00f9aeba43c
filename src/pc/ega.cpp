#include "pc/ega.hpp"

#include <algorithm>

namespace korvanel::pc {

Ega::Ega(AdapterKind kind) : kind_(kind), memory_(kPlaneSize, 0) {}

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
      if (regs_.sequencer_index == kMapMask) regs_.map_mask = value & 0x0F;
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
    case kSetReset: regs_.set_reset = value & 0x0F; break;
    case kEnableSetReset: regs_.enable_set_reset = value & 0x0F; break;
    case kColourCompare: regs_.colour_compare = value & 0x0F; break;
    case kDataRotate: regs_.data_rotate = value & 0x1F; break;
    case kReadMapSelect: regs_.read_map_select = value & 0x03; break;
    case kMode: regs_.mode = value & 0x3F; break;
    case kMiscellaneous: regs_.miscellaneous = value & 0x0F; break;
    case kColourDontCare: regs_.colour_dont_care = value & 0x0F; break;
    case kBitMask: regs_.bit_mask = value; break;
    default: break;
  }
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

}  // namespace korvanel::pc
