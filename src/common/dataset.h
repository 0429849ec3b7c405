// The data set being processed: the series of one data file, their years and
// the measurement matrices. Storage is sized to the data set (as many rows
// as the longest series, nser columns), never to the program limits.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/limits.h"
#include "common/matrix.h"

namespace sylvanex {

// One series as a reader delivers it.
struct SeriesRecord {
  std::string id;             // identifier, blank padded to 8 characters
  int first = 0;              // calendar year of the first value
  std::vector<float> values;  // one value per year
};

// One row of the year table.
struct SeriesYears {
  int first = 0;  // first year (for the totals row: IFY, the earliest first year)
  int last = 0;   // last year (totals row: ILY, the latest last year)
  int count = 0;  // number of values, last - first + 1 (totals row: NYR)
};

struct DataSet {
  int nser = 0;
  std::vector<std::string> ids;  // nser identifiers of 8 characters
  std::vector<SeriesYears> iyr;  // nser rows, then the totals row at index nser
  // The measurements as read, one column per series: every column holds its
  // series from row 0 (its own first year), then kMissing. A run prepares the
  // measurements of every engine attempt from them (with the constant of the
  // attempt, power transformed where chosen) in storage of its own.
  Matrix<float> rw0;
  std::array<std::string, 3> title;  // header lines, 100 characters each
  std::vector<float> seglen;         // series lengths as reals
  std::string dfile;                 // data file name as written in the list file
  std::string logname;               // name of the data set's log file
  // Prefix of the data set's tables, Tucson file and diagnostic files, and
  // the spectra file. load() derives them from the file name; the driver
  // numbers them when an earlier data set of the run has the same names.
  std::string stem;
  std::string spectraname;

  int ify() const { return iyr.empty() ? 0 : iyr[static_cast<std::size_t>(nser)].first; }
  int ily() const { return iyr.empty() ? 0 : iyr[static_cast<std::size_t>(nser)].last; }
  int nyr() const { return iyr.empty() ? 0 : iyr[static_cast<std::size_t>(nser)].count; }
  int length(int series) const { return iyr[static_cast<std::size_t>(series)].count; }
  int firstYear(int series) const { return iyr[static_cast<std::size_t>(series)].first; }
  int lastYear(int series) const { return iyr[static_cast<std::size_t>(series)].last; }

  // Replaces the contents with the series read from `fileName`: ids, years,
  // totals, and rw0 sized (longest series) x nser (holding the
  // values, every other cell kMissing). Throws FatalStop (ExitStatus::
  // kDataError) naming the file and the limit when there are more than
  // kMaxSeries series, a series has more than kMaxYears values, or the span
  // of years exceeds kMaxYears. An empty list leaves nser = 0 and NYR = 0.
  void load(std::vector<SeriesRecord> series, const std::string& fileName);
};

// What of `series` exceeds the limits of the program, in words: more than
// kMaxSeries series, a series of more than kMaxYears values, or a span of
// more than kMaxYears years. Empty when they fit.
std::string beyondLimits(const std::vector<SeriesRecord>& series);
// The words that say a data file exceeds the limits, a line each: the file,
// `what` exceeds them, and what to do.
std::vector<std::string> limitLines(const std::string& fileName, const std::string& what);

// The stop for a file beyond the limits (used by the readers as soon as they
// meet the offending series, so nothing is stored beyond the limits).
[[noreturn]] void limitExceeded(const std::string& fileName, const std::string& what);

}  // namespace sylvanex
