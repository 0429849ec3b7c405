#include "driver/program.h"

#include "common/console.h"

namespace sylvanex {

int runProgram(std::istream& in, std::ostream& out) {
  Console con(in, out);
  con.say("Sylvanex");
  return 0;
}

}  // namespace sylvanex
