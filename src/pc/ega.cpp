#include "pc/ega.hpp"

#include <algorithm>

namespace korvanel::pc {

Ega::Ega(AdapterKind kind) : kind_(kind), memory_(kPlaneSize, 0) {
  Derive();
}

bool Ega::HasEnhancedGraphics() const {
  return kind_ == AdapterKind::kEgaEnhanced || kind_ == AdapterKind::kEga64K;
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

}  // namespace korvanel::pc
