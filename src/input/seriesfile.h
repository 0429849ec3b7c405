// What the readers of the formats beyond Tucson deliver, and the helpers they
// share with the column readers: series names of at most 8 characters and
// the limits checked while reading.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/dataset.h"
#include "input/readreport.h"

namespace sylvanex {

// The series read from one file, or why the file cannot be used.
struct SeriesFile {
  std::vector<SeriesRecord> series;  // ids blank padded to 8 characters
  std::string problem;               // not empty: the file is refused, and why (naming the line)
};

// A series name as the data set keeps it: at most 8 bytes, blank padded,
// cut before a character that would not fit whole (a UTF-8 letter is never
// split).
std::string seriesName(std::string_view name);

// Series names are kept to 8 characters; a longer one is cut, and the file
// says so once, with an example.
class NameCutter {
 public:
  NameCutter(ReadReport& report, const std::string& fileName)
      : report_(report), fileName_(fileName) {}
  std::string operator()(std::string_view name);

 private:
  ReadReport& report_;
  const std::string& fileName_;
  bool told_ = false;
};

// Stop the run (limitExceeded) before a file holds more than kMaxSeries
// series, or a series more than kMaxYears values.
void checkSeriesCount(const std::vector<SeriesRecord>& series, const std::string& fileName);
void checkLength(std::size_t count, std::string_view id, const std::string& fileName);

}  // namespace sylvanex
