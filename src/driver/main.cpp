/*
 * Hands runProgram the arguments after the program name, the standard streams, and stdin's
 * descriptor only when it is a terminal.
 */
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "driver/program.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return sylvanex::runProgram(args, std::cin, std::cout, std::cerr,
                              ::isatty(STDIN_FILENO) ? STDIN_FILENO : -1);
}
