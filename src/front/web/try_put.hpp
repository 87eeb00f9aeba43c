// The converter page's Try PUT, in plain C++ (tested natively): a background and pictures
// kept between calls, and the composition made by `bax put`'s own code (front/core's
// PutBlocks and its readers), so that the page's screen and PNG are bax put's to the byte.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "front/core/put_pictures.hpp"
#include "front/core/put_screen.hpp"
#include "front/web/converter.hpp"

namespace korvanel::front {

// One put the page asks for: a picture by its number, where, and PUT's action code.
struct PagePut {
  int picture = 0;
  int x = 0, y = 0;
  int action = runtime::PutPset;
};

class TryPut {
 public:
  // The background, each answering {"background": words for it} or {"error"}: a colour
  // number 0-15; the tutorial's screen at its wait 1-13 from the pictures in `directory`; an
  // image file's block or a PNG.
  std::string SetColour(int colour);
  std::string SetScreen(int wait, std::string_view directory);
  std::string SetFile(std::string_view name, std::span<const std::uint8_t> bytes);

  // A picture to put: an image file of a 16-colour block, or a PNG made into one as bax
  // frompng makes it (with `mask`, its AND mask too, as a picture of its own before it).
  // Answers {"pictures": [{"id", "name", "width", "height", "bytes"}...], "warnings"} or
  // {"error"}.
  std::string AddPicture(std::string_view name, std::span<const std::uint8_t> bytes, bool mask);
  void Forget(int id);

  // The background, then the puts in order. Answers {"refused": null or {"index", "report",
  // "why"}, "basic": the BASIC lines}; the screen after the puts (before the one refused)
  // is then in rgba() and png() gives it as bax put writes it.
  std::string Compose(std::span<const PagePut> puts);
  // The last composition: 640x350 pixels, 4 bytes each (red, green, blue, 255), by rows.
  const std::vector<std::uint8_t>& rgba() const { return rgba_; }
  std::vector<std::uint8_t> png() const;

 private:
  struct Kept {
    std::string file;  // as the BASIC lines name it
    PutPicture picture;
    std::vector<std::uint8_t> array;
  };
  std::string Background(std::string words, BackgroundSource source, PutScreen screen);
  // Compose's parts around the PC's run (try_put_runs.cpp, built with exceptions: a PC's
  // run ends with one): the puts of kept pictures, or an answer {"error"} for one that is
  // not kept; the answer for the composition made.
  std::optional<std::string> Puts(std::span<const PagePut> puts, std::vector<BlockPut>& blocks,
                                  std::vector<NamedPut>& named) const;
  std::string Composed(std::span<const NamedPut> named);
  int Keep(std::string file, PutPicture picture);

  PutScreen background_;
  BackgroundSource source_{std::nullopt, 0, {}, 0};
  std::map<int, Kept> pictures_;
  int next_id_ = 1;
  PutResult result_;
  std::vector<std::uint8_t> rgba_ = std::vector<std::uint8_t>(kFramePixels * 4, 0);
};

}  // namespace korvanel::front
