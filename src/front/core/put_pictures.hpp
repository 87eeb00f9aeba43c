// What `bax put` and the converter page's Try PUT make of files around the composition
// (put_screen.hpp): the 16-colour blocks put, read from image files; backgrounds read from an
// image file or a PNG; the finished screen as a PNG; the BASIC lines that do the same. From
// bytes in memory: reading the files is the callers'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "front/core/put_screen.hpp"
#include "image/bsave_file.hpp"
#include "image/kind.hpp"

namespace korvanel::front {

// PUT's actions as bax put's --action names them and as the PUT statement writes them.
struct PutActionName {
  std::string_view word;     // "pset"
  std::string_view keyword;  // "PSET"
  runtime::PutAction code;
};
inline constexpr PutActionName kPutActions[] = {{"pset", "PSET", runtime::PutPset},
                                                {"preset", "PRESET", runtime::PutPreset},
                                                {"and", "AND", runtime::PutAnd},
                                                {"or", "OR", runtime::PutOr},
                                                {"xor", "XOR", runtime::PutXor}};
// The action of that word; nullptr if none.
const PutActionName* FindPutAction(std::string_view word);
// The name of an action code; nullptr for none of the five.
const PutActionName* PutActionOf(runtime::PutAction code);

// A 16-colour block read from an image file.
struct PutPicture {
  image::BsaveFile file;
  image::Image first;                 // its first block
  std::vector<std::string> warnings;  // the reading's, as topng says them
  // The integer array the block is loaded into: as long as the file's data or the block, the
  // longer (the array its DIM line makes), zero beyond what the file holds.
  std::vector<std::uint8_t> Array() const;
};

// The file of that name read as the kind it is (or `forced`), kept only when it holds a
// 16-colour block, the blocks PUT takes on the EGA's 640x350 screen. Error, leading with the
// name, for one of another kind (saying whose screen it belongs to) or none.
image::Result<PutPicture> ReadPutPicture(std::string_view name, const image::BsaveFile& file,
                                         const image::Kind* forced = nullptr);

struct PutBackground {
  PutScreen screen;
  std::optional<PutPicture> block;  // when it is an image file's block, put at 0,0
};

// A background file's bytes: an image file of a 16-colour block no larger than the screen,
// or a PNG made into the 16 colours as frompng makes it (at the top left, transparent parts
// over colour 0). Error leading with the name.
image::Result<PutBackground> ReadPutBackground(std::string_view name,
                                               std::span<const std::uint8_t> bytes,
                                               const image::Kind* forced = nullptr);

// The screen as `bax put` writes it: a 640x350 PNG of its colour numbers, in the colours its
// palette registers give them.
image::Result<std::vector<std::uint8_t>> PutScreenPng(const PutScreen& screen);

// What the background is, for the BASIC lines: the tutorial's screen at a wait, a colour, an
// image file's block (a PutPicture's array of `array_bytes`) or a PNG, by its file.
struct BackgroundSource {
  std::optional<int> wait;
  std::optional<int> colour;
  std::string file;
  std::size_t array_bytes = 0;  // 0: the file is a PNG
};

// One put of the BASIC lines: the file as named (files of one name in different folders
// are different arrays), the bytes of its array, where and how.
struct NamedPut {
  std::string file;
  std::size_t array_bytes = 0;
  std::int16_t x = 0, y = 0;
  runtime::PutAction action = runtime::PutPset;
};

// The BASIC lines of the whole composition, each ending in a line end: SCREEN 9, the
// palette where the background's differs, DIM and BLOAD of one array a file, the
// background, the PUTs in order.
std::string PutBasicLines(const BackgroundSource& background, const image::PaletteValues& palette,
                          std::span<const NamedPut> puts);

}  // namespace korvanel::front
