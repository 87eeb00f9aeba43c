// Shots: palette PNGs that hold exactly the screen's colours, written by runs that share a
// folder without getting in each other's way, and a full disk reported once, by name.
#include "front/core/shots.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "front/core/frame.hpp"
#include "pc/pc.hpp"
#include "support/null_host.hpp"
#include "support/scratch_dir.hpp"

// Passed to posix_spawn, so the program runs in the test's own environment.
extern char** environ;

namespace korvanel::front {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// The decoded RGB pixels of a PNG, or nothing with `error` set.
std::vector<std::uint8_t> DecodeRgb(std::span<const std::uint8_t> png_bytes, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png_bytes.data(), png_bytes.size())) {
    error = image.message;
    return {};
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // A wrong size is noted but the decoding goes on; that is in bounds because the buffer was sized
  // from the image itself.
  if (image.width != kFrameWidth || image.height != kFrameHeight) error = "not 640x350";
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) error = image.message;
  return rgb;
}

// A file that cannot be opened gives no bytes, which DecodeRgb then reports as an error.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ShotsTest, AShotIsAPaletteImageOfExactlyTheScreensColours) {
  testing::NullHost host;
  pc::Pc machine(pc::PcConfig{}, host);
  // Text mode, every character in every attribute.
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c)
      machine.text().Put(
          r, c,
          {static_cast<std::uint8_t>(r * 80 + c), static_cast<std::uint8_t>((r * 80 + c) * 7)});
  // The cells above are numbered n = r * 80 + c, and both bytes wrap at 256. As 7 is odd, the
  // attributes also run through all 256 values: cell 37 has character 37 and attribute 259 - 256 =
  // 3.
  std::vector<pc::ScreenView> views{machine.Screen()};
  // Graphics: random planes, a palette with colours twice and in another order, and a plane
  // left out of the picture.
  std::vector<std::uint32_t> planes(kFramePixels / 8);
  // The fixed seed gives the same planes on each run, so a failure can be repeated.
  std::mt19937 random(11);
  for (std::uint32_t& word : planes) word = static_cast<std::uint32_t>(random());
  pc::ScreenView graphics;
  graphics.graphics = true;
  graphics.planes = planes;
  for (std::size_t i = 0; i < 16; ++i)
    graphics.palette[i] = static_cast<std::uint8_t>((i * 29 + 5) % 64);
  // Entry 9 would have been 266 % 64 = 10 and now repeats entry 3, which is 92 % 64 = 28. Two
  // colour numbers with one colour must still decode to the right pixels.
  graphics.palette[9] = graphics.palette[3];
  views.push_back(graphics);
  // 0x0B has bit 2 clear. The view pushed before is a copy and keeps its own mask.
  graphics.plane_mask = 0x0B;
  views.push_back(graphics);

  for (const pc::ScreenView& view : views) {
    SCOPED_TRACE(view.graphics ? "graphics, planes " + std::to_string(view.plane_mask) : "text");
    std::string error;
    const std::vector<std::uint8_t> png = EncodeScreenPng(view, error);
    ASSERT_EQ(error, "");
    // IHDR: 4 bits a pixel, colour type 3 (palette); PLTE of 16 colours follows.
    ASSERT_GT(png.size(), 41u);
    EXPECT_EQ(png[24], 4);
    EXPECT_EQ(png[25], PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(std::string(png.begin() + 37, png.begin() + 41), "PLTE");
    EXPECT_EQ(png[36], 48);  // its length: 16 x 3
    std::vector<std::uint8_t> wanted(kFramePixels * 3);
    // ConvertFrame gives the pixels to expect, so the test holds the encoder to the same colours
    // as the frame.
    ConvertFrame(view, std::span<std::uint8_t, kFramePixels * 3>(wanted.data(), wanted.size()));
    const std::vector<std::uint8_t> decoded = DecodeRgb(png, error);
    ASSERT_EQ(error, "");
    // Compared inside EXPECT_TRUE so that a failure does not print two lists of 672,000 bytes.
    EXPECT_TRUE(decoded == wanted) << "the decoded pixels differ from the frame";
  }
}

// Runs build/korvanel with `args`; standard error goes to `err`. Returns the exit status.
int RunKorvanel(const std::vector<std::string>& args, const fs::path& err,
                pid_t* started = nullptr) {
  // With `started` null this waits for the program to end; otherwise it stores the process number
  // and returns at once, and the caller must pass that number to Wait. A failed start, or an end
  // by a signal, gives -1.
  const std::string program = std::string(KORVANEL_BINARY_DIR) + "/korvanel";
  // posix_spawn wants pointers to non-const char. They point into `program` and `args`, which both
  // outlive the call.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  // posix_spawn returns its error number instead of setting errno, so anything but 0 means that no
  // program was started.
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  if (started != nullptr) {
    *started = pid;
    // Here 0 says only that the program was started; its exit status comes from Wait.
    return 0;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Call it once for each run: waiting collects the child, and its number is no longer valid
// afterwards.
int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The real pictures are used when they are there, and the test data otherwise, so the runs do not
// depend on the assets.
fs::path Pictures() {
  const fs::path assets = fs::path(KORVANEL_SOURCE_DIR) / "assets";
  if (fs::exists(assets / "KORVANEL.BAX")) return assets;
  return fs::path(KORVANEL_TEST_DATA) / "script";
}

// Each shot and its text, in the order they are written (which is also their names' order).
std::vector<std::string> ShotNames() {
  std::vector<std::string> names;
  for (int wait = 1; wait <= 14; ++wait) {
    // Single digits are padded so that sorting by name keeps the order of the waits: "09" comes
    // before "10", and "end" after every number.
    const std::string stem = wait == 14 ? "end" : (wait < 10 ? "0" : "") + std::to_string(wait);
    names.push_back(stem + ".png");
    names.push_back(stem + ".txt");
  }
  return names;
}

bool IsText(const std::string& name) {
  return name.ends_with(".txt");
}

std::string ReadText(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

TEST(ShotsTest, RunsSharingAShotsFolderEachWriteEveryShotWhole) {
  ScratchDir dir("shared-shots");
  // "--shots" comes last because each run adds its own folder as the next argument.
  const std::vector<std::string> keys{
      "--headless", "--dir", Pictures().string(), "--keys", "a b c d e f g h i j k l m", "--shots"};
  // One run alone, to compare with.
  std::vector<std::string> alone = keys;
  alone.push_back((dir / "alone").string());
  fs::create_directory(dir / "alone");
  ASSERT_EQ(RunKorvanel(alone, dir / "alone.err"), 0) << ReadText(dir / "alone.err");

  fs::create_directory(dir / "shared");
  // From the second round on every shot is already there, so the runs must also replace finished
  // files, not just create them.
  for (int round = 0; round < 3; ++round) {
    std::vector<pid_t> runs(4);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      std::vector<std::string> args = keys;
      args.push_back((dir / "shared").string());
      // All four are started before any is waited for, so that their writing can overlap.
      ASSERT_EQ(RunKorvanel(args, dir / ("run" + std::to_string(i) + ".err"), &runs[i]), 0);
    }
    for (std::size_t i = 0; i < runs.size(); ++i)
      EXPECT_EQ(Wait(runs[i]), 0) << ReadText(dir / ("run" + std::to_string(i) + ".err"));
  }
  std::vector<std::string> names = ShotNames();
  std::sort(names.begin(), names.end());
  // The whole list is compared, so a missing shot fails as well as a leftover file.
  EXPECT_EQ(ScratchDir::NamesIn(dir / "shared"), names) << "a temporary file was left";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Texts must match byte for byte; pictures are compared by their decoded pixels, which also
    // shows that each file is whole.
    if (IsText(name)) {
      EXPECT_EQ(ReadText(dir / "shared" / name), ReadText(dir / "alone" / name));
      continue;
    }
    std::string error;
    const auto shared = DecodeRgb(ReadBytes(dir / "shared" / name), error);
    ASSERT_EQ(error, "");
    const auto wanted = DecodeRgb(ReadBytes(dir / "alone" / name), error);
    ASSERT_EQ(error, "");
    EXPECT_TRUE(shared == wanted);
  }
}

TEST(ShotsTest, AFullDiskEndsTheRunWithOneLineThatNamesTheShot) {
  ScratchDir dir("full-disk");
  const fs::path disk = dir / "disk";
  fs::create_directory(disk);
  // Mounting needs privileges that many test machines do not give, hence the skip. The 28 files
  // cannot fit, since tmpfs gives each file with content at least one page and 16k is four pages
  // of 4 KiB.
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  const int status = RunKorvanel({"--headless", "--dir", Pictures().string(), "--keys",
                                  "a b c d e f g h i j k l m", "--shots", disk.string()},
                                 dir / "err");
  // What the checks need is gathered into variables first, and they run only after the unmount, so
  // a failed assertion cannot leave the disk mounted.
  const std::vector<std::string> left = ScratchDir::NamesIn(disk);
  std::string undecodable;
  for (const std::string& name : left) {
    if (IsText(name)) continue;
    std::string error;
    DecodeRgb(ReadBytes(disk / name), error);
    if (!error.empty()) undecodable += name + ": " + error + "; ";
  }
  ::umount2(disk.c_str(), MNT_DETACH);
  EXPECT_EQ(status, 2);
  const std::string err = ReadText(dir / "err");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(err.starts_with("korvanel: " + disk.string() + "/")) << err;
  EXPECT_TRUE(err.ends_with(": cannot write: No space left on device\n")) << err;
  // The shots before it are whole, and nothing else is left.
  EXPECT_EQ(undecodable, "");
  ASSERT_FALSE(left.empty());
  const std::vector<std::string> names = ShotNames();
  // The files left must be an unbroken beginning of the list: three files can only be 01.png,
  // 01.txt and 02.png. The shot that failed must therefore leave nothing under its own name or a
  // temporary one.
  EXPECT_EQ(left, std::vector<std::string>(names.begin(), names.begin() + left.size()));
}

}  // namespace
}  // namespace korvanel::front
