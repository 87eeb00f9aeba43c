// The converter page's work, in plain C++ (tested natively): what bax info and bax topng say
// and write for a BSAVE file, and what bax frompng makes of a PNG, through the same code as
// bax (front/core/image_tool.hpp). Each answer is a JSON object for the page's script and
// the files it offers for download.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "front/core/image_tool.hpp"

namespace korvanel::front {

struct PageAnswer {
  std::string json;
  std::vector<std::vector<std::uint8_t>> files;
};

// How the page reads and draws BSAVE files: bax's --mode (empty: guessed), --cga-palette
// (0, 1, 0-bright or 1-bright), --aspect and --scale.
struct PageReading {
  std::string mode;
  std::string cga = "1-bright";
  bool aspect = false;
  int scale = 1;
};

// A BSAVE file: `start` its first bytes (at least all of its data, or the whole file), and
// `size` the whole file's. The answer: {"name", "report" (bax info's), "kind", "title",
// "guessed", "forced", "screen": [w, h], "warnings", "images": [[w, h]...], "files" (the
// names topng --out-dir gives them), "basic" (the lines that load and show it)} and a PNG
// for every picture, as bax topng writes it; or {"name", "error"} and none.
PageAnswer ReadForPage(std::string_view name, std::span<const std::uint8_t> start, std::size_t size,
                       const PageReading& reading);

// How the page makes a file of a PNG: bax frompng's --mode (empty: the tutorial's kind),
// --dither, --background, --mask, --fits (empty: none), --aspect, --cga-palette.
struct PageMaking {
  std::string mode;
  std::string dither = "none";
  int background = 0;
  bool mask = false;
  std::string fits;
  bool aspect = false;
  std::string cga = "1-bright";
};

// A PNG named `name`. The answer: {"name", "file" (NAME.BAX), "mask" (NAME-MASK.BAX, when
// asked), "kind", "width", "height", "bytes", "basic"} and the file and its mask, as bax
// frompng writes them; or {"name", "error"} and none.
PageAnswer MakeForPage(std::string_view name, std::span<const std::uint8_t> png,
                       const PageMaking& making);

// The answer {"name", "error"} that ReadForPage and MakeForPage give for a file they refuse.
PageAnswer RefusedForPage(std::string_view name, std::string_view error);

// Every kind bax reads: [{"name", "title", "made" (frompng makes it), "tutorial" (the
// tutorial's, frompng's own)}...].
std::string KindsForPage();

// A JSON string of the text: quotes, backslashes and control characters escaped.
std::string JsonString(std::string_view text);
// A JSON array of JSON values, as they are.
std::string JsonArray(std::span<const std::string> values);

// A JSON object, its fields in the order added.
class JsonObject {
 public:
  JsonObject& Text(std::string_view key, std::string_view value);
  JsonObject& Number(std::string_view key, long long value);
  JsonObject& Bool(std::string_view key, bool value);
  JsonObject& Texts(std::string_view key, std::span<const std::string> values);
  JsonObject& Raw(std::string_view key, std::string_view value);  // a JSON value as it is
  std::string Done() const;

 private:
  std::string text_;
};

}  // namespace korvanel::front
