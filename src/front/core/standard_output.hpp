// Standard output as the standard tools treat it: a write that does not arrive (a full disk,
// a closed stream) is an error, said in one line on standard error, and the program ends
// with exit code 1 rather than reporting success.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace korvanel::front {

// Gives each of standard input, output and error that the program was started without a
// stand-in: /dev/null opened the other way round, so that reading or writing it fails as on
// a closed stream, and no file the program opens later takes its number and its output.
void HoldStandardStreams();

// The words of a write to standard output that failed with `error` (errno; 0 when none was
// given): "cannot write standard output: REASON".
std::string CannotWriteStandardOutput(int error);

// Flushes `out` (and, for std::cout, C's stdout beneath it); whether everything written to
// it arrived. If not, says so on `err`: "PROGRAM: cannot write standard output: REASON".
bool FlushedStandardOutput(std::ostream& out, std::ostream& err, std::string_view program);

}  // namespace korvanel::front
