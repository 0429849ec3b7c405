// The compact format of the Dendrochronology Program Library: per series a
// header line with the count of values ("33=N"), the first year ("1798=I"),
// the name, a power of ten and the format of the values ("-3(20F4.0)"),
// ended by "~"; then the values, written with that format.
#pragma once

#include <istream>
#include <string>

#include "input/readreport.h"
#include "input/seriesfile.h"

namespace sylvanex {

// Reads every series of an open compact file; each value is the number as
// written times ten to the power of its series' header (millimetres for
// ring widths). A header or a value that cannot be read refuses the file,
// naming the line.
SeriesFile readCompact(ReadReport& report, std::istream& in, const std::string& fileName);

// Whether `line` is the header line of a compact series.
bool compactHeader(std::string_view line);

}  // namespace sylvanex
