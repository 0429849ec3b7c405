// The pith offset file: numbers of years between the pith and the first ring
// of each series, used to align series by cambial age.
#pragma once

#include <string>
#include <vector>

#include "common/console.h"

namespace sylvanex {

struct PithOffsets {
  std::vector<int> pith;  // one offset per series of the data set, in file order (0 when none)
  int pithok = 0;         // 1 when the offsets come from a file
  // How they were read, as the data set's log keeps it (a line each): the
  // file, the count and the range of the offsets, and the warnings.
  std::vector<std::string> report;
};

// How a pith offset file is read: the edit format of its records ("(i4)",
// "(2x,i3)") and the header lines before them.
struct PithReadAnswers {
  std::string format = "(i4)";
  long long headerLines = 0;
};

// What reading a pith offset file gave.
struct PithRead {
  bool ok = true;           // false: the file could not be opened or read
  long long errorLine = 0;  // the record that could not be read (0: none)
  std::string errorText;    // its text
  PithOffsets offsets;      // (ok) nser offsets and the log's report
  // The console's lines of the read, in order and as shown: the file, its
  // header lines, what was read and the warnings.
  std::vector<std::string> shown;
};

// Reads the pith offset file `fileName` as `answers` say, for a data set of
// `nser` series; asks nothing and shows nothing.
//
// The k-th offset of the file belongs to the k-th series. A file with fewer
// offsets than series: the missing ones are 0 and a warning says how many
// are missing. A file with more (also more than kMaxSeries): the extra ones
// are ignored, with a note. What was read (the count, the first offsets, the
// smallest and the largest) is reported, for the console and the log.
PithRead readPithOffsets(const std::string& fileName, const PithReadAnswers& answers, int nser);

// Asks "Use a pith offset file?" and reads the file the user names with the
// method the user chooses (readPithOffsets), showing what it reports. `nser`
// is the number of series of the data set; the result always has nser
// elements. "/" alone as the file name stops the run; any longer name (an
// absolute path included) is looked for as a file.
PithOffsets pithy(Console& con, const std::string& dfile, int nser);

}  // namespace sylvanex
