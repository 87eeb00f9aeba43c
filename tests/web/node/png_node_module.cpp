// bax's two conversions as the web page compiles them (WebAssembly, the page's libraries and
// flags), run under node with the machine's own files, for the test that holds their bytes
// against the native bax's (png_node.sh):
//   node korvanel_png_node.js frompng IN.png OUT.BAX [IN OUT]...   as `bax frompng IN OUT`
//   node korvanel_png_node.js topng IN.BAX OUT.png [IN OUT]...     as `bax topng IN OUT`
// A file that cannot be converted is reported in bax's words, and the others go on.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "front/core/tutorial_buffers.hpp"
#include "image/bsave_file.hpp"
#include "image/convert.hpp"
#include "pc/fonts.hpp"

namespace {

using namespace korvanel;

std::vector<std::uint8_t> Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw image::Error("cannot open the file");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw image::Error("cannot write " + path);
}

std::vector<std::uint8_t> FromPng(const std::vector<std::uint8_t>& png) {
  const image::Converted converted = image::PictureFromPng(png, {}).value();
  return image::ImageFileBytes(converted.picture, image::TutorialKind(), pc::kFont8x14).value();
}

// The reading bax's topng makes with no options: the PC's font, the tutorial's buffers, the
// guessed kind's own palette.
std::vector<std::uint8_t> ToPng(const std::vector<std::uint8_t>& file) {
  image::ReadOptions read;
  read.font = pc::kFont8x14;
  read.buffers = front::TutorialBuffers();
  const image::Guess guess =
      image::GuessKind(image::ParseBsave(file).value(), read, nullptr).value();
  image::ToPngOptions options;
  options.palette = guess.reading.palette;
  options.screen = guess.kind->screen();
  return image::PngFromPicture(guess.reading.images.at(0).picture, options).value();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if ((command != "frompng" && command != "topng") || argc % 2 != 0) {
    std::fprintf(stderr, "usage: korvanel_png_node frompng|topng IN OUT [IN OUT]...\n");
    return 2;
  }
  int status = 0;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string in = argv[i];
    try {
      const std::vector<std::uint8_t> bytes = Read(in);
      Write(argv[i + 1], command == "frompng" ? FromPng(bytes) : ToPng(bytes));
    } catch (const std::exception& error) {
      const std::string what = error.what();
      std::fprintf(stderr, "bax: %s\n",
                   (what.starts_with(in + ":") ? what : in + ": " + what).c_str());
      status = 1;
    }
  }
  return status;
}
