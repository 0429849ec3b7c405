// Tucson decadal files, the exchange format of ring widths and chronologies:
// one line per decade of one series, the identifier and the year at the
// start of each line. The reader (`trrw` in modes "mr" and "ir", with `datar`
// for the older column-80 format) and the writers of measurement series and
// chronologies.
#pragma once

#include <array>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "input/textlines.h"

namespace sylvanex {

// Writes one series in the measurement layout ("mw"): thousandths, the end marker -9999,
// `tag` from column 75 of every full line.
void trrwWriteMeasurements(std::ostream& out, std::string_view id, int firstYear,
                           std::span<const float> values, std::string_view tag);
// Writes one chronology ("iw"): index x 1000 with sample depths, decade aligned, filler 9990/0,
// two blanks and `tag` at columns 83-88 of every line. depths may be empty or depths[0] < 1:
// then every depth is written as 1.
void trrwWriteChronology(std::ostream& out, std::string_view id, int firstYear,
                         std::span<const float> values, std::span<const int> depths,
                         std::string_view tag);

// Value of `n` and of the call counter at the end of the file.
inline constexpr int kTucsonEnd = -999;

// One series as the reader delivers it.
struct TucsonSeries {
  std::string id;             // identifier, blank padded to 8 characters. "ir": "******" on
                              // entry means that no sample depths are stored during the call
  int first = 0;              // first year
  int n = 0;                  // number of values; kTucsonEnd at the end of the file
  std::vector<float> values;  // millimetres ("mr"), indices ("ir"), or as they stand (column-80)
  std::vector<int> depths;    // "ir": sample depth of each value
  std::string line1;          // the first header line met during this call, 100 characters
};

// The reader of one open Tucson file. It keeps between calls what `trrw`
// keeps: the call counter, the line buffer and the title lines.
class TucsonReader {
 public:
  // `fileName` names the file in messages; header lines are printed on `con`
  // and, when `echo` is given, written there as well.
  TucsonReader(Console& con, std::istream& in, std::string fileName, std::ostream* echo = nullptr);

  // Reads the next series: `mode` "mr" (measurements) or "ir" (chronology
  // with sample depths). At the end of the file n and the call counter
  // become kTucsonEnd. A series with more than kMaxYears values stops the run
  // (limitExceeded) before anything beyond the limit is stored.
  void trrw(TucsonSeries& series, std::string_view mode);

  // The call counter of the file: 0 before the first call, kTucsonEnd at the end.
  int status() const { return status_; }
  void setStatus(int status) { status_ = status; }
  // The header lines met (first three), 100 characters each.
  const std::array<std::string, 3>& title() const { return title_; }

 private:
  void header(TucsonSeries& series, int count);
  void datar(TucsonSeries& series);
  // A warning about the line read last, naming the file and the line.
  void warnLine(const std::string& what);

  Console& con_;
  LineSource lines_;
  std::string fileName_;
  std::ostream* echo_;
  int status_ = 0;
  std::string line_;  // the line buffer
  std::array<std::string, 3> title_;
  std::vector<double> work_;     // values of the column-80 format as read
  bool tabsReported_ = false;    // tab characters are reported once per file
  int strayTitlesReported_ = 0;  // unreadable lines inside series, reported up to a few
};

}  // namespace sylvanex
