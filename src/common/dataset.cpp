/*
 * Checks a reader's series against the program limits and fills a DataSet from them. load calls
 * beyondLimits before anything else, so the storage it sizes afterwards stays within kMaxSeries
 * columns and kMaxYears rows. It then builds the identifiers, the year table with its totals row,
 * the measurement matrix, the file names and the lengths, in that order, since the lengths are
 * read from the year table.
 */
#include "common/dataset.h"

#include <algorithm>

#include "common/fatal.h"
#include "common/filenames.h"
#include "common/fixedfmt.h"

namespace sylvanex {

std::vector<std::string> limitLines(const std::string& fileName, const std::string& what) {
  return {"Data file " + fileName + " exceeds the limits of the program:", what,
          "Split the file into smaller data sets."};
}

void limitExceeded(const std::string& fileName, const std::string& what) {
  // The leading empty string gives a blank line before the message, and each line gains the
  // console's blank column.
  std::vector<std::string> lines{""};
  for (const std::string& line : limitLines(fileName, what)) lines.push_back(" " + line);
  throw FatalStop(std::move(lines), ExitStatus::kDataError);
}

std::string beyondLimits(const std::vector<SeriesRecord>& series) {
  if (series.size() > static_cast<std::size_t>(kMaxSeries))
    return "more than " + std::to_string(kMaxSeries) + " series (" + std::to_string(series.size()) +
           " read)";
  // Kept as long long so that first + n - 1 is computed without int overflow.
  long long earliest = 0, latest = 0;
  for (std::size_t i = 0; i < series.size(); ++i) {
    const SeriesRecord& s = series[i];
    const auto n = static_cast<long long>(s.values.size());
    if (n > kMaxYears)
      return "series " + std::string(s.id) + " has more than " + std::to_string(kMaxYears) +
             " values (" + std::to_string(n) + ")";
    // Example: one series of 50 values from 1900 and one of 100 from 1920 give earliest 1900,
    // latest 2019, span 120.
    if (i == 0 || s.first < earliest) earliest = s.first;
    if (i == 0 || s.first + n - 1 > latest) latest = s.first + n - 1;
  }
  // An empty list has span 0 and is never beyond the limits.
  const long long span = series.empty() ? 0 : latest - earliest + 1;
  if (span > kMaxYears)
    return "the series span " + std::to_string(span) + " years (" + std::to_string(earliest) +
           " to " + std::to_string(latest) + "), more than " + std::to_string(kMaxYears);
  return {};
}

void DataSet::load(std::vector<SeriesRecord> series, const std::string& fileName) {
  // Checked before any member is assigned, so a data set beyond the limits leaves the contents
  // unchanged when limitExceeded throws.
  if (const std::string what = beyondLimits(series); !what.empty()) limitExceeded(fileName, what);
  nser = static_cast<int>(series.size());
  ids.assign(static_cast<std::size_t>(nser), std::string());
  // One row more than there are series: the totals row read by ify, ily and nyr.
  iyr.assign(static_cast<std::size_t>(nser) + 1, SeriesYears{});
  int earliest = 0, latest = 0;
  for (int i = 0; i < nser; ++i) {
    const SeriesRecord& s = series[static_cast<std::size_t>(i)];
    const int n = static_cast<int>(s.values.size());
    ids[static_cast<std::size_t>(i)] = fmtText(s.id, 8);
    iyr[static_cast<std::size_t>(i)] = {s.first, s.first + n - 1, n};
    if (i == 0 || s.first < earliest) earliest = s.first;
    if (i == 0 || s.first + n - 1 > latest) latest = s.first + n - 1;
  }
  // With no series, earliest and latest stay 0 and the totals row is {0, 0, 0}.
  const long long span = nser == 0 ? 0 : static_cast<long long>(latest) - earliest + 1;
  const int nyrs = static_cast<int>(std::max(0LL, span));
  iyr[static_cast<std::size_t>(nser)] = {earliest, latest, nyrs};

  // Series layout: every series from row 0, so the longest fills the rows.
  int longest = 0;
  for (const SeriesRecord& s : series)
    longest = std::max(longest, static_cast<int>(s.values.size()));
  // Every cell starts as kMissing, so a shorter series leaves kMissing below its last value.
  rw0.assign(longest, nser, kMissing);
  for (int i = 0; i < nser; ++i) {
    const auto& v = series[static_cast<std::size_t>(i)].values;
    std::copy(v.begin(), v.end(), rw0.column(i).begin());
  }
  stem = dataFileStem(fileName);
  spectraname = spectraFileName(fileName);
  seglen.assign(static_cast<std::size_t>(nser), 0.0f);
  // Taken from the year table, so this must follow its fill.
  for (int i = 0; i < nser; ++i)
    seglen[static_cast<std::size_t>(i)] = static_cast<float>(length(i));
}

}  // namespace sylvanex
