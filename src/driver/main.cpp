#include <iostream>

#include "driver/program.h"

int main() {
  return sylvanex::runProgram(std::cin, std::cout);
}
