// BSAVE files saved by public programs (../shared/realworld-bsave, absent from a user's clone):
// each loads into a buffer of its size, and each whole 16-colour block that fits the screen
// puts and captures back the same pixels, aligned and not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/program_end.hpp"
#include "runtime/runtime.hpp"
#include "support/null_host.hpp"

namespace korvanel::runtime {
namespace {

namespace fs = std::filesystem;

fs::path RealWorldDir() {
  if (const char* dir = std::getenv("KORVANEL_REALWORLD_BSAVE")) return dir;
  return fs::path(KORVANEL_SOURCE_DIR) / ".." / "shared" / "realworld-bsave";
}

std::vector<fs::path> RealWorldFiles() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(RealWorldDir(), ec)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ImageRealWorldTest, EveryFileLoadsAndEveryWholeBlockRoundTrips) {
  const auto files = RealWorldFiles();
  if (files.empty())
    GTEST_SKIP() << "no BSAVE files in " << RealWorldDir().lexically_normal().string()
                 << ": the collection of real programs' files lies beside the source tree, "
                    "not in a clone of it (or name one with KORVANEL_REALWORLD_BSAVE)";
  int round_trips = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    ASSERT_GE(file.size(), 7u);
    const std::size_t length = file[5] | file[6] << 8;

    testing::NullHost host;
    pc::PcConfig config;
    config.directory = path.parent_path();
    config.stdout_is_console = true;
    pc::Pc machine(config, host);
    Runtime rt(machine);
    ImageBuffer buffer((length + 1) / 2);
    try {
      // The name as DOS programs wrote it, in any case: the folding finds it.
      std::string name = path.filename().string();
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      rt.LoadImageFile(name, buffer);
    } catch (const pc::ProgramEnd&) {
      ADD_FAILURE() << "load failed: " << machine.console_transcript();
      continue;
    }
    ASSERT_TRUE(std::equal(file.begin() + 7, file.begin() + 7 + static_cast<long>(length),
                           buffer.bytes().begin()));

    if (length < 4) continue;
    const int width = buffer.word(0), height = buffer.word(1);
    const std::size_t plane_row = static_cast<std::size_t>(width + 7) / 8;
    const std::size_t size = 4 + static_cast<std::size_t>(height) * 4 * plane_row;
    if (width == 0 || height == 0 || width > 640 || height > 350 || size > length) continue;
    rt.SetMode(9);
    for (const int x : {0, 3}) {
      if (x + width > 640) continue;
      rt.PutBlock(static_cast<std::int16_t>(x), 0, buffer, PutPset);
      ImageBuffer back(buffer.words());
      rt.GetBlock(static_cast<std::int16_t>(x), 0, static_cast<std::int16_t>(x + width - 1),
                  static_cast<std::int16_t>(height - 1), back);
      // The same bytes, but for the pad bits beyond the width, which the capture clears.
      const auto pad = static_cast<std::uint8_t>(width % 8 ? 0xFF << (8 - width % 8) : 0xFF);
      int wrong = 0;
      for (std::size_t i = 4; i < size; ++i) {
        const bool last = (i - 4) % plane_row == plane_row - 1;
        const std::uint8_t want = last ? buffer.bytes()[i] & pad : buffer.bytes()[i];
        if (back.bytes()[i] != want && ++wrong <= 3) ADD_FAILURE() << "x " << x << " byte " << i;
      }
    }
    ++round_trips;
  }
  EXPECT_GT(round_trips, 0);
}

}  // namespace
}  // namespace korvanel::runtime
