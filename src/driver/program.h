// The main program: banner, run-wide files, list file and the list loop.
#pragma once

#include <iosfwd>

namespace sylvanex {

// Runs the whole program on the given console streams in the current
// directory and returns the process exit status.
int runProgram(std::istream& in, std::ostream& out);

}  // namespace sylvanex
