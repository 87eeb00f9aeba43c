// The kinds whose reading is their own, one a file in this folder; the table of kinds.cpp
// lists them with the rest.
#pragma once

#include "image/kind.hpp"

namespace korvanel::image {

const Kind& Ega16Kind();
const Kind& Ega16PlaneKind();
const Kind& PaletteFileKind();

}  // namespace korvanel::image
