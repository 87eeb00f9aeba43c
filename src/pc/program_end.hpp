// How the run ends: the end sequence (or a host that cannot go on) throws ProgramEnd, and
// main returns its exit code. Nothing below main calls std::exit, so destructors run and
// frontends give the terminal or window back.
#pragma once

namespace korvanel::pc {

struct ProgramEnd {
  int exit_code;
};

}  // namespace korvanel::pc
