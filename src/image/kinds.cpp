#include "image/kinds/kinds.hpp"

#include <array>

#include "image/kind.hpp"

namespace korvanel::image {

std::span<const Kind* const> Kinds() {
  static const std::array<const Kind*, 13> kinds{
      &Ega16Kind(),          &Vga256BlocksKind(),   &Tandy16BlocksKind(), &Cga4BlocksKind(),
      &Cga2BlocksKind(),     &Vga256ScreenKind(),   &Cga4ScreenKind(),    &Cga2ScreenKind(),
      &Tandy160ScreenKind(), &Tandy320ScreenKind(), &Text80ScreenKind(),  &Text40ScreenKind(),
      &PaletteFileKind()};
  return kinds;
}

const Kind* FindKind(std::string_view name) {
  for (const Kind* kind : Kinds())
    if (kind->name() == name) return kind;
  return nullptr;
}

std::string KindNames() {
  std::string names;
  for (const Kind* kind : Kinds()) names += (names.empty() ? "" : ", ") + std::string(kind->name());
  return names;
}

}  // namespace korvanel::image
