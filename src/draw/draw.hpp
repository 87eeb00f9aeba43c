// The tutorial's own EGA drawing routines: text in graphics mode and lines, rectangle
// outlines and filled boxes, written straight into planar display memory through the
// graphics controller. They use no run-time service and leave the adapter's registers in
// their default state.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/pc.hpp"

namespace korvanel::draw {

// Low byte foreground, high byte background; only the low four bits of each count.
using ColourWord = std::uint16_t;
// Low byte colour, high byte the function select: 0x00 replace, 0x08 AND, 0x10 OR, 0x18 XOR.
using LineColour = std::uint16_t;

void PrintAt(pc::Pc& pc, std::int16_t row, std::int16_t column, std::string_view text,
             ColourWord colour);
void DrawLine(pc::Pc& pc, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              LineColour colour);
void DrawBox(pc::Pc& pc, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
             LineColour colour);
void FillBox(pc::Pc& pc, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
             LineColour colour);

}  // namespace korvanel::draw
