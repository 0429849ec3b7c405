// The readers of the Heidelberg, compact and TRiDaS formats through the
// input format menu. The first byte picks the answer (5, 6 or 7); the rest
// is the data file. What was read is then loaded into a DataSet, as the
// driver does after every read.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "input/loaddat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string answers = std::to_string(5 + data[0] % 3) + "\n";
  const std::string file(sylvanex::fuzz::asText(data + 1, size - 1));
  sylvanex::fuzz::QuietConsole console(answers);
  std::istringstream in(file);
  sylvanex::fuzz::stopsCleanly([&] {
    sylvanex::LoadResult result = sylvanex::loaddat(console.con(), in, "fuzz.dat");
    SYLVANEX_FUZZ_CHECK(result.readerr == 0 || !result.why.empty());
    sylvanex::fuzz::checkRead(result);
  });
  return 0;
}
