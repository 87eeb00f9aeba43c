// The kinds, one a file in this folder; kinds.cpp lists them.
#pragma once

#include "image/kind.hpp"

namespace korvanel::image {

const Kind& Ega16Kind();
const Kind& Vga256BlocksKind();
const Kind& Tandy16BlocksKind();
const Kind& Cga4BlocksKind();
const Kind& Cga2BlocksKind();
const Kind& Vga256ScreenKind();
const Kind& Cga4ScreenKind();
const Kind& Cga2ScreenKind();
const Kind& Tandy160ScreenKind();
const Kind& Tandy320ScreenKind();
const Kind& Text80ScreenKind();
const Kind& Text40ScreenKind();
const Kind& PaletteFileKind();

}  // namespace korvanel::image
