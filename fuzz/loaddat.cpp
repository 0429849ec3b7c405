// The input format menu and the column readers. The first byte of the input
// picks one of the scripted dialogues below (format, header lines, columns,
// sentinel); the rest is the data file. What was read is then loaded into a
// DataSet, as the driver does after every read.
#include "input/loaddat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>

#include "common/dataset.h"
#include "common/limits.h"
#include "fuzz_support.h"

namespace {

using sylvanex::fuzz::asText;

// Answers to the menu and the questions that follow it.
constexpr std::array<const char*, 12> kDialogues = {
    "3\n0\n",                         // single column, no header lines
    "3\n2\n",                         // single column after two header lines
    "3\n\n",                          // single column, RETURN for the header lines
    "4\n0\n3\n*\n",                   // multiple columns: a year and two series, cells of asterisks
    "4\n1\n6\n-9.9\n",                // a header line to skip, five series, -9.9 as sentinel
    "4\n0\n2\nNA\n",                  // one series
    "4\n0\n12\n.\n",                  // eleven series
    "4\nx\n0\n0\n1\n5\n*\n",          // answers asked again before they are valid
    "1\n",                            // Tucson ring widths through the menu
    "2\n",                            // Tucson chronologies through the menu
    "7\nz\n\n3\n0\n",                 // out-of-range choices first
    "0\nH\n\ne\nm\n0\n4\n0\n4\n*\n",  // the help viewer on the file, then four columns
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string answers = kDialogues[data[0] % kDialogues.size()];
  const std::string file(asText(data + 1, size - 1));
  sylvanex::fuzz::QuietConsole console(answers);
  std::istringstream in(file);
  sylvanex::fuzz::stopsCleanly([&] {
    sylvanex::LoadResult result = sylvanex::loaddat(console.con(), in, "fuzz.dat");
    sylvanex::fuzz::checkRead(result);
  });
  return 0;
}
