// The command line and the picture's place in the window.
#include "front/core/options.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "front/window/window.hpp"

namespace korvanel::front {
namespace {

// Takes a vector so that the tests can pass a braced list of words. The words are views, so the
// strings behind them must outlive the call.
std::optional<CommandLine> Parse(std::vector<std::string_view> args, std::string& error) {
  return ParseCommandLine(args, error);
}

TEST(OptionsTest, ReadsEveryFrontendsOptions) {
  std::string error;
  auto line = Parse({"--window", "--scale", "3", "--aspect", "square", "--fullscreen", "--shots",
                     "s", "--dir", "d"},
                    error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->options.frontend, Frontend::kWindow);
  EXPECT_EQ(line->options.scale, 3);
  EXPECT_EQ(line->options.aspect, Aspect::kSquare);
  EXPECT_TRUE(line->options.fullscreen);
  EXPECT_EQ(line->options.shots, std::filesystem::path("s"));
  EXPECT_EQ(line->options.dir, std::filesystem::path("d"));

  // An option that names no frontend leaves the choice at kAuto; asking for terminal graphics does
  // not itself select the terminal.
  line = Parse({"--terminal-graphics", "mosaic"}, error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->options.frontend, Frontend::kAuto);
  EXPECT_EQ(line->options.terminal_graphics, TerminalGraphics::kMosaic);

  line = Parse({"--headless", "--keys", "a b"}, error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->options.keys, "a b");
  // An unknown option is refused on either side of --help, so help never hides a mistake, wherever
  // it stands.
  line = Parse({"--bogus", "--help"}, error);
  EXPECT_FALSE(line);
  line = Parse({"--help", "--bogus"}, error);
  EXPECT_FALSE(line);
  // Help and version may stand together and beside other sound options; with --help ahead of
  // --version here, the action is help.
  line = Parse({"--window", "--help", "--version"}, error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->action, LaunchAction::kHelp);
  line = Parse({"--version", "--dir", "d"}, error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->action, LaunchAction::kVersion);
}

TEST(OptionsTest, RefusesBadCommandLinesWithOneLine) {
  // Several rows are sound words in the wrong company, such as --keys without --headless or
  // --scale with --terminal. The last two repeat --dir, once with the same value and with --help
  // in between, and are refused all the same. Each row needs at least one word, because the
  // messages print args[0].
  const std::vector<std::vector<std::string_view>> bad = {
      {"--scale"},
      {"--scale", "0"},
      {"--scale", "2x"},
      {"--scale", "17"},
      {"--aspect", "16:9"},
      {"--window", "--headless"},
      {"--keys", "a"},
      {"--terminal", "--scale", "2"},
      {"--headless", "--fullscreen"},
      {"--window", "--terminal-graphics", "kitty"},
      {"--terminal-graphics", "ascii"},
      {"-x"},
      {"--help", "--bogus"},
      {"--version", "--scale"},
      {"--dir", "a", "--dir", "b"},
      {"--dir", "a", "--help", "--dir", "a"},
  };
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(Parse(args, error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(OptionsTest, ReadsPicturesStartAndShotShape) {
  std::string error;
  // The name ends at the first equals sign and is stored in capitals, while the file keeps the
  // rest as typed: P11.Bax=a=b.bax gives the name P11.BAX and the file a=b.bax.
  auto line = Parse({"--picture", "hovrat.bax=mine.bax", "--picture", "P11.Bax=a=b.bax", "--start",
                     "5", "--shots", "s", "--shots-aspect", "4:3"},
                    error);
  ASSERT_TRUE(line) << error;
  ASSERT_EQ(line->options.pictures.size(), 2u);
  EXPECT_EQ(line->options.pictures[0].name, "HOVRAT.BAX");
  EXPECT_EQ(line->options.pictures[0].file, std::filesystem::path("mine.bax"));
  EXPECT_EQ(line->options.pictures[1].name, "P11.BAX");
  EXPECT_EQ(line->options.pictures[1].file, std::filesystem::path("a=b.bax"));
  EXPECT_EQ(line->options.start_screen, 5);
  EXPECT_EQ(line->options.shots_shape, ShotShape::kFourThree);

  // An empty command line is valid and gives the defaults.
  line = Parse({}, error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->options.start_screen, 0);
  EXPECT_EQ(line->options.shots_shape, ShotShape::kSquare);
  EXPECT_TRUE(line->options.pictures.empty());

  for (const std::string_view version : {"-V", "--version"}) {
    line = Parse({version}, error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->action, LaunchAction::kVersion);
  }

  struct Bad {
    std::vector<std::string_view> args;
    std::string_view says;
  };
  // Each text is searched for within the error, so a row may give just the part that matters.
  // Names are compared after the change to capitals, which makes hovrat.bax and HOVRAT.BAX the
  // same picture given twice. The -1 after --start is read as its value, not as another option,
  // and so gets the message about the range.
  const Bad bad[] = {
      {{"--picture", "HOVRAT.BAX"}, "--picture takes NAME=FILE"},
      {{"--picture", "=x.bax"}, "--picture takes NAME=FILE"},
      {{"--picture", "HOVRAT.BAX="}, "--picture takes NAME=FILE"},
      {{"--picture", "SAVED.BAX=x"},
       "--picture takes NAME=FILE, NAME one of KORVANEL.BAX, PNTCAN.BAX, 1PT.BAX, HOVRAT.BAX or "
       "P11.BAX, not 'SAVED.BAX=x'"},
      {{"--picture", "hovrat.bax=x", "--picture", "HOVRAT.BAX=y"}, "HOVRAT.BAX is given twice"},
      {{"--start", "8"}, "--start takes a whole number from 0 to 7, not '8'"},
      {{"--start", "-1"}, "--start takes"},
      {{"--start", "two"}, "--start takes"},
      {{"--start"}, "--start takes a whole number from 0 to 7"},
      {{"--scale", "2x"}, "--scale takes a whole number from 1 to 16, not '2x'"},
      {{"--aspect", "16:9"}, "--aspect takes 4:3, square or stretch, not '16:9'"},
      {{"--dir", ""}, "--dir takes a folder"},
      {{"--shots-aspect", "4:3"}, "--shots-aspect is for --shots DIR"},
      {{"--shots", "s", "--shots-aspect", "stretch"}, "--shots-aspect takes square or 4:3"},
      {{"--window", "--headless"}, "--window and --headless cannot be used together"},
      {{"--headless", "--scale", "2"}, "--scale is for the window, not --headless"},
      {{"--window=yes"}, "--window takes no value"},
      {{"-x"}, "unknown option -x"},
      {{"--bogus=1"}, "unknown option --bogus"},
      {{"file.bax"}, "unexpected word 'file.bax'"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.args[0]);
    EXPECT_FALSE(Parse(b.args, error));
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(OptionsTest, RefusesEverySingleValuedOptionGivenTwice) {
  struct Row {
    std::string_view option, first, second;
  };
  // Two rows repeat the same value, since a second mention is refused even when it would change
  // nothing.
  const Row rows[] = {
      {"--keys", "a", "b"},
      {"--shots", "s", "t"},
      {"--shots-aspect", "4:3", "4:3"},
      {"--dir", "d", "d"},
      {"--start", "1", "2"},
      {"--scale", "2", "3"},
      {"--aspect", "4:3", "square"},
      {"--terminal-graphics", "text", "mosaic"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.option);
    std::string error;
    // With --help too: help answers only a command line that is otherwise sound.
    EXPECT_FALSE(
        Parse({"--headless", row.option, row.first, "--help", row.option, row.second}, error));
    // The whole message must match, which also fixes the order of the checks: --scale does not go
    // with --headless, and --shots-aspect needs --shots, yet the repetition is what gets reported.
    EXPECT_EQ(error, std::string(row.option) + " is given twice; give it once");
  }
  // --picture is given once for each picture.
  std::string error;
  const auto line = Parse(
      {"--picture", "HOVRAT.BAX=a", "--picture", "P11.BAX=b", "--picture", "1pt.bax=c"}, error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->options.pictures.size(), 3u);
}

// PathProblem judges a status and an error handed to it, so the rows can describe a character
// device or a folder without permission with nothing of the kind on the disk. An empty answer
// means the path is of the wanted kind.
TEST(OptionsTest, SaysWhatIsWrongWithAPath) {
  namespace fs = std::filesystem;
  struct Row {
    fs::file_type type;
    std::errc error;  // errc{} for none
    PathKind want;
    std::string_view says;
  };
  const Row rows[] = {
      {fs::file_type::directory, std::errc{}, PathKind::kFolder, ""},
      {fs::file_type::regular, std::errc{}, PathKind::kFile, ""},
      {fs::file_type::not_found, std::errc{}, PathKind::kFolder, "no such folder"},
      {fs::file_type::not_found, std::errc{}, PathKind::kFile, "no such file"},
      {fs::file_type::regular, std::errc{}, PathKind::kFolder, "not a folder"},
      {fs::file_type::directory, std::errc{}, PathKind::kFile, "not a regular file"},
      {fs::file_type::character, std::errc{}, PathKind::kFile, "not a regular file"},
      // A folder on the way that may not be searched: not "no such file".
      {fs::file_type::none, std::errc::permission_denied, PathKind::kFile, "Permission denied"},
      {fs::file_type::none, std::errc::too_many_symbolic_link_levels, PathKind::kFolder,
       "Too many levels of symbolic links"},
      {fs::file_type::none, std::errc::filename_too_long, PathKind::kFile, "File name too long"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.says);
    // Rows without an error pass a default error_code, which tests as false. The others carry
    // file_type::none, so their text has to come from the error and not from the type.
    const std::error_code error =
        row.error == std::errc{} ? std::error_code() : std::make_error_code(row.error);
    EXPECT_EQ(PathProblem(fs::file_status(row.type), error, row.want), row.says);
  }
}

// The help reads as a person writes it: every option with its value's name, no notes of the
// parser's, no line wider than the rest.
TEST(OptionsTest, HelpNamesEveryOptionWithoutParserNotes) {
  const std::string help = CommandLineHelp();
  // The line break and two spaces in front make each option start its own line of the help; a
  // mention inside another option's description does not count.
  for (const char* option :
       {"--window", "--terminal", "--headless", "--keys \"TOKENS\"", "--shots DIR",
        "--shots-aspect A", "--dir DIR", "--picture NAME=FILE", "--start N", "-h, --help",
        "-V, --version", "--fullscreen", "--scale N", "--aspect A", "--terminal-graphics G"})
    EXPECT_NE(help.find(std::string("\n  ") + option), std::string::npos) << option;
  for (const char* note :
       {" TEXT", " UINT", ":INT", "Excludes", "REQUIRED", "[Option Group", "[OPTIONS]"})
    EXPECT_EQ(help.find(note), std::string::npos) << note;
  std::size_t widest = 0;
  // Walks the help line by line, with end on the line break and the next line starting after it. A
  // last line without a break ends at the size of the text, which then puts at beyond it and stops
  // the loop.
  for (std::size_t at = 0, end; at < help.size(); at = end + 1) {
    end = help.find('\n', at);
    if (end == std::string::npos) end = help.size();
    widest = std::max(widest, end - at);
  }
  EXPECT_LE(widest, 92u);
}

TEST(OptionsTest, ChoosesWindowThenTerminalThenNone) {
  // The first argument stands for the window and the second for the terminal, and the window wins
  // when both are true. When neither is, kAuto comes back as the answer for none.
  EXPECT_EQ(ChooseFrontend(true, true), Frontend::kWindow);
  EXPECT_EQ(ChooseFrontend(false, true), Frontend::kTerminal);
  EXPECT_EQ(ChooseFrontend(false, false), Frontend::kAuto);
}

TEST(OptionsTest, ConsoleTextEndsLinesAsATerminalDoes) {
  // Each carriage return and line feed becomes a single line feed, blank lines are kept, and a
  // last line without an ending gets one. Empty text stays empty instead of turning into a blank
  // line.
  EXPECT_EQ(ConsoleTextForTerminal("\r\nError 53\r\n\r\nHit any key"),
            "\nError 53\n\nHit any key\n");
  EXPECT_EQ(ConsoleTextForTerminal(""), "");
}

TEST(WindowGeometryTest, ThePictureKeepsItsShapeBetweenBars) {
  struct Row {
    int width, height;
    Aspect aspect;
    PictureRect want;
  };
  // The picture fills one side and is centred on the other. In 1920x1080 at 4:3 it is 1080 * 4 / 3
  // = 1440 wide, leaving (1920 - 1440) / 2 = 240 on each side. With square pixels it keeps
  // 640:350, so 1920 wide is 1050 tall with 15 above and below. A window of no size gives an empty
  // rectangle.
  const Row rows[] = {
      {640, 480, Aspect::kFourThree, {0, 0, 640, 480}},
      {1280, 960, Aspect::kFourThree, {0, 0, 1280, 960}},
      {1920, 1080, Aspect::kFourThree, {240, 0, 1440, 1080}},  // bars left and right
      {1000, 1000, Aspect::kFourThree, {0, 125, 1000, 750}},   // bars above and below
      {1280, 700, Aspect::kSquare, {0, 0, 1280, 700}},
      {1920, 1080, Aspect::kSquare, {0, 15, 1920, 1050}},
      {1000, 500, Aspect::kStretch, {0, 0, 1000, 500}},
      {0, 0, Aspect::kFourThree, {0, 0, 0, 0}},
  };
  for (const Row& r : rows)
    EXPECT_EQ(FitPicture(r.width, r.height, r.aspect), r.want) << r.width << "x" << r.height;
}

TEST(WindowGeometryTest, TheFirstSizeIsTheLargestWholeScaleThatFits) {
  // At 4:3 one step is 640x480, so a scale of 3 would need 1440 lines of the 1080 there are.
  EXPECT_EQ(FirstScale(1920, 1080, Aspect::kFourThree), 2);  // 1280x960
  EXPECT_EQ(FirstScale(3840, 2160, Aspect::kFourThree), 4);
  // Three times 640x350 is 1920x1050, within 1920x1080 but as wide as the screen, and the answer
  // is still 2: filling the screen to its edge does not count as fitting.
  EXPECT_EQ(FirstScale(1920, 1080, Aspect::kSquare), 2);   // 1280x700; 3x would be 1050 tall
  EXPECT_EQ(FirstScale(800, 500, Aspect::kFourThree), 1);  // never below 1
}

}  // namespace
}  // namespace korvanel::front
