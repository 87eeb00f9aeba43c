// PUT tried out: a background drawn into the display memory of the emulated PC's 640x350
// 16-colour screen, then blocks put on it one after another by the run-time's own PutBlock,
// so that every pixel is the one the PC shows and a put the PC refuses is refused in its own
// words. `bax put` calls it, and so can the web page: nothing here reads a file or needs a
// frontend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "front/core/frame.hpp"
#include "front/core/run.hpp"
#include "image/colour_map.hpp"
#include "image/picture.hpp"
#include "pc/pc.hpp"
#include "runtime/runtime.hpp"

namespace korvanel::front {

// The 640x350 screen as colour numbers and the palette registers that show them.
struct PutScreen {
  // Colour numbers 0-15, row by row, and the palette registers' 6-bit rgbRGB values.
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kFramePixels, 0);
  image::PaletteValues palette = image::kEgaDefaultPalette;
};

// One PUT (x, y), ARRAY, ACTION.
struct BlockPut {
  // The integer array as BLOAD leaves it, from its first word: the block's width and height,
  // then its rows of plane rows. Bytes past the block are not drawn.
  std::vector<std::uint8_t> array;
  std::int16_t x = 0;
  std::int16_t y = 0;
  runtime::PutAction action = runtime::PutPset;
};

struct PutRefusal {
  std::size_t index = 0;  // which put, from 0
  std::string report;     // the PC's report, one line: "Error 05 occurred in module ..."
  std::string why;        // in plain words: "its 40x20 block does not fit on the screen at 610,0"
};

struct PutResult {
  // After every put; when one is refused, after the puts before it.
  PutScreen screen;
  std::optional<PutRefusal> refused;
};

// The background (its pixels' colour numbers taken to their low four bits) in the graphics
// mode, then the puts in order. An action outside the five is refused as the PC refuses it.
PutResult PutBlocks(const PutScreen& background, std::span<const BlockPut> puts);

// A picture of colour numbers at the screen's top left over colour 0, as PUT (0, 0) with
// PSET leaves it on a cleared screen; what lies beyond 640x350 is left out.
PutScreen ScreenFromPicture(const image::Picture& picture);

// The tutorial's first and last waits, as the headless run numbers its shots.
inline constexpr int kFirstWait = 1;
inline constexpr int kLastWait = 13;

struct TutorialScreen {
  std::optional<PutScreen> screen;  // none when the run ended before the wait
  TutorialEnd end;                  // how it ended then: its report and the file it blames
};

// The screen as the headless run shows it as wait `wait` begins (1 to 13, its shot's number):
// the tutorial run from its start on the pictures that `config` finds, every wait before it
// answered with a key. Its report, if it stops on the way, is kept in `end.console` and not
// written anywhere.
TutorialScreen TutorialScreenAt(pc::PcConfig config, int wait);

}  // namespace korvanel::front
