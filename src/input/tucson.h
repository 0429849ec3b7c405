// Tucson decadal files, the exchange format of ring widths and chronologies:
// one line per decade of one series, the identifier and the year at the
// start of each line. This is the method's `trrw`: its reading half is
// trrwRead (ring widths or chronologies, with `datar` for the older column-80
// format), its writing half the two writers below.
#pragma once

#include <array>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input/readreport.h"

namespace sylvanex {

// The identifier field of a Tucson line: the first `width` characters of
// `name` (a UTF-8 text, such as a data file's name), blank padded, in ASCII
// so that every character takes one column and the year stands where every
// reader expects it. A letter with a diacritic is written as its base letter
// ("Bärental" gives "Barent"); any other character beyond ASCII, or a byte
// that is not UTF-8, as "_".
std::string tucsonIdentifier(std::string_view name, int width);

// Writes one series in the measurement layout: thousandths, the end marker -9999,
// `tag` from column 75 of every full line.
void appendMeasurements(std::string& out, std::string_view id, int firstYear,
                        std::span<const float> values, std::string_view tag);
void trrwWriteMeasurements(std::ostream& out, std::string_view id, int firstYear,
                           std::span<const float> values, std::string_view tag);
// Writes one chronology: index x 1000 with sample depths, decade aligned, filler 9990/0,
// two blanks and `tag` at columns 83-88 of every line. depths may be empty or depths[0] < 1:
// then every depth is written as 1.
void trrwWriteChronology(std::ostream& out, std::string_view id, int firstYear,
                         std::span<const float> values, std::span<const int> depths,
                         std::string_view tag);

// What a Tucson file holds.
enum class TucsonKind {
  kRingWidths,    // measurement series ended by 999 (hundredths) or -9999 (thousandths)
  kChronologies,  // indices x 1000 with sample depths, ended by the filler 9990
};

// One series as the reader delivers it.
struct TucsonSeries {
  std::string id;             // identifier, blank padded to 8 characters
  int first = 0;              // first year
  std::vector<float> values;  // millimetres, indices, or as they stand (column-80); a year
                              // that could not be read holds kMissing
  std::vector<int> depths;    // chronologies: sample depth of each value
};

// Everything read from one file.
struct TucsonFile {
  std::vector<TucsonSeries> series;
  std::array<std::string, 3> title;  // the header lines, 100 characters each (blank when absent)
  // The file cannot be used: it does not look like the kind it was read as,
  // or no value followed more than 25 lines that are not data. `problem`
  // says why and names the line at fault.
  bool failed = false;
  std::string problem;
  // The failure is that lines are not data: more than 25 of them before a
  // series, or no series in the whole file.
  bool notData = false;
};

// Reads every series of an open Tucson file of the given kind. `fileName`
// names the file in messages; title lines and warnings go to `report`.
// Values are placed by the year written on each line: a line that could not
// be read, the first line of a series included, leaves its years missing
// (kMissing), never moves the later values to earlier years. Title lines are
// the lines before the first data line only. A file that holds the other
// kind is refused at once, saying so (when `in` can go back to where it
// was). A series with more than kMaxYears values stops the run
// (limitExceeded) before anything beyond the limit is stored.
TucsonFile trrwRead(ReadReport& report, std::istream& in, const std::string& fileName,
                    TucsonKind kind);
// The same with everything reported on `con`.
TucsonFile trrwRead(Console& con, std::istream& in, const std::string& fileName, TucsonKind kind);

}  // namespace sylvanex
