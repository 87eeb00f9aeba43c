// bax: reads, makes and checks the image files that BASIC programs BLOAD and PUT.
#include <iostream>

#include "bax/cli.hpp"
#include "front/core/standard_output.hpp"
#include "image/output_file.hpp"

int main(int argc, char** argv) {
  // A standard descriptor closed at start (`>&-`) would be taken by the next file opened,
  // and the tool's output would land in it.
  korvanel::front::HoldStandardStreams();
  korvanel::image::RemoveTemporariesOnEndingSignals();
  return korvanel::bax::RunBax(argc, argv, std::cout, std::cerr);
}
