// --help prints the help only for a command line that is otherwise sound: an unknown option
// beside it is refused with exit code 2, wherever it stands.
#include <gtest/gtest.h>

#include "bax/bax_test_support.hpp"

namespace korvanel::bax {
namespace {

using namespace image;

using testing::RunTool;

TEST(HelpTest, HelpBesideAnUnknownOptionIsABadCommandLine) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"--help"}, 0},
      {{"topng", "--help"}, 0},
      {{"frompng", "IN", "OUT", "--mask", "M", "--dither=none", "-h"}, 0},
      {{"--help", "--bogus"}, 2},
      {{"--bogus", "--help"}, 2},
      {{"topng", "--help", "--bogus"}, 2},
      {{"frompng", "-h", "--all"}, 2},  // topng's option, not frompng's
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    const auto run = RunTool(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
      EXPECT_TRUE(run.out.starts_with("usage: bax ")) << run.out;
    } else {
      EXPECT_TRUE(run.out.empty()) << run.out;
      EXPECT_TRUE(run.err.starts_with("bax: unknown option -")) << run.err;
    }
  }
}

// The help reads as a person writes it: the options by the names of their values, without the
// parser's notes of types, ranges and exclusions.
TEST(HelpTest, HelpHasNoParserNotes) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"},
                                             {"info", "--help"},
                                             {"topng", "--help"},
                                             {"frompng", "--help"},
                                             {"view", "--help"}}) {
    SCOPED_TRACE(args[0]);
    const auto run = RunTool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* note : {" TEXT", " UINT", ":INT", "Excludes", "REQUIRED", "[Option Group",
                             "SUBCOMMAND", "[OPTIONS]"})
      EXPECT_EQ(run.out.find(note), std::string::npos) << note << " in " << run.out;
  }
}

// --help and --version into a stream that takes nothing: exit code 1 and one line, as a
// failed write of standard output is no success.
TEST(HelpTest, AFailedWriteOfHelpOrVersionIsExitCodeOne) {
  for (const char* flag : {"--help", "--version", "-h"}) {
    std::ostream lost(nullptr);  // every write fails
    std::ostringstream err;
    const char* argv[] = {"bax", flag};
    EXPECT_EQ(RunBax(2, argv, lost, err), 1) << flag;
    EXPECT_EQ(err.str(), "bax: cannot write standard output\n");
  }
}

}  // namespace
}  // namespace korvanel::bax
