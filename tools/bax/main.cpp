// bax: reads, makes and checks the image files that BASIC programs BLOAD and PUT.
#include <iostream>

#include "bax/cli.hpp"
#include "front/core/standard_output.hpp"

int main(int argc, char** argv) {
  korvanel::front::HoldStandardStreams();
  return korvanel::bax::RunBax(argc, argv, std::cout, std::cerr);
}
