// bax's files at the edges: outputs that are devices, links, FIFOs, standard output or an
// input; inputs that are FIFOs or devices, never waited on; standard input as a stream.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include "bax/bax_test_support.hpp"
#include "image/bsave_file.hpp"
#include "image/convert.hpp"
#include "image/png_io.hpp"

namespace korvanel::bax {
namespace {

using namespace image;

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RunTool;
using testing::ScratchDir;
using testing::WriteBytes;

Picture Stripes() {
  Picture picture(12, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 12; ++x) picture.at(x, y) = static_cast<std::uint8_t>((x + y) % 16);
  return picture;
}

mode_t Kind(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & S_IFMT;
}

// The picture of a PNG that bax wrote.
Picture PictureOf(const std::vector<std::uint8_t>& png) {
  return PictureFromPng(png, {}).value().picture;
}

// The picture of an image file that bax wrote.
Picture PictureOfImageFile(const fs::path& path) {
  const BsaveFile file = ReadBsaveFile(path).value();
  return DecodeBlock(file.data, FindBlocks(file.data, file.segment).value()[0]);
}

struct Fixture {
  ScratchDir dir;
  Fixture() {
    WriteBytes(dir / "P.BAX", ImageFileBytes(Stripes()).value());
    WriteBytes(dir / "in.png", PngFromPicture(Stripes(), {}).value());
  }
  std::string operator/(const char* name) const { return (dir / name).string(); }
};

TEST(BaxFilesTest, OutputsThatAreLinksOrDevicesAreWrittenWhereTheyLead) {
  struct Case {
    const char* what;
    std::function<bool(const Fixture&)> make;  // makes OUT; false: cannot here (not root)
    std::function<void(const Fixture&)> check;
  };
  const Case cases[] = {
      {"a link: its target is written, the link stays",
       [](const Fixture& f) {
         fs::create_directory(f.dir / "real");
         fs::create_symlink("real/target", f.dir / "OUT");
         return true;
       },
       [](const Fixture& f) {
         EXPECT_EQ(Kind(f.dir / "OUT"), S_IFLNK);
         EXPECT_TRUE(fs::exists(f.dir / "real" / "target"));
       }},
      {"a character device node: written straight, still the device",
       [](const Fixture& f) {
         return ::mknod((f / "OUT").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
       },
       [](const Fixture& f) { EXPECT_EQ(Kind(f.dir / "OUT"), S_IFCHR); }},
  };
  for (const Case& c : cases) {
    for (const char* command : {"topng", "frompng"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + command);
      Fixture f;
      if (!c.make(f)) {
        std::printf("[ SKIPPED  ] %s: mknod: %s (device nodes need root)\n", c.what,
                    std::strerror(errno));
        continue;
      }
      const bool topng = std::string(command) == "topng";
      const auto run = RunTool({command, topng ? f / "P.BAX" : f / "in.png", f / "OUT"});
      EXPECT_EQ(run.status, 0) << run.err;
      c.check(f);
      const std::vector<std::string> names = f.dir.Names();
      for (const std::string& name : names) EXPECT_NE(name[0], '.') << "left behind: " << name;
    }
  }
}

TEST(BaxFilesTest, AFifoAsOutputGetsTheBytesAsTheyCome) {
  Fixture f;
  ASSERT_EQ(::mkfifo((f / "OUT").c_str(), 0600), 0);
  // The reader opens first (without waiting), so the writer's open finds it there.
  const int reader = ::open((f / "OUT").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto reading = std::async(std::launch::async, [reader] {
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      const ssize_t got = ::read(reader, chunk, sizeof chunk);
      if (got == 0 && !bytes.empty()) break;
      if (got > 0) bytes.insert(bytes.end(), chunk, chunk + got);
      if (got <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return bytes;
  });
  const auto run = RunTool({"topng", f / "P.BAX", f / "OUT"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::uint8_t> png = reading.get();
  ::close(reader);
  EXPECT_EQ(PictureOf(png), Stripes());
  EXPECT_EQ(Kind(f.dir / "OUT"), S_IFIFO);
}

TEST(BaxFilesTest, AnOutputThatIsAnInputOrTheOtherOutputIsRefusedBeforeAnythingIsWritten) {
  Fixture f;
  fs::create_hard_link(f.dir / "P.BAX", f.dir / "HARD.BAX");
  fs::create_symlink("P.BAX", f.dir / "LINK.BAX");
  fs::create_hard_link(f.dir / "in.png", f.dir / "hard.png");
  fs::create_symlink("/dev/null", f.dir / "NULL");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"topng", f / "P.BAX", f / "P.BAX"}, "P.BAX: is the input too"},
      {{"topng", f / "P.BAX", (f.dir / "." / "P.BAX").string()}, "is the same file as the input"},
      {{"topng", f / "P.BAX", f / "HARD.BAX"}, "HARD.BAX: is the same file as the input"},
      {{"topng", f / "P.BAX", f / "LINK.BAX"}, "LINK.BAX: is the same file as the input"},
      {{"frompng", f / "in.png", f / "hard.png"}, "hard.png: is the same file as the input"},
      {{"frompng", f / "in.png", f / "X.BAX", "--mask", f / "in.png"}, "in.png: is the input too"},
      {{"frompng", f / "in.png", f / "X.BAX", "--mask", f / "X.BAX"},
       "X.BAX: named for two outputs"},
      {{"frompng", f / "in.png", f / "P.BAX", "--mask", f / "HARD.BAX"},
       "is the same file as the output"},
      {{"topng", "--all", f / "P.BAX", "-"}, "--all writes a file for each block"},
      // A numbered set beside a device or in place of a folder would be new files there.
      {{"topng", "--all", f / "P.BAX", "/dev/full"}, "/dev/full: is a character device, not a"},
      {{"topng", "--all", f / "P.BAX", f / "NULL"}, "NULL: is a character device, not a file"},
      {{"topng", "--all", f / "P.BAX", f / ""}, "is a directory"},
  };
  const std::vector<std::string> names = f.dir.Names();
  const std::vector<std::uint8_t> image_file = ReadBytes(f.dir / "P.BAX");
  const std::vector<std::uint8_t> png = ReadBytes(f.dir / "in.png");
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    const auto run = RunTool(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(f.dir.Names(), names);
    EXPECT_EQ(ReadBytes(f.dir / "P.BAX"), image_file);
    EXPECT_EQ(ReadBytes(f.dir / "in.png"), png);
  }
  EXPECT_FALSE(fs::exists("/dev/full-1"));
}

// An input that would block (a FIFO with no writer) or never end (a device) is refused at
// once; should the open wait after all, a writer is opened after a minute to free it.
TEST(BaxFilesTest, AnInputThatIsNotARegularFileIsRefusedWithoutWaiting) {
  Fixture f;
  ASSERT_EQ(::mkfifo((f / "FIFO").c_str(), 0600), 0);
  const std::vector<std::string> names = f.dir.Names();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"info", f / "FIFO"}, "FIFO: is a FIFO, not a file; give - to read standard input"},
      {{"topng", f / "FIFO", f / "out.png"}, "is a FIFO"},
      {{"frompng", f / "FIFO", f / "OUT.BAX"}, "is a FIFO"},
      {{"view", f / "FIFO"}, "is a FIFO"},
      {{"info", "/dev/zero"}, "/dev/zero: is a character device, not a file"},
      {{"frompng", "/dev/zero", f / "OUT.BAX"}, "is a character device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    auto running = std::async(std::launch::async, [&c] { return RunTool(c.args); });
    if (running.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "bax waited on its input";
      const int writer = ::open((f / "FIFO").c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    }
    const auto run = running.get();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_EQ(f.dir.Names(), names);
}

// The program itself, through the shell, for standard input and output.
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BaxFilesTest, DashReadsStandardInputAndWritesStandardOutput) {
  Fixture f;
  const std::string bax = std::string(KORVANEL_BINARY_DIR) + "/bax";
  std::vector<std::uint8_t> tailed = ReadBytes(f.dir / "P.BAX");
  tailed.insert(tailed.end(), 20000, 0);
  WriteBytes(f.dir / "TAIL.BAX", tailed);
  struct Case {
    std::string command;
    const char* output;  // the file the output went to
    std::function<void(const std::vector<std::uint8_t>&)> check;
  };
  const Case cases[] = {
      {bax + " topng - - < " + (f / "P.BAX") + " > " + (f / "out.png"), "out.png",
       [](const auto& bytes) { EXPECT_EQ(PictureOf(bytes), Stripes()); }},
      {"cat " + (f / "in.png") + " | " + bax + " frompng - - > " + (f / "OUT.BAX"), "OUT.BAX",
       [&f](const auto&) { EXPECT_EQ(PictureOfImageFile(f.dir / "OUT.BAX"), Stripes()); }},
      {"cat " + (f / "in.png") + " | " + bax + " frompng - " + (f / "M.BAX") + " --mask - > " +
           (f / "MASK.BAX"),
       "MASK.BAX",
       [&f](const auto& mask) {
         EXPECT_EQ(PictureOfImageFile(f.dir / "M.BAX"), Stripes());
         EXPECT_FALSE(mask.empty());
       }},
      // From a pipe, the bytes after the data are counted by reading them.
      {"cat " + (f / "TAIL.BAX") + " | " + bax + " info - > " + (f / "info.txt"), "info.txt",
       [](const auto& text) {
         const std::string info(text.begin(), text.end());
         EXPECT_NE(info.find("20000 bytes after the data"), std::string::npos) << info;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(Shell(c.command), 0);
    c.check(ReadBytes(f.dir / c.output));
  }
  // Binary bytes are not written to a terminal (a pseudo-terminal from script(1)).
  std::string message;
  const std::string script = "script -qec '" + bax + " topng " + (f / "P.BAX") + " -' /dev/null";
  if (Shell("command -v script > /dev/null") == 0) {
    FILE* pipe = ::popen((script + " 2>&1").c_str(), "r");
    char buffer[256];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) message += buffer;
    if (pipe != nullptr) {
      EXPECT_NE(::pclose(pipe), 0);
    }
    EXPECT_NE(message.find("standard output is a terminal"), std::string::npos) << message;
  }
}

// The shell's standard error of a command, and its exit code.
struct ShellRun {
  int status;
  std::string err;
};
ShellRun ShellWithError(const std::string& command, const fs::path& err_file) {
  ShellRun run{Shell("(" + command + ") 2> " + err_file.string()), {}};
  const std::vector<std::uint8_t> bytes = ReadBytes(err_file);
  run.err.assign(bytes.begin(), bytes.end());
  return run;
}

// Every command that writes to standard output, to a full disk and to a closed output: exit
// 1 and one line that says so, never success.
TEST(BaxFilesTest, StandardOutputThatCannotBeWrittenIsAnError) {
  Fixture f;
  const std::string bax = std::string(KORVANEL_BINARY_DIR) + "/bax";
  const std::string commands[] = {
      bax + " info " + (f / "P.BAX"),
      bax + " info " + (f / "P.BAX") + " " + (f / "P.BAX"),
      bax + " topng " + (f / "P.BAX") + " -",
      bax + " topng - - < " + (f / "P.BAX"),
      bax + " frompng " + (f / "in.png") + " -",
      bax + " frompng " + (f / "in.png") + " " + (f / "OUT.BAX") + " --basic",
      bax + " frompng " + (f / "in.png") + " " + (f / "OUT.BAX") + " --mask - --basic",
  };
  for (const std::string& command : commands)
    for (const char* redirection : {" > /dev/full", " >&-"}) {
      SCOPED_TRACE(command + redirection);
      const ShellRun run = ShellWithError(command + redirection, f.dir / "err.txt");
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_TRUE(run.err.starts_with("bax: ")) << run.err;
      EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
    }
  // A closed standard output is not taken by a file opened later: the mask's temporary does
  // not receive the picture meant for standard output.
  EXPECT_EQ(Shell(bax + " frompng " + (f / "in.png") + " - --mask " + (f / "M.BAX") +
                  " >&- 2> /dev/null"),
            1);
  EXPECT_FALSE(fs::exists(f.dir / "M.BAX"));
}

// A stream that never ends (a device behind a pipe) is read as far as a file could hold and a
// little further, then left: the tool ends and says the stream goes on. The timeout only ends
// a run that would otherwise hang for ever.
TEST(BaxFilesTest, AStreamThatNeverEndsIsReadNoFurtherThanItsFileCouldBe) {
  Fixture f;
  const std::string bax = std::string(KORVANEL_BINARY_DIR) + "/bax";
  const std::string endless = "(cat " + (f / "P.BAX") + "; cat /dev/zero) | timeout 600 ";
  const ShellRun info =
      ShellWithError(endless + bax + " info - > " + (f / "info.txt"), f.dir / "err.txt");
  EXPECT_EQ(info.status, 0) << info.err;
  const std::vector<std::uint8_t> text = ReadBytes(f.dir / "info.txt");
  const std::string report(text.begin(), text.end());
  EXPECT_NE(report.find("more than 1048576 bytes after the data"), std::string::npos) << report;
  EXPECT_NE(report.find("the stream goes on"), std::string::npos) << report;
  const ShellRun topng =
      ShellWithError(endless + bax + " topng - " + (f / "out.png"), f.dir / "err.txt");
  EXPECT_EQ(topng.status, 0) << topng.err;
  EXPECT_EQ(PictureOf(ReadBytes(f.dir / "out.png")), Stripes());
  // A header whose length is the most a file holds, and the stream goes on past it.
  WriteBytes(f.dir / "HEAD.BAX", {0xFD, 0x00, 0x90, 0x00, 0x00, 0xFF, 0xFF});
  const ShellRun header = ShellWithError(
      "(cat " + (f / "HEAD.BAX") + "; cat /dev/zero) | timeout 600 " + bax + " info - > /dev/null",
      f.dir / "err.txt");
  EXPECT_NE(header.status, 124) << "bax read on and on";
}

}  // namespace
}  // namespace korvanel::bax
