// LoadImageFile: the 7-byte header, the data straight into the buffer, and the refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pc/program_end.hpp"
#include "runtime/runtime.hpp"
#include "support/null_host.hpp"

namespace korvanel::runtime {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Gives each test a folder of its own. Write() puts files there, and Load() or a Machine then runs
// against it.
class ImageFileTest : public ::testing::Test {
 protected:
  ImageFileTest() {
    // The process number keeps test programs running side by side apart, and the counter does the
    // same for fixtures within one process.
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("korvanel-image-file-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(dir_);
  }
  ~ImageFileTest() override {
    // With an error code remove_all reports failure instead of throwing, and an exception leaving
    // a destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void Write(const std::string& name, const Bytes& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a load opens the file.
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // Loads into the buffer; the run-time error number, or 0. No file is left open either way.
  int Load(const std::string& name, ImageBuffer& buffer) {
    testing::NullHost host;
    pc::PcConfig config;
    config.directory = dir_;
    // Builds a fresh PC for each load, since a failed one ends the program. The PC is gone on
    // return, so tests that look at failed_load() use Machine instead.
    pc::Pc machine(config, host);
    Runtime rt(machine);
    int error = 0;
    ::testing::internal::CaptureStdout();
    try {
      rt.LoadImageFile(name, buffer);
    } catch (const pc::ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 255);
      const std::string& said = machine.console_transcript();
      error = std::stoi(said.substr(said.find("Error ") + 6, 2));
    }
    ::testing::internal::GetCapturedStdout();
    // Reached on success and on failure, so a load that ends the program must have closed its file
    // as well.
    EXPECT_EQ(machine.files().open_count(), 0);
    return error;
  }
  // The file CASE.BAX named as the one that ended the run, with why.
  void ExpectBlamed(const Runtime& rt, int error, const std::string& why) {
    // Returns from this helper when no load is recorded, so the lines below never read an empty
    // result.
    ASSERT_TRUE(rt.failed_load());
    // The name is kept as the program wrote it, while the path is that of the file found on disk,
    // in upper case.
    EXPECT_EQ(rt.failed_load()->name, "case.bax");
    EXPECT_EQ(rt.failed_load()->path, dir_ / "CASE.BAX");
    EXPECT_EQ(rt.failed_load()->error, error);
    EXPECT_EQ(rt.failed_load()->why, why);
  }
  fs::path dir_;
};

// A PC on the fixture's folder, with its run-time.
struct Machine {
  // Outlives the ProgramEnd that a test catches, so the transcript and failed_load() can still be
  // read. The fields are in order of need: host, PC, run-time.
  explicit Machine(const fs::path& dir) : pc(Config(dir), host), rt(pc) {}
  static pc::PcConfig Config(const fs::path& dir) {
    pc::PcConfig config;
    config.directory = dir;
    return config;
  }
  testing::NullHost host;
  pc::Pc pc;
  Runtime rt;
};

// An image file: magic, segment, offset, the length field, then the data as given.
Bytes ImageFile(std::size_t length, const Bytes& data, std::uint8_t magic = 0xFD) {
  // The length field is written as given and not taken from the data, so a case can make the two
  // disagree. It has its low byte first: 11 becomes 0x0B, 0x00.
  Bytes file{magic,
             0x00,
             0xA0,
             0x00,
             0x00,
             static_cast<std::uint8_t>(length & 0xFF),
             static_cast<std::uint8_t>(length >> 8)};
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// Gives 1, 8, 15 and so on. Neighbouring bytes differ, so data loaded one byte off would not
// match.
Bytes Counting(std::size_t n) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

TEST_F(ImageFileTest, HeaderAndDataCases) {
  // The good loads take at most ten bytes of Counting(), which run from 1 to 64, so a loaded byte
  // is never mistaken for an untouched one.
  constexpr std::uint8_t kUntouched = 0xEE;
  struct Case {
    std::string name;
    Bytes file;
    std::size_t words;
    int error;
    std::size_t loaded;  // bytes of Counting() the buffer starts with after a good load
  };
  // The header's length decides how much is loaded, not the size of the file: extra bytes are
  // ignored, while missing ones are error 54. Five words hold 10 bytes, so length 10 fits and 11
  // is refused.
  std::vector<Case> cases = {
      {"length 0 loads nothing", ImageFile(0, {}), 4, 0, 0},
      {"length 0 with trailing bytes", ImageFile(0, Counting(5)), 4, 0, 0},
      {"exact", ImageFile(10, Counting(10)), 5, 0, 10},
      {"trailing bytes are ignored", ImageFile(4, Counting(10)), 5, 0, 4},
      {"odd length into a larger buffer", ImageFile(7, Counting(7)), 8, 0, 7},
      {"data one byte short", ImageFile(10, Counting(9)), 5, 54, 0},
      {"magic 0xFE", ImageFile(4, Counting(4), 0xFE), 5, 54, 0},
      {"length one more than the buffer holds", ImageFile(11, Counting(11)), 5, 54, 0},
      {"length 65535 into a small buffer", ImageFile(65535, Counting(100)), 5, 54, 0},
      {"empty file", {}, 5, 54, 0},
  };
  // Adds every cut of the header from 1 to 6 bytes, each too short to be read as a whole.
  const Bytes header = ImageFile(4, {});
  for (std::size_t n = 1; n <= 6; ++n)
    cases.push_back({std::to_string(n) + " bytes",
                     Bytes(header.begin(), header.begin() + static_cast<long>(n)), 5, 54, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("CASE.BAX", c.file);
    ImageBuffer buffer(c.words);
    std::fill(buffer.bytes().begin(), buffer.bytes().end(), kUntouched);
    EXPECT_EQ(Load("CASE.BAX", buffer), c.error);
    // The exception goes by the case's name, so the text here must stay the same as in the table.
    if (c.error != 0 && c.name != "data one byte short") {
      // Refused before a byte reached the buffer. (A short data read has written what came.)
      for (const std::uint8_t b : buffer.bytes()) ASSERT_EQ(b, kUntouched);
    }
    if (c.error == 0) {
      const Bytes data = Counting(c.loaded);
      // Runs over the whole buffer, not just the loaded part: with length 7 in 16 bytes, bytes 7
      // to 15 must still be 0xEE.
      for (std::size_t i = 0; i < buffer.capacity(); ++i)
        ASSERT_EQ(buffer.bytes()[i], i < c.loaded ? data[i] : kUntouched) << i;
    }
  }
}

TEST_F(ImageFileTest, AFailedLoadIsKeptWithWhyInPlainWords) {
  struct Case {
    Bytes file;
    std::size_t words;
    int error;
    std::string why;
  };
  const Case cases[] = {
      {{0xFD, 0, 0}, 5, 54, "it is shorter than an image file's 7-byte header"},
      {ImageFile(4, Counting(4), 0xFE), 5, 54,
       "it is not an image file (its first byte is not FDh)"},
      {ImageFile(11, Counting(11)), 5, 54,
       "it holds 11 bytes, more than the 10 of the array it is loaded into"},
      {ImageFile(10, Counting(9)), 5, 54, "it ends after 9 of the 10 bytes its header gives"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Write("CASE.BAX", c.file);
    Machine m(dir_);
    ImageBuffer buffer(c.words);
    ::testing::internal::CaptureStdout();
    // The file was written as CASE.BAX but is asked for in lower case, which lets ExpectBlamed()
    // tell the name from the path.
    EXPECT_THROW(m.rt.LoadImageFile("case.bax", buffer), pc::ProgramEnd);
    ::testing::internal::GetCapturedStdout();
    ExpectBlamed(m.rt, c.error, c.why);
  }
}

// A file that loads but holds no block PUT can draw: PUT raises the error, and the file the
// buffer was loaded from is the one named; once GET has filled the buffer, no file is.
TEST_F(ImageFileTest, ABlockThatCannotBePutNamesTheFileItCameFrom) {
  // Makes an image file whose data is a block header followed by zeros. `data` counts the header's
  // four bytes too, so it must be at least 4 or the resize would cut them off.
  const auto header = [](std::uint16_t width, std::uint16_t height, std::size_t data) {
    Bytes block{static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
                static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8)};
    block.resize(data);
    return ImageFile(data, block);
  };
  struct Case {
    Bytes file;
    bool got_over = false;  // GET has filled the buffer since
    std::string why;        // empty: no file named
  };
  // The sizes are checked against the screen from 10,20: 10 + 700 passes 640 and 20 + 400 passes
  // 350. The 64x8 block fits there, but needs 4 + 8 * 4 * 8 = 260 bytes.
  const Case cases[] = {
      {ImageFile(0, {}), false, "it holds 0 bytes, fewer than the 4 of a block's width and height"},
      {header(0, 0, 8), false, "its block is 0x0 pixels: nothing to draw"},
      {header(8, 0, 8), false, "its block is 8x0 pixels: nothing to draw"},
      {header(700, 1, 8), false, "its 700x1 block does not fit on the screen at 10,20"},
      {header(8, 400, 8), false, "its 8x400 block does not fit on the screen at 10,20"},
      {header(64, 8, 40), false,
       "its header gives a 64x8 block of 260 bytes, more than the 40 of the array it is loaded "
       "into"},
      {ImageFile(0, {}), true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Write("CASE.BAX", c.file);
    Machine m(dir_);
    m.rt.SetMode(9);
    // 20 words are 40 bytes, as much as the longest file here carries, so every load succeeds and
    // the error is left to PutBlock.
    ImageBuffer buffer(20);
    ::testing::internal::CaptureStdout();
    m.rt.LoadImageFile("case.bax", buffer);
    if (c.got_over) {
      // Captures an 8x1 block, whose width has 8 in its low byte and 0 in its high byte. Clearing
      // the low byte makes the width 0, which PutBlock refuses.
      m.rt.GetBlock(0, 0, 7, 0, buffer);
      buffer.bytes()[0] = 0;  // a 0-wide block of the program's own making
    }
    EXPECT_THROW(m.rt.PutBlock(10, 20, buffer, PutPset), pc::ProgramEnd);
    const std::string report = m.pc.console_transcript();
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(report.find("Error 05"), std::string::npos) << report;
    if (c.why.empty()) {
      EXPECT_FALSE(m.rt.failed_load());
    } else {
      ExpectBlamed(m.rt, 5, c.why);
    }
  }
}

// Checks both directions: a lower-case name finds an upper-case file, and an upper-case name finds
// a lower-case one. The words show which file was read, since bytes 1, 2 read back as 0x0201.
TEST_F(ImageFileTest, NamesAreFoldedToUpperCase) {
  Write("P11.BAX", ImageFile(2, {1, 2}));
  Write("korvanel.bax", ImageFile(2, {3, 4}));
  ImageBuffer buffer(1);
  EXPECT_EQ(Load("p11.bax", buffer), 0);
  EXPECT_EQ(buffer.word(0), 0x0201);
  EXPECT_EQ(Load("KORVANEL.BAX", buffer), 0);
  EXPECT_EQ(buffer.word(0), 0x0403);
}

// The fixture's folder starts empty and nothing is written to it, so the name cannot be found.
// That is error 53, apart from the 54 of a file with bad contents.
TEST_F(ImageFileTest, AMissingFileIsErrorFiftyThree) {
  ImageBuffer buffer(4);
  EXPECT_EQ(Load("HOVRAT.BAX", buffer), 53);
}

}  // namespace
}  // namespace korvanel::runtime
