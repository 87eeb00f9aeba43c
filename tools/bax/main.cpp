// bax: reads, makes and checks the image files that BASIC programs BLOAD and PUT.
#include <iostream>

#include "bax/cli.hpp"

int main(int argc, char** argv) {
  return korvanel::bax::RunBax(argc, argv, std::cout, std::cerr);
}
