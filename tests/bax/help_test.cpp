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
      EXPECT_NE(run.out.find("Usage"), std::string::npos) << run.out;
    } else {
      EXPECT_TRUE(run.out.empty()) << run.out;
      EXPECT_TRUE(run.err.starts_with("bax: unknown option -")) << run.err;
    }
  }
}

}  // namespace
}  // namespace korvanel::bax
