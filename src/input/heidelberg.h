// The Heidelberg format (".fh"), as measuring software of European labs
// exports ring widths: per series a "HEADER:" section of Key=Value lines
// (KeyCode, DateBegin, DateEnd, Length, Unit, DataFormat, ...) and a "DATA:"
// section, in blocks of ten values of 6 columns a line ("DATA:Tree") or one
// year a line ("DATA:Single", or "Double" and "Quad" with sample counts after
// each value).
#pragma once

#include <istream>
#include <string>

#include "input/readreport.h"
#include "input/seriesfile.h"

namespace sylvanex {

// Reads every ring-width series of an open Heidelberg file, in millimetres
// (the Unit key: 1/100 mm when absent, also 1/1000 mm, 1/10 mm, 1/20 mm, mm
// and 0.01 mm). The years come from DateEnd or DateBegin with Length (or
// both dates). A value that cannot be read is missing at its year, with a
// warning; a series without years, and chronologies (DataFormat HalfChrono
// or Chrono), are left out with a warning. A file without a series says why.
SeriesFile readHeidelberg(ReadReport& report, std::istream& in, const std::string& fileName);

}  // namespace sylvanex
