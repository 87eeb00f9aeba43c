// The bax command line: info, topng, frompng, view and put.
#pragma once

#include <ostream>

namespace korvanel::bax {

// Runs one command; returns the exit code: 0 done, 1 a file could not be read, converted or
// written (or the PC refused a put), 2 a bad command line. Every error is one line on err; warnings
// too.
int RunBax(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace korvanel::bax
