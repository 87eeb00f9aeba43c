// Small helpers for the image library's tests: PNGs of any colour type and depth, files in a
// scratch directory, the shared collections of real files, and the PC's font for reading.
#pragma once

#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "image/kind.hpp"
#include "pc/fonts.hpp"

namespace korvanel::image::testing {

namespace detail {
inline void Append(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
inline void NoFlush(png_structp) {}
}  // namespace detail

// A PNG of `samples`, row by row, as many per pixel as the colour type has channels; 16-bit
// samples are written whole, 8-bit ones from their low byte. A palette PNG takes `palette`
// (RGB triples) and `alpha` (a tRNS entry per palette colour, or none).
inline std::vector<std::uint8_t> MakePng(int width, int height, int colour_type, int depth,
                                         const std::vector<std::uint16_t>& samples,
                                         const std::vector<std::uint8_t>& palette = {},
                                         const std::vector<std::uint8_t>& alpha = {}) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const std::size_t per_row = samples.size() / static_cast<std::size_t>(height);
  std::vector<std::uint8_t> bytes;
  for (std::uint16_t s : samples) {
    if (depth == 16) bytes.push_back(static_cast<std::uint8_t>(s >> 8));
    bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
  }
  std::vector<png_bytep> rows;
  const std::size_t row_bytes = per_row * (depth == 16 ? 2 : 1);
  for (int y = 0; y < height; ++y) rows.push_back(bytes.data() + y * row_bytes);
  std::vector<png_color> colours;
  for (std::size_t i = 0; i + 2 < palette.size(); i += 3)
    colours.push_back({palette[i], palette[i + 1], palette[i + 2]});
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, detail::Append, detail::NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth,
               colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!colours.empty()) png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  if (!alpha.empty())
    png_set_tRNS(png, info, const_cast<png_bytep>(alpha.data()), static_cast<int>(alpha.size()),
                 nullptr);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A scratch directory, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("korvanel-bax-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // The names of the files in it.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.push_back(entry.path().filename().string());
    return names;
  }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The cells of each row of a Markdown table whose first cell names a file in a folder
// ("owner__repo/NAME"), trimmed; the leading empty cell of "| a | b |" dropped.
inline std::vector<std::vector<std::string>> ManifestRows(const std::filesystem::path& manifest) {
  auto trim = [](const std::string& s) {
    const auto begin = s.find_first_not_of(' ');
    const auto end = s.find_last_not_of(' ');
    return begin == std::string::npos ? std::string() : s.substr(begin, end - begin + 1);
  };
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(manifest);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("| ")) continue;
    std::vector<std::string> cells;
    std::stringstream split(line.substr(1));
    for (std::string cell; std::getline(split, cell, '|');) cells.push_back(trim(cell));
    if (cells.empty() || cells[0].find('/') == std::string::npos) continue;
    rows.push_back(std::move(cells));
  }
  return rows;
}

// A shared collection of real files beside the project, or nothing when it is not there.
inline std::filesystem::path SharedCollection(const std::string& name) {
  return std::filesystem::path(KORVANEL_SOURCE_DIR) / ".." / "shared" / name;
}
// Why a test of a shared collection is skipped.
inline std::string NoSharedCollection(const std::filesystem::path& path) {
  return path.lexically_normal().string() +
         " is not there: the collections of real programs' files lie beside the source tree, "
         "not in a clone of it";
}

// Read options with the PC's 8 x 14 font, as bax reads: text screens are read only with it.
inline ReadOptions WithFont(ReadOptions options = {}) {
  options.font = pc::kFont8x14;
  return options;
}

}  // namespace korvanel::image::testing
