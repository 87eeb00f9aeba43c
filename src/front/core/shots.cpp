#include "front/core/shots.hpp"

#include <png.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "front/core/frame.hpp"
#include "pc/program_end.hpp"

namespace korvanel::front {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string Encode(std::FILE* file, std::vector<png_bytep>& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return "out of memory";
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return "out of memory";
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "libpng could not write the image";
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, kFrameWidth, static_cast<png_uint_32>(rows.size()), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return {};
}

}  // namespace

std::string WriteScreenPng(const pc::ScreenView& view, const std::filesystem::path& path,
                           ShotShape shape) {
  std::vector<std::uint8_t> rgb(kFramePixels * 3);
  ConvertFrame(view, std::span<std::uint8_t, kFramePixels * 3>(rgb.data(), rgb.size()));
  const auto row = [&](int y) {
    return rgb.data() + static_cast<std::size_t>(y) * kFrameWidth * 3;
  };
  std::vector<png_bytep> rows;
  if (shape == ShotShape::kFourThree) {
    for (int y = 0; y < kFourThreeHeight; ++y) rows.push_back(row(FourThreeSourceRow(y)));
  } else {
    for (int y = 0; y < kFrameHeight; ++y) rows.push_back(row(y));
  }
  std::filesystem::path temporary = path;
  temporary += ".part";
  std::string error;
  {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(temporary.c_str(), "wb"));
    if (!file) return "cannot write " + temporary.string();
    error = Encode(file.get(), rows);
    if (error.empty() && std::fflush(file.get()) != 0) error = "cannot write " + temporary.string();
  }
  std::error_code ec;
  if (error.empty()) {
    std::filesystem::rename(temporary, path, ec);
    if (ec) error = "cannot write " + path.string() + ": " + ec.message();
  }
  if (!error.empty()) std::filesystem::remove(temporary, ec);
  return error;
}

void ShotSeries::WaitBegins(pc::HostLink& pc) {
  ++waits_seen_;
  char name[16];
  std::snprintf(name, sizeof name, "%02d.png", waits_seen_);
  Shot(pc, name);
}

void ShotSeries::ProgramEnds(pc::HostLink& pc) {
  Shot(pc, "end.png");
}

void ShotSeries::Shot(pc::HostLink& pc, const std::string& name) {
  if (!dir_) return;
  const std::string error = WriteScreenPng(pc.Screen(), *dir_ / name, shape_);
  if (!error.empty()) {
    std::fprintf(stderr, "korvanel: %s\n", error.c_str());
    throw pc::ProgramEnd{2};
  }
}

}  // namespace korvanel::front
