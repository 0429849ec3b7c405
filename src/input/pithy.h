// The pith offset file: numbers of years between the pith and the first ring
// of each series, used to align series by cambial age.
#pragma once

#include <string>
#include <vector>

#include "common/console.h"
#include "common/textfile.h"

namespace sylvanex {

struct PithOffsets {
  std::vector<int> pith;  // one offset per series of the data set, in file order (0 when none)
  int pithok = 0;         // 1 when the offsets come from a file
};

// Asks "Use a pith offset file?" and reads the file the user names. `nser` is the number of
// series of the data set; the result always has nser elements.
//
// The k-th offset of the file belongs to the k-th series. A file with fewer
// offsets than series: the missing ones are 0 and a warning says how many are
// missing. A file with more (also more than kMaxSeries): the extra ones are
// ignored, with a note. What was read (the count, the first offsets, the
// smallest and the largest) is shown, and written to `log` when given. "/"
// alone as the file name stops the run; any longer name (an absolute path
// included) is looked for as a file.
PithOffsets pithy(Console& con, const std::string& dfile, int nser, OutputFile* log = nullptr);

}  // namespace sylvanex
