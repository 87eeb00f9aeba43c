// A missing image file stops the run where its load stands: the three start loads on the
// notice before any key is read, the word clip on page 2 before its prompt, the last picture
// on page 5 after its fourth highlight. Each gives the error report and exit code 255.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "script/screen_checks.hpp"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

// The test pictures, copied without one of them.
class PicturesWithout {
 public:
  explicit PicturesWithout(const std::string& missing) {
    dir_ = fs::temp_directory_path() /
           ("korvanel-without-" + missing + "-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    for (const auto& entry : fs::directory_iterator(testing::FixtureDir()))
      if (entry.path().extension() == ".BAX" && entry.path().filename() != missing)
        fs::copy_file(entry.path(), dir_ / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
  }
  ~PicturesWithout() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& path() const { return dir_; }

 private:
  fs::path dir_;
};

TEST(MissingImagesTest, EachMissingFileStopsTheRunWhereItIsLoaded) {
  struct Case {
    std::string file;
    int waits;  // key waits begun before the report
    bool graphics;
  };
  const Case cases[] = {
      {"KORVANEL.BAX", 0, false}, {"PNTCAN.BAX", 0, false}, {"1PT.BAX", 0, false},
      {"HOVRAT.BAX", 2, true},    {"P11.BAX", 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    PicturesWithout pictures(c.file);
    const testing::CapturedRun run =
        testing::RunTutorial(pictures.path(), testing::kThirteenKeys, true);
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(static_cast<int>(run.waits.size()), c.waits);
    EXPECT_NE(run.console.find("Error 53 occurred in module KORVANEL at address "),
              std::string::npos)
        << run.console;
    EXPECT_EQ(run.end.graphics, c.graphics);
    const testing::Screen& s = run.end;
    if (c.file == "HOVRAT.BAX") {
      // Page 2 is drawn but for its prompt.
      EXPECT_TRUE(testing::ShowsText(s, 19, 20, "This program will furnish what you need.", 7, 0));
      EXPECT_TRUE(testing::Filled(s, testing::Cells(22, 14, 13), 0));
    } else if (c.file == "P11.BAX") {
      // Page 5 with its fourth highlight drawn.
      EXPECT_TRUE(testing::ShowsText(s, 21, 15, "PUT(82, 3)", 15, 0));
      EXPECT_TRUE(testing::ShowsText(s, 19, 30, "corner of the image for video display.", 7, 0));
    } else {
      // The notice, with the report under it.
      ASSERT_EQ(s.text_rows.size(), 25u);
      EXPECT_EQ(s.text_rows[6].substr(21, 34), "An EGA or VGA adapter is required.");
      EXPECT_EQ(s.text_rows[12].substr(0, 48), "Error 53 occurred in module KORVANEL at address ");
    }
  }
}

}  // namespace
}  // namespace korvanel
