#include "front/core/shots.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "front/core/frame.hpp"
#include "image/output_file.hpp"
#include "pc/program_end.hpp"

namespace korvanel::front {

namespace {

// The screens are mostly wide runs of one colour: unfiltered rows at a low zlib level come
// out smaller than the RGB shots at libpng's defaults did, for a small part of their time.
constexpr int kCompressionLevel = 2;

// libpng reports a failure by calling back and never returning: the message is kept here
// (libpng prints nothing of its own) and the callback jumps back to the setjmp in Encode.
struct Encoding {
  std::vector<std::uint8_t>* bytes = nullptr;
  char message[160] = "";
};

void OnError(png_structp png, png_const_charp message) {
  auto* encoding = static_cast<Encoding*>(png_get_error_ptr(png));
  std::snprintf(encoding->message, sizeof encoding->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void Append(png_structp png, png_bytep data, png_size_t size) {
  auto* encoding = static_cast<Encoding*>(png_get_io_ptr(png));
  encoding->bytes->insert(encoding->bytes->end(), data, data + size);
}

void Flush(png_structp) {}

// Holds only plain locals, so the jump back skips no destructor.
bool Encode(png_structp png, png_infop info, png_colorp palette, png_bytepp rows,
            png_uint_32 height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, kFrameWidth, height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 16);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, kCompressionLevel);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

struct WriteStruct {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~WriteStruct() { png_destroy_write_struct(&png, &info); }
};

}  // namespace

std::vector<std::uint8_t> EncodeScreenPng(const pc::ScreenView& view, std::string& error,
                                          ShotShape shape) {
  std::vector<std::uint8_t> numbers(kFramePixels);
  RenderColourNumbers(view, std::span<std::uint8_t, kFramePixels>(numbers.data(), kFramePixels));
  // Two pixels a byte, the left one in the high four bits: eight colour numbers at a time
  // become four bytes, packed in place.
  for (std::size_t i = 0; i < kFramePixels; i += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, numbers.data() + i, 8);
    std::uint64_t pairs = (eight & 0x00FF00FF00FF00FF) << 4 | (eight >> 8 & 0x00FF00FF00FF00FF);
    pairs = (pairs | pairs >> 8) & 0x0000FFFF0000FFFF;
    const auto four = static_cast<std::uint32_t>(pairs | pairs >> 16);
    std::memcpy(numbers.data() + i / 2, &four, 4);
  }
  constexpr std::size_t kRowBytes = kFrameWidth / 2;
  const auto row = [&](int y) { return numbers.data() + static_cast<std::size_t>(y) * kRowBytes; };
  std::vector<png_bytep> rows;
  if (shape == ShotShape::kFourThree) {
    for (int y = 0; y < kFourThreeHeight; ++y) rows.push_back(row(FourThreeSourceRow(y)));
  } else {
    for (int y = 0; y < kFrameHeight; ++y) rows.push_back(row(y));
  }
  png_color palette[16];
  for (std::size_t i = 0; i < 16; ++i) {
    const Rgb c = EgaColour(view.palette[i]);
    palette[i] = {c.r, c.g, c.b};
  }

  std::vector<std::uint8_t> bytes;
  bytes.reserve(32 << 10);
  Encoding encoding;
  encoding.bytes = &bytes;
  WriteStruct write;
  write.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoding, OnError, OnWarning);
  if (write.png != nullptr) write.info = png_create_info_struct(write.png);
  if (write.info == nullptr) {
    error = "out of memory";
    return {};
  }
  png_set_write_fn(write.png, &encoding, Append, Flush);
  if (!Encode(write.png, write.info, palette, rows.data(), static_cast<png_uint_32>(rows.size()))) {
    error = std::string("cannot encode the PNG: ") + encoding.message;
    return {};
  }
  return bytes;
}

std::string WriteScreenPng(const pc::ScreenView& view, const std::filesystem::path& path,
                           ShotShape shape) {
  std::string error;
  const std::vector<std::uint8_t> bytes = EncodeScreenPng(view, error, shape);
  if (!error.empty()) return path.string() + ": " + error;
  image::OutputFile file;
  error = file.Open(path);
  if (error.empty()) error = file.Write(bytes);
  if (error.empty()) error = file.Commit();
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
