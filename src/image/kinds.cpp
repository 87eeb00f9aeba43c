#include "image/kinds/kinds.hpp"

#include <array>
#include <utility>
#include <vector>

#include "image/block_kind.hpp"
#include "image/kind.hpp"
#include "image/palettes.hpp"
#include "image/screen_kind.hpp"
#include "image/text_kind.hpp"

namespace korvanel::image {

namespace {

using enum ModeColours;

// The rows are laid out by hand, a row a kind, its title under its numbers.
// clang-format off

// GET blocks of the packed-pixel modes: the width field counts bits, so many to a pixel.
// Blocks of every one of these modes with the same header take the same bytes; only their
// pixels tell them apart (the guess's part).
//   name       bits, screen   colours   what sets the mode
constexpr PackedBlockRow kPackedBlocks[] = {
    {"vga256",  {8, 320, 200}, kVga256,  "SCREEN 13",
     "256-colour GET blocks (SCREEN 13): one byte a pixel"},
    // The Tandy 1000 and PCjr (SCREEN 5, 320 x 200, and SCREEN 3).
    {"tandy16", {4, 320, 200}, kEga,     "SCREEN 5",
     "Tandy and PCjr 16-colour GET blocks (SCREEN 3 and 5): four bits a pixel"},
    {"cga4",    {2, 320, 200}, kCgaFour, "SCREEN 1",
     "CGA 4-colour GET blocks (SCREEN 1): two bits a pixel"},
    {"cga2",    {1, 640, 200}, kCgaTwo,  "SCREEN 2",
     "CGA 2-colour GET blocks (SCREEN 2): one bit a pixel"},
    // The Tandy 1000 and PCjr 640 x 200 four-colour mode; its GET arrays are sized as the
    // CGA's, so only blocks wider than the CGA's screen are its own.
    {"tandy4",  {2, 640, 200}, kCgaFour, "SCREEN 6",
     "Tandy and PCjr 4-colour GET blocks (SCREEN 6, 640x200), wider than 320",
     320, "cga4"},
};

// Dumps of a screen's memory from its start, row y in bank y % banks.
//   name               segment, screen, bits, banks, bytes from bank to bank and from row to
//                      row, the whole dump's, what sets the mode; colours
constexpr ScreenRow kScreens[] = {
    // No palette inside: the program sets its own, or the power-on one stands.
    {"vga256-screen",   {0xA000, 320, 200, 8, 1,      0, 320, 64000, "SCREEN 13"}, kVga256,
     "256-colour screen dump (SCREEN 13, A000, 64000 bytes)"},
    // The CGA's even rows in the first 8 KB and its odd rows in the second.
    {"cga4-screen",     {0xB800, 320, 200, 2, 2, 0x2000,  80, 16384, "SCREEN 1"},  kCgaFour,
     "CGA 4-colour screen dump (SCREEN 1, B800, 16384 bytes)"},
    {"cga2-screen",     {0xB800, 640, 200, 1, 2, 0x2000,  80, 16384, "SCREEN 2"},  kCgaTwo,
     "CGA 2-colour screen dump (SCREEN 2, B800, 16384 bytes)"},
    // The size and segment of the CGA's: only its pixels tell it apart.
    {"tandy160-screen", {0xB800, 160, 200, 4, 2, 0x2000,  80, 16384, "SCREEN 3"},  kEga,
     "Tandy and PCjr 160x200 16-colour screen dump (SCREEN 3, B800, 16384 bytes)"},
    // Four banks of 8 KB; their BASIC needs 32 KB of video memory for it first.
    {"tandy320-screen", {0xB800, 320, 200, 4, 4, 0x2000, 160, 32768,
                         "CLEAR , , , 32768: SCREEN 5"},                           kEga,
     "Tandy and PCjr 320x200 16-colour screen dump (SCREEN 5, B800, 32768 bytes)"},
    // The same banks, two bit planes in each pair of bytes.
    {"tandy640-screen", {0xB800, 640, 200, 2, 4, 0x2000, 160, 32768,
                         "CLEAR , , , 32768: SCREEN 6", true},                     kCgaFour,
     "Tandy and PCjr 640x200 4-colour screen dump (SCREEN 6, B800, 32768 bytes)"},
};

// Text screens: a character and an attribute a cell, 25 rows of so many columns.
constexpr TextRow kTexts[] = {
    {"text80", 80, "80x25 text screen dump (SCREEN 0, B800 or B000, 4000 bytes a page)"},
    {"text40", 40, "40x25 text screen dump (SCREEN 0, B800 or B000, 2000 bytes a page)"},
};

// clang-format on

// A kind of each row, made in place: kinds are not copied.
template <typename Family, typename Row, std::size_t N, std::size_t... I>
std::array<Family, N> KindsOf(const Row (&rows)[N], std::index_sequence<I...>) {
  return {Family(rows[I])...};
}
template <typename Family, typename Row, std::size_t N>
std::array<Family, N> KindsOf(const Row (&rows)[N]) {
  return KindsOf<Family>(rows, std::make_index_sequence<N>{});
}

}  // namespace

Error Kind::NotMadeFromPictures() const {
  return Error(std::string(name()) + " is not made from pictures");
}

Palette Kind::DefaultPalette(const CgaPalette& cga) const {
  return ModePalette(facts_.palette, cga);
}

std::span<const Kind* const> Kinds() {
  static const auto packed_blocks = KindsOf<PackedBlockKind>(kPackedBlocks);
  static const auto screens = KindsOf<ScreenKind>(kScreens);
  static const auto texts = KindsOf<TextScreenKind>(kTexts);
  static const std::vector<const Kind*> kinds = [] {
    std::vector<const Kind*> all{&Ega16Kind()};
    for (const Kind& kind : packed_blocks) all.push_back(&kind);
    for (const Kind& kind : screens) all.push_back(&kind);
    all.push_back(&Ega16PlaneKind());
    for (const Kind& kind : texts) all.push_back(&kind);
    all.push_back(&PaletteFileKind());
    return all;
  }();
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
