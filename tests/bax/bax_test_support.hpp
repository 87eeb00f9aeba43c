// Helpers for the image tool's tests: those of the image library's, and runs of the command
// line with its output captured.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "bax/cli.hpp"
#include "image/image_test_support.hpp"

namespace korvanel::bax::testing {

using namespace image::testing;

// Whether info's report reads the file as that kind, guessed or not.
inline bool NamesKind(const std::string& report, const std::string& kind) {
  return report.find("kind: " + kind + ",") != std::string::npos ||
         report.find("kind: " + kind + " (guessed),") != std::string::npos;
}

struct Run {
  int status = -1;
  std::string out, err;
};

// Runs `bax ARGS...` in-process.
inline Run RunTool(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"bax"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::ostringstream out, err;
  Run run;
  run.status = RunBax(static_cast<int>(argv.size()), argv.data(), out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

}  // namespace korvanel::bax::testing
