// Lines, rectangles and filled boxes. (Stand-ins until the real routines land.)
#include "draw/draw.hpp"

namespace korvanel::draw {

void DrawLine(pc::Pc&, std::int16_t, std::int16_t, std::int16_t, std::int16_t, LineColour) {}
void DrawBox(pc::Pc&, std::int16_t, std::int16_t, std::int16_t, std::int16_t, LineColour) {}
void FillBox(pc::Pc&, std::int16_t, std::int16_t, std::int16_t, std::int16_t, LineColour) {}

}  // namespace korvanel::draw
