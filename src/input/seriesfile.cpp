/*
 * Cuts series names to 8 bytes without splitting a UTF-8 character, warns once per NameCutter when
 * a name is cut, and stops the run through limitExceeded when the series or values counted reach
 * kMaxSeries or kMaxYears.
 */
#include "input/seriesfile.h"

#include "common/limits.h"
#include "common/text.h"

namespace sylvanex {

std::string seriesName(std::string_view name) {
  // A 10-byte name is cut at byte 8; if that byte is a UTF-8 continuation byte, the cut moves back
  // to its lead byte, and blanks fill the result to 8.
  std::size_t end = std::min<std::size_t>(name.size(), 8);
  // Back to the start of a UTF-8 character that the cut would split.
  if (end < name.size())
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  std::string out(name.substr(0, end));
  out.resize(8, ' ');
  return out;
}

std::string NameCutter::operator()(std::string_view name) {
  const std::string kept = seriesName(name);
  // Length is counted in bytes, so five two-byte letters (10 bytes) are cut and reported; told_
  // limits the warning to the first cut name.
  if (name.size() > 8 && !told_) {
    told_ = true;
    report_.warning({"WARNING: " + fileName_ +
                     ": series names longer than 8 characters are "
                     "cut to 8 (\"" +
                     std::string(name) + "\" reads as \"" + std::string(trimRight(kept)) + "\")."});
  }
  return kept;
}

void checkSeriesCount(const std::vector<SeriesRecord>& series, const std::string& fileName) {
  // The check is at or above the limit, so a vector already holding kMaxSeries series stops the
  // run.
  if (static_cast<int>(series.size()) >= kMaxSeries)
    limitExceeded(fileName, "more than " + std::to_string(kMaxSeries) + " series");
}

void checkLength(std::size_t count, std::string_view id, const std::string& fileName) {
  if (count >= static_cast<std::size_t>(kMaxYears))
    limitExceeded(fileName, "series " + std::string(trimRight(id)) + " has more than " +
                                std::to_string(kMaxYears) + " values");
}

}  // namespace sylvanex
