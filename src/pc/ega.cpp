#include "pc/ega.hpp"

#include <algorithm>

namespace korvanel::pc {

Ega::Ega(AdapterKind kind) : kind_(kind), memory_(kPlaneSize, 0) { Derive(); }

void Ega::Derive() {
  const std::uint32_t enabled = PlanesOf(regs_.enable_set_reset);
  set_reset_planes_ = PlanesOf(regs_.set_reset) & enabled;
  keep_data_planes_ = ~enabled;
  bit_mask_planes_ = AllPlanes(regs_.bit_mask);
  map_mask_planes_ = PlanesOf(regs_.map_mask);
  write_mode_ = regs_.mode & 3;
  if (write_mode_ == 3) write_mode_ = 0;  // the EGA has no write mode 3
  function_ = (regs_.data_rotate >> 3) & 3;
  rotate_ = regs_.data_rotate & 7;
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
