// The main program: the command line, the banner, the run-wide files, the
// list file, the answer file and the list loop.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace sylvanex {

// Runs the whole program in the current directory and returns the process
// exit status. `args` are the command-line arguments after the program name:
// none for a run, "--help" (or "-h") for the usage, "--version" for the
// version; any other argument is refused with the usage on `err`. `terminal`
// is the file descriptor of `in` when it is a terminal, else -1.
int runProgram(std::span<const std::string> args, std::istream& in, std::ostream& out,
               std::ostream& err, int terminal = -1);

// The answer file of a run, written into the current directory beside the
// run-wide chronology files: the list file's name without its folder, up to
// (not including) its first ".", then "_answers.txt" ("lists/site.lst" gives
// "site_answers.txt").
std::string answerFileName(std::string_view listFile);

}  // namespace sylvanex
