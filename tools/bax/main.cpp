// bax: reads, makes and checks the image files that BASIC programs BLOAD and PUT.
#include <fcntl.h>
#include <unistd.h>

#include <iostream>

#include "bax/cli.hpp"
#include "image/output_file.hpp"

namespace {

// A standard descriptor closed at start (`>&-`) would be taken by the next file opened, and
// the tool's output would land in it. Each is held by /dev/null opened the wrong way round,
// so that reading standard input or writing standard output fails, and says so.
void HoldClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
    if (::fcntl(fd, F_GETFD) < 0) {
      const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
      if (held >= 0 && held != fd) {
        ::dup2(held, fd);
        ::close(held);
      }
    }
}

}  // namespace

int main(int argc, char** argv) {
  HoldClosedStandardDescriptors();
  korvanel::image::RemoveTemporariesOnEndingSignals();
  return korvanel::bax::RunBax(argc, argv, std::cout, std::cerr);
}
