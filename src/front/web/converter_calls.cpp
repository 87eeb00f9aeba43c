// The converter page's calls into the module: each answers with a JSON text and files that
// stay until the next call, for the page to copy out. The converter's code reports its
// failures as values and is built without exceptions; memory that runs out is the one thing
// thrown through it, and is answered here.
#include <emscripten.h>

#include <new>
#include <string>

#include "front/web/converter.hpp"
#include "front/web/try_put.hpp"

namespace {

using namespace korvanel;

front::PageAnswer answer;
front::TryPut try_put;
std::string put_text;

std::span<const std::uint8_t> Bytes(const std::uint8_t* bytes, int size) {
  return {bytes, size > 0 ? static_cast<std::size_t>(size) : 0};
}

// Try PUT's answer for a file that memory ran out on.
std::string OutOfMemory(const char* name) {
  return front::JsonObject().Text("error", std::string(name) + ": out of memory").Done();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* korvanel_convert_kinds() {
  static const std::string kinds = front::KindsForPage();
  return kinds.c_str();
}

// A BSAVE file: its first `given` bytes (all its data at least), of `size` in all.
EMSCRIPTEN_KEEPALIVE const char* korvanel_convert_read(const char* name, const std::uint8_t* bytes,
                                                       int given, int size, const char* mode,
                                                       const char* cga, int aspect, int scale) {
  front::PageReading reading;
  reading.mode = mode;
  reading.cga = cga;
  reading.aspect = aspect != 0;
  reading.scale = scale;
  try {
    answer = front::ReadForPage(name, Bytes(bytes, given),
                                size > 0 ? static_cast<std::size_t>(size) : 0, reading);
  } catch (const std::bad_alloc&) {
    answer = front::RefusedForPage(name, std::string(name) + ": out of memory");
  }
  return answer.json.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* korvanel_convert_make(const char* name, const std::uint8_t* png,
                                                       int size, const char* mode,
                                                       const char* dither, int background, int mask,
                                                       const char* fits, int aspect,
                                                       const char* cga) {
  front::PageMaking making;
  making.mode = mode;
  making.dither = dither;
  making.background = background;
  making.mask = mask != 0;
  making.fits = fits;
  making.aspect = aspect != 0;
  making.cga = cga;
  try {
    answer = front::MakeForPage(name, Bytes(png, size), making);
  } catch (const std::bad_alloc&) {
    answer = front::RefusedForPage(name, std::string(name) + ": out of memory");
  }
  return answer.json.c_str();
}

EMSCRIPTEN_KEEPALIVE int korvanel_answer_file_size(int index);

EMSCRIPTEN_KEEPALIVE const std::uint8_t* korvanel_answer_file(int index) {
  return index >= 0 && static_cast<std::size_t>(index) < answer.files.size()
             ? answer.files[static_cast<std::size_t>(index)].data()
             : nullptr;
}

EMSCRIPTEN_KEEPALIVE int korvanel_answer_file_size(int index) {
  return index >= 0 && static_cast<std::size_t>(index) < answer.files.size()
             ? static_cast<int>(answer.files[static_cast<std::size_t>(index)].size())
             : 0;
}

// Try PUT: the background, the pictures, then the composition of a list of puts, four
// integers each (picture, x, y, action).
EMSCRIPTEN_KEEPALIVE const char* korvanel_put_colour(int colour) {
  put_text = try_put.SetColour(colour);
  return put_text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* korvanel_put_screen(int wait, const char* directory) {
  put_text = try_put.SetScreen(wait, directory);
  return put_text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* korvanel_put_file(const char* name, const std::uint8_t* bytes,
                                                   int size) {
  try {
    put_text = try_put.SetFile(name, Bytes(bytes, size));
  } catch (const std::bad_alloc&) {
    put_text = OutOfMemory(name);
  }
  return put_text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* korvanel_put_picture(const char* name, const std::uint8_t* bytes,
                                                      int size, int mask) {
  try {
    put_text = try_put.AddPicture(name, Bytes(bytes, size), mask != 0);
  } catch (const std::bad_alloc&) {
    put_text = OutOfMemory(name);
  }
  return put_text.c_str();
}

EMSCRIPTEN_KEEPALIVE void korvanel_put_forget(int id) {
  try_put.Forget(id);
}

EMSCRIPTEN_KEEPALIVE const char* korvanel_put_compose(const std::int32_t* list, int count) {
  std::vector<front::PagePut> puts;
  for (int i = 0; i < count; ++i)
    puts.push_back({list[4 * i], list[4 * i + 1], list[4 * i + 2], list[4 * i + 3]});
  put_text = try_put.Compose(puts);
  return put_text.c_str();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* korvanel_put_rgba() {
  return try_put.rgba().data();
}

// The last composition's PNG, in the answer's first file.
EMSCRIPTEN_KEEPALIVE int korvanel_put_png() {
  answer = {"{}", {try_put.png()}};
  return korvanel_answer_file_size(0);
}

}  // extern "C"
