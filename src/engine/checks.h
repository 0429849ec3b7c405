// The checks made before the method, the same for every caller (the console,
// the R package, a program): what was read (its failure, the limits, series
// without values, values below zero or not a number, years no series
// covers) and the settings (the options and windows in their ranges, the
// age offsets, settings that contradict each other). What fails one is
// refused with the words the console and the log use; the caller words the
// refusal its own way (the console with its layout and exit status, the R
// package as an R error).
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "common/dataset.h"
#include "engine/settings.h"

namespace sylvanex {

enum class RefusalKind {
  kReadFailed,      // the reader gave no data set: the data set is skipped
  kSeriesMissing,   // no series, or a series without values: skipped
  kUncoveredYears,  // years that no series covers: skipped
  kUnusable,        // the engine could form no chronology: skipped
  kBeyondLimits,    // more series or years than the program takes: the run stops
  kMissingValues,   // values below zero (gaps) or not a number: the run stops
  kSettings,        // settings out of range or contradicting each other: the run stops
  kUnnamed,         // a data set without the name of its file (its files cannot be named)
};

// A series with values below zero or not a number, the years of its gaps.
struct SeriesGaps {
  int series = 0;  // its index in the data set
  std::string id;  // without its padding
  int count = 0;
  std::string years;  // "1900", "1300 to 1349", ...: the first three runs, then "..."
};

struct Refusal {
  RefusalKind kind = RefusalKind::kReadFailed;
  // What is wrong, in plain words, a line each (no console layout). A
  // refusal that skips the data set has one line: why.
  std::vector<std::string> lines;
  std::vector<SeriesGaps> gaps;  // kMissingValues: every series with gaps

  // The data set is skipped and a run of several goes on; otherwise the
  // console's run stops.
  bool skipsTheDataSet() const {
    return kind == RefusalKind::kReadFailed || kind == RefusalKind::kSeriesMissing ||
           kind == RefusalKind::kUncoveredYears || kind == RefusalKind::kUnusable;
  }
  // The lines as one text.
  std::string text() const;
};

// A refusal thrown by a stage of the engine called without the entry's
// checks (the entry refuses such a data set or settings before the method).
class RefusedError : public std::exception {
 public:
  explicit RefusedError(Refusal refusal);
  const Refusal& refusal() const { return refusal_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  Refusal refusal_;
  std::string text_;
};

// The series of `data` with values below zero (gaps, which this program
// cannot fill) or not a number, in series order.
std::vector<SeriesGaps> missingValues(const DataSet& data);

// The first run of calendar years that no series covers, as "first to last
// of <file>", followed by the series that end before it and those that start
// after it; empty when every year of the span has a series.
std::string uncoveredYears(const DataSet& data);

// The age offsets of the settings, refused when one puts a ring of its
// series before biological age 1 or beyond the last age of the curves.
std::optional<Refusal> ageOffsetsRefusal(const RunSettings& settings, const DataSet& data);

// The settings for `data`, refused when a code, a window or an answer is out
// of the ranges the dialogue accepts, the age offsets do not fit the series,
// or two settings contradict each other (the refusal names both).
std::optional<Refusal> settingsRefusal(const RunSettings& settings, const DataSet& data);

}  // namespace sylvanex
