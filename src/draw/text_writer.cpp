// Graphics text writer. (Stand-in until the real writer lands: draws nothing.)
#include "draw/draw.hpp"

namespace korvanel::draw {

void PrintAt(pc::Pc&, std::int16_t, std::int16_t, std::string_view, ColourWord) {}

}  // namespace korvanel::draw
