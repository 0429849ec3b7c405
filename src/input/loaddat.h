// The input format menu and the readers of the data file formats.
#pragma once

#include <array>
#include <istream>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/dataset.h"

namespace sylvanex {

struct LoadResult {
  std::vector<SeriesRecord> series;  // SeriesRecord from common/dataset.h
  bool hasTitle = false;             // formats 1 and 2 deliver the three title lines
  std::array<std::string, 3> title;  // 100 characters each when hasTitle
  int readerr = 0;                   // 1 when the read failed (the menu's messages were shown)
  std::string why;                   // readerr 1: what failed, naming the file (and the line)
  std::vector<std::string> notes;    // warnings about what was read, for the data set's log
};

// Shows the input format menu on `con` and reads the open data file `in` (seekable; rewound by
// the viewer). `fileName` names the file in messages. Stops the run (common/dataset.h
// limitExceeded) as soon as the file holds more than kMaxSeries series or a series more than
// kMaxYears values: nothing is stored beyond the limits. "Q" at the menu stops the run
// (FatalStop, ExitStatus::kUserStop).
//
// A menu answer that is neither a digit nor Q is treated like a choice of 5 to
// 9: a warning, then the menu again. A file from which no series can be read
// (an empty file, or one in another format) is a failed read: a warning and
// readerr = 1, never "Input data read successfully".
LoadResult loaddat(Console& con, std::istream& in, const std::string& fileName);

}  // namespace sylvanex
