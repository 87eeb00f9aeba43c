#include "front/core/standard_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace korvanel::front {

void HoldStandardStreams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is the one missing, as the smaller ones are open by now.
    const int stand_in = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY));
    if (stand_in >= 0 && stand_in != fd) {
      ::dup2(stand_in, fd);
      ::close(stand_in);
    }
  }
}

std::string CannotWriteStandardOutput(int error) {
  return std::string("cannot write standard output") +
         (error != 0 ? std::string(": ") + std::strerror(error) : std::string());
}

bool FlushedStandardOutput(std::ostream& out, std::ostream& err, std::string_view program) {
  // errno is left as it is: the write that failed may be an earlier one, once the buffer
  // filled, and its reason is the one to tell. Only C's stdout beneath std::cout sets it.
  out.flush();
  bool arrived = !out.fail();
  const bool stdio = &out == &std::cout;
  if (stdio) arrived = std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && arrived;
  if (arrived) return true;
  err << program << ": " << CannotWriteStandardOutput(stdio ? errno : 0) << "\n";
  err.flush();
  return false;
}

}  // namespace korvanel::front
