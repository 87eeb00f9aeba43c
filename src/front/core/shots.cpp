/*
 * Turns the screen into a 16-colour PNG and a text file. ShotSeries counts the waits and names the
 * shots, and Shot takes one view for both files. The picture and the text are made in memory
 * before WriteWhole opens a file, so a failed encoding leaves the path untouched. Errors travel as
 * strings, empty for success, until Shot turns one into a ProgramEnd.
 */
#include "front/core/shots.hpp"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "front/core/frame.hpp"
#include "front/core/screen_text.hpp"
#include "image/bsave_file.hpp"
#include "image/output_file.hpp"
#include "image/png_io.hpp"
#include "pc/program_end.hpp"

namespace korvanel::front {

std::vector<std::uint8_t> EncodeScreenPng(const pc::ScreenView& view, std::string& error,
                                          ShotShape shape) {
  std::vector<std::uint8_t> numbers(kFramePixels);
  RenderColourNumbers(view, std::span<std::uint8_t, kFramePixels>(numbers.data(), kFramePixels));
  // Two pixels a byte, the left one in the high four bits: eight colour numbers at a time
  // become four bytes, packed in place.
  for (std::size_t i = 0; i < kFramePixels; i += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, numbers.data() + i, 8);
    // The first pixel is the lowest byte, as a little-endian load gives it. Pixels 1, 2, 3, 4 load
    // as 0x04030201, pair up to 0x00340012, close up to 0x3412 and are stored as the bytes 12 34.
    // Numbers must stay below 16, or the shift would spill into the next pair.
    std::uint64_t pairs = (eight & 0x00FF00FF00FF00FF) << 4 | (eight >> 8 & 0x00FF00FF00FF00FF);
    pairs = (pairs | pairs >> 8) & 0x0000FFFF0000FFFF;
    const auto four = static_cast<std::uint32_t>(pairs | pairs >> 16);
    // The write ends at i/2 + 4, never past the i + 8 bytes already read, so no unread pixel is
    // overwritten.
    std::memcpy(numbers.data() + i / 2, &four, 4);
  }
  constexpr std::size_t kRowBytes = kFrameWidth / 2;
  const auto row = [&](int y) { return numbers.data() + static_cast<std::size_t>(y) * kRowBytes; };
  std::vector<const std::uint8_t*> rows;
  if (shape == ShotShape::kFourThree) {
    // A repeated row is the same pointer again, not a copy: rows 1 and 2 give 1050/960 and
    // 1750/960, both source row 1.
    for (int y = 0; y < kFourThreeHeight; ++y) rows.push_back(row(FourThreeSourceRow(y)));
  } else {
    for (int y = 0; y < kFrameHeight; ++y) rows.push_back(row(y));
  }
  std::array<Rgb, 16> palette;
  for (std::size_t i = 0; i < 16; ++i) palette[i] = EgaColour(view.palette[i]);
  image::Result<std::vector<std::uint8_t>> png =
      image::EncodePng({kFrameWidth, 4, rows, palette}, image::PngCompression::kQuick);
  if (!png) {
    error = png.error().what();
    return {};
  }
  return std::move(*png);
}

namespace {

std::string WriteWhole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  image::OutputFile file;
  std::string error = file.Open(path);
  // Each step runs only while there is no error, so a partial write is not committed and the first
  // reason is returned.
  if (error.empty()) error = file.Write(bytes);
  if (error.empty()) error = file.Commit();
  return error;
}

}  // namespace

std::string WriteScreenPng(const pc::ScreenView& view, const std::filesystem::path& path,
                           ShotShape shape) {
  std::string error;
  const std::vector<std::uint8_t> bytes = EncodeScreenPng(view, error, shape);
  if (!error.empty()) return path.string() + ": " + error;
  return WriteWhole(path, bytes);
}

std::string WriteScreenText(const pc::ScreenView& view, const std::filesystem::path& path) {
  const std::string text = ScreenText(view);
  return WriteWhole(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::string MakeShotsFolder(const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (!error) {
    const std::filesystem::file_status status = std::filesystem::status(dir, error);
    if (!error && std::filesystem::is_directory(status)) return {};
  }
  // This error can also come from a folder above; only if the path itself exists is it the one
  // that is not a folder.
  if (error == std::errc::not_a_directory) {
    std::error_code ignored;
    if (std::filesystem::exists(dir, ignored)) return "not a folder";
  }
  return "cannot make the folder: " + (error ? error.message() : std::string("it is not there"));
}

void ShotSeries::WaitBegins(pc::HostLink& pc) {
  // Counted even when no shots are taken, and before the name is made: with 4 waits before, the
  // first shot is 05.
  ++waits_seen_;
  char name[16];
  std::snprintf(name, sizeof name, "%02d", waits_seen_);
  Shot(pc, name);
}

void ShotSeries::ProgramEnds(pc::HostLink& pc) {
  Shot(pc, "end");
}

void ShotSeries::Shot(pc::HostLink& pc, const std::string& name) {
  if (!dir_) return;
  const pc::ScreenView view = pc.Screen();
  std::string error = WriteScreenPng(view, *dir_ / (name + ".png"), shape_);
  if (error.empty()) error = WriteScreenText(view, *dir_ / (name + ".txt"));
  if (!error.empty()) {
    std::fprintf(stderr, "korvanel: %s\n", error.c_str());
    throw pc::ProgramEnd{2};
  }
}

}  // namespace korvanel::front
