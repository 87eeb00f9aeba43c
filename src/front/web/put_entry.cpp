// PUT tried out on the page: the composition `bax put` makes (front/core/put_screen.hpp),
// called from JavaScript a step at a time, so that no list of puts needs packing:
//   korvanel_put_background(pixels)  640x350 colour numbers (0-15), row by row; no puts yet
//   korvanel_put_screen(wait)        or the tutorial's screen at its wait 1 to 13, from the
//                                    site's pictures; 0 when the run does not reach it
//   korvanel_put_clear()             no puts, the background kept
//   korvanel_put_add(array, bytes, x, y, action)
//                                    one PUT after the others: the array as BLOAD leaves it
//                                    (an image file's data), action 0 OR, 1 AND, 2 PRESET,
//                                    3 PSET, 4 XOR
//   korvanel_put_run()               makes them: -1 when every put is made, else the index of
//                                    the one the PC refused
//   korvanel_put_pixels()            the 640x350 colour numbers after the run
//   korvanel_put_text()              why the put was refused: the PC's report and the reason
// Nothing here waits: a call returns when its work is done, also while the tutorial sleeps.
#include <emscripten.h>

#include <algorithm>
#include <string>
#include <vector>

#include "front/core/put_screen.hpp"

namespace {

using namespace korvanel;

// Where the page puts the site's pictures (web_main.cpp).
constexpr const char* kPictures = "/pc";

front::PutScreen background;
std::vector<front::BlockPut> to_put;  // in order
front::PutResult result;
std::string text;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void korvanel_put_background(const std::uint8_t* pixels) {
  std::copy_n(pixels, front::kFramePixels, background.pixels.begin());
  background.palette = image::kEgaDefaultPalette;
  to_put.clear();
}

EMSCRIPTEN_KEEPALIVE int korvanel_put_screen(int wait) {
  to_put.clear();
  pc::PcConfig config;
  config.directory = kPictures;
  front::TutorialScreen shown = front::TutorialScreenAt(config, wait);
  if (!shown.screen) {
    text = "the tutorial does not reach its wait " + std::to_string(wait);
    if (shown.end.failed_load)
      text += ": " + shown.end.failed_load->name + " cannot be used: " + shown.end.failed_load->why;
    return 0;
  }
  background = std::move(*shown.screen);
  return 1;
}

EMSCRIPTEN_KEEPALIVE void korvanel_put_clear() {
  to_put.clear();
}

EMSCRIPTEN_KEEPALIVE void korvanel_put_add(const std::uint8_t* array, int bytes, int x, int y,
                                           int action) {
  front::BlockPut put;
  put.array.assign(array, array + std::max(bytes, 0));
  put.x = static_cast<std::int16_t>(x);
  put.y = static_cast<std::int16_t>(y);
  put.action = static_cast<runtime::PutAction>(action);
  to_put.push_back(std::move(put));
}

EMSCRIPTEN_KEEPALIVE int korvanel_put_run() {
  result = front::PutBlocks(background, to_put);
  text.clear();
  if (!result.refused) return -1;
  text = result.refused->report + "; " + result.refused->why;
  return static_cast<int>(result.refused->index);
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* korvanel_put_pixels() {
  return result.screen.pixels.data();
}

EMSCRIPTEN_KEEPALIVE const char* korvanel_put_text() {
  return text.c_str();
}

}  // extern "C"
