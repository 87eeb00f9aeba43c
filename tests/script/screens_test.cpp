// The screens of a full run with the tutorial's own pictures are kept in docs/screens/, made
// by the headless run itself, each with its text. This run makes them again and fails when
// any differs from its reference, pixel for pixel or character for character; the new screen
// is then written beside it as NAME.actual.png (or NAME.actual.txt), so a change to what a
// user sees or hears shows in review.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "front/core/headless.hpp"
#include "front/core/key_tokens.hpp"
#include "front/core/run.hpp"
#include "pc/pc.hpp"
#include "pc/program_end.hpp"
#include "runtime/runtime.hpp"
#include "script/screen_checks.hpp"
#include "script/tutorial.hpp"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

struct Image {
  unsigned width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// The decoded pixels of a PNG file, or nothing with `error` set.
bool ReadPng(const fs::path& path, Image& image, std::string& error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    error = png.message;
    return false;
  }
  png.format = PNG_FORMAT_RGB;
  image.width = png.width;
  image.height = png.height;
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
    error = png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ScreensTest, AFullRunShowsTheScreensKeptInDocs) {
  if (!testing::AssetsExist()) GTEST_SKIP() << "no pictures in assets/ yet";
  const fs::path reference = fs::path(KORVANEL_SOURCE_DIR) / "docs" / "screens";
  const fs::path shots =
      fs::temp_directory_path() / ("korvanel-screens-" + std::to_string(::getpid()));
  fs::remove_all(shots);
  fs::create_directories(shots);

  std::string error;
  auto keys = front::ParseKeyScript(testing::kThirteenKeys, error);
  ASSERT_TRUE(keys) << error;
  front::HeadlessHost host(std::move(*keys), shots);
  pc::PcConfig config;
  config.directory = testing::AssetDir();
  front::RunHooks hooks;
  hooks.before_run = [&](pc::Pc& machine) { host.TypeEarlyKeys(machine); };
  EXPECT_EQ(front::RunTutorial(host, config, hooks).exit_code, 0);

  std::vector<std::string> names;
  for (int wait = 1; wait <= 13; ++wait)
    names.push_back((wait < 10 ? "0" : "") + std::to_string(wait) + ".png");
  names.push_back("end.png");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Image actual, wanted;
    ASSERT_TRUE(ReadPng(shots / name, actual, error)) << error;
    const fs::path beside = reference / (fs::path(name).stem().string() + ".actual.png");
    std::error_code ec;
    fs::remove(beside, ec);
    std::string difference;
    if (!ReadPng(reference / name, wanted, error)) {
      difference = "no reference: " + error;
    } else if (actual.width != wanted.width || actual.height != wanted.height) {
      difference = "the size differs";
    } else {
      std::size_t differing = 0, first = 0;
      for (std::size_t i = 0; i < actual.rgb.size(); i += 3)
        if (actual.rgb[i] != wanted.rgb[i] || actual.rgb[i + 1] != wanted.rgb[i + 1] ||
            actual.rgb[i + 2] != wanted.rgb[i + 2])
          if (differing++ == 0) first = i / 3;
      if (differing)
        difference = std::to_string(differing) + " pixels differ, the first at (" +
                     std::to_string(first % actual.width) + ", " +
                     std::to_string(first / actual.width) + ")";
    }
    if (!difference.empty()) {
      fs::copy_file(shots / name, beside, fs::copy_options::overwrite_existing, ec);
      ADD_FAILURE() << difference << "; the new screen is in " << beside;
    }

    const std::string text_name = fs::path(name).stem().string() + ".txt";
    const fs::path text_beside = reference / (fs::path(name).stem().string() + ".actual.txt");
    fs::remove(text_beside, ec);
    const std::string actual_text = ReadText(shots / text_name);
    if (actual_text != ReadText(reference / text_name)) {
      fs::copy_file(shots / text_name, text_beside, fs::copy_options::overwrite_existing, ec);
      ADD_FAILURE() << text_name << " differs; the new text is in " << text_beside;
    }
  }
  fs::remove_all(shots);
}

}  // namespace
}  // namespace korvanel
